/*
 * Sends Qt log messages, QML engine warnings and any exception that reaches std::terminate to
 * stderr, one flushed UTF-8 line each. installErrorHooks replaces the process-wide message and
 * terminate handlers.
 */
#include "app/error_hooks.h"

#include "core/utils/app_exception.h"

#include <QQmlEngine>
#include <QQmlError>

#include <cstdio>
#include <exception>

namespace tavix::app {

namespace {
void writeLine(const QString &text) {
    // The newline is added before conversion so the text and its terminator go out in one fwrite.
    // Flushing keeps each line visible even if the process aborts right after.
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    static const char *const prefixes[] = {"debug", "warning", "critical", "fatal", "info"};
    const int index = int(type);
    // The indexes follow QtMsgType's order, from debug at 0 to info at 4. Any other value is
    // printed as "message".
    const QString prefix = QString::fromLatin1(index >= 0 && index < 5 ? prefixes[index] : "message");
    writeLine(prefix + QStringLiteral(": ") + message);
}

[[noreturn]] void terminateHandler() {
    // When terminate is reached without an active exception, nothing is printed before the abort.
    if (std::exception_ptr error = std::current_exception()) {
        writeLine(QStringLiteral("Uncaught error: ") + describeException(error));
    }
    std::abort();
}
} // namespace

void installErrorHooks(QQmlEngine &engine) {
    qInstallMessageHandler(messageHandler);
    std::set_terminate(terminateHandler);
    // QML errors are reported and the application goes on.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            writeLine(QStringLiteral("QML: ") + warning.toString());
        }
    });
}

} // namespace tavix::app
