/*
 * Holds the address arithmetic and the checks behind the factory setup form. The gateway text is
 * packed into a 32-bit integer, and the network, broadcast and pool ranges are derived from it
 * with a prefix mask. validate runs the rules in a fixed order and returns the text of the first
 * rule that fails. The with* methods return changed copies and leave the original untouched.
 */
#include "features/router_setup/factory_setup_form.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::router_setup {

// Copies the whole spec and changes one field, so the caller's value stays as it was.
FactorySetupSpec FactorySetupSpec::withLoginUser(QString user) const {
    FactorySetupSpec copy = *this;
    copy.loginUser = std::move(user);
    return copy;
}

FactorySetupSpec FactorySetupSpec::withAdminMac(std::optional<QString> mac) const {
    FactorySetupSpec copy = *this;
    copy.adminMac = std::move(mac);
    return copy;
}

std::optional<quint32> FactorySetupSpec::ipToInt(const QString &text) {
    static const QRegularExpression dotted(u"^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"_s);
    const QRegularExpressionMatch match = dotted.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (int group = 1; group <= 4; ++group) {
        const uint part = match.captured(group).toUInt();
        if (part > 255) {
            return std::nullopt;
        }
        // Each group shifts the earlier ones up a byte, so the first group ends in the top byte.
        value = (value << 8) | part;
    }
    return value;
}

QString FactorySetupSpec::intToIp(quint32 value) {
    return u"%1.%2.%3.%4"_s.arg(value >> 24).arg((value >> 16) & 0xFF).arg((value >> 8) & 0xFF).arg(value & 0xFF);
}

// The clamps matter because shifting a 32-bit value by 32 is undefined. For example, 24 gives
// 0xFFFFFF00.
quint32 FactorySetupSpec::mask(int prefix) {
    if (prefix <= 0) {
        return 0;
    }
    if (prefix >= 32) {
        return 0xFFFFFFFFu;
    }
    return 0xFFFFFFFFu << (32 - prefix);
}

quint32 FactorySetupSpec::networkInt() const {
    return gatewayInt() & mask(prefix);
}

quint32 FactorySetupSpec::broadcastInt() const {
    return networkInt() | ~mask(prefix);
}

QString FactorySetupSpec::poolRanges() const {
    // 64-bit sums, so that neither end of the address space wraps around.
    const qint64 gw = gatewayInt();
    const qint64 first = qint64(networkInt()) + 1;
    const qint64 last = qint64(broadcastInt()) - 1;
    QStringList ranges;
    if (gw - 1 >= first) {
        ranges << intToIp(quint32(first)) + u'-' + intToIp(quint32(gw - 1));
    }
    if (last >= gw + 1) {
        ranges << intToIp(quint32(gw + 1)) + u'-' + intToIp(quint32(last));
    }
    return ranges.join(u',');
}

// The address checks come first, because networkInt and broadcastInt only mean something once the
// gateway parses.
std::optional<QString> FactorySetupSpec::validate() const {
    const std::optional<quint32> gw = ipToInt(gateway);
    if (!gw) {
        return u"عنوان الهوتسبوت غير صالح — اكتبه مثل 10.20.20.1"_s;
    }
    if (prefix != 16 && prefix != 24) {
        return u"حجم الشبكة يجب أن يكون /16 أو /24"_s;
    }
    const quint32 first = *gw >> 24;
    const quint32 second = (*gw >> 16) & 0xFF;
    // The private blocks are matched by the first two bytes: 10/8, 172.16/12 and 192.168/16.
    const bool isPrivate =
        first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
    if (!isPrivate) {
        return u"استخدم عنواناً خاصاً (يبدأ بـ 10. أو 192.168. أو 172.16–31.)"_s;
    }
    if (*gw == networkInt() || *gw == broadcastInt()) {
        return u"العنوان لا يصلح بوابة (هو عنوان الشبكة أو البث)"_s;
    }
    // Lengths in UTF-16 code units, as QString counts them.
    if (identity.trimmed().isEmpty()) {
        return u"اكتب اسم الراوتر"_s;
    }
    // Emptiness is judged on the trimmed name, but the length counts the name as given.
    if (identity.size() > 60) {
        return u"اسم الراوتر طويل جداً"_s;
    }
    // Each label is letters, digits or hyphens and cannot start or end with a hyphen. At least two
    // labels are required, so "wifi" fails and "wifi.net" passes.
    static const QRegularExpression dns(
        u"^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$"_s);
    if (!dns.match(dnsName.trimmed()).hasMatch()) {
        return u"اسم صفحة الدخول غير صالح — مثل wifi.net (أحرف إنجليزية ونقطة)"_s;
    }
    // An empty SSID passes; only its length is capped.
    if (ssid.size() > 32) {
        return u"اسم شبكة الواي فاي 32 حرفاً على الأكثر"_s;
    }
    if (newPassword.size() < 8) {
        return u"كلمة مرور الراوتر الجديدة 8 أحرف على الأقل"_s;
    }
    // Only ASCII 0x21 to 0x7E is allowed, which rules out spaces and non-ASCII characters.
    static const QRegularExpression printable(u"^[\\x{21}-\\x{7e}]+$"_s);
    if (!printable.match(newPassword).hasMatch()) {
        return u"كلمة المرور بأحرف إنجليزية وأرقام ورموز فقط (بلا مسافات)"_s;
    }
    return std::nullopt;
}

} // namespace tavix::router_setup
