#include "host/entry_arguments.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace tavix::host {

namespace {
bool isValidUtf8(const char *text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text));
    return !decoder.hasError();
}
} // namespace

std::vector<std::string> entryArguments(int argc, const char *const *argv) {
    std::vector<std::string> result;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i] ? argv[i] : "";
        result.emplace_back(isValidUtf8(argument) ? argument : "");
    }
    return result;
}

} // namespace tavix::host
