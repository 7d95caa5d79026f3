/*
 * Normalizes phone numbers into click-to-chat form and returns the chat base address and the
 * support number compiled into the build.
 */
#include "core/utils/contact_links.h"

using namespace Qt::StringLiterals;

namespace tavix {

QString waNumber(const QString &number) {
    QString digits;
    for (QChar c : number) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
        }
    }
    // Example: "00249 91 234" gives 24991234, and "091 234" also gives 24991234; a 0 left after
    // dropping 00 is replaced too.
    if (digits.startsWith(u"00"_s)) {
        digits.remove(0, 2);
    }
    if (digits.startsWith(u'0')) {
        digits.replace(0, 1, u"249"_s);
    }
    return digits;
}

QString whatsappChatBase() {
    return QString::fromUtf8(TAVIX_WHATSAPP_CHAT_URL);
}

QString whatsappChatUrl(const QString &number) {
    const QString digits = waNumber(number);
    return digits.isEmpty() ? QString() : whatsappChatBase() + digits;
}

QString builtInSupportNumber() {
    return QString::fromUtf8(TAVIX_SUPPORT_NUMBER);
}

} // namespace tavix
