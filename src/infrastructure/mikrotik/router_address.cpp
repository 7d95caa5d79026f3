#include "infrastructure/mikrotik/router_address.h"

#include <QHostAddress>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

[[noreturn]] void fail(const QString &message) {
    throw AddressFormatException(message);
}

const QString enterAddress = u"أدخل عنوان الراوتر"_s;
const QString invalidIpv6 = u"عنوان IPv6 غير صالح"_s;

// Any standard text form of an IPv6 address, checked by the system's parser; the zone after
// "%" is kept as typed.
void checkIpv6(const QString &host) {
    if (host.isEmpty()) {
        fail(invalidIpv6);
    }
    const QString address = host.section(u'%', 0, 0);
    QHostAddress parsed;
    if (address.isEmpty() || !parsed.setAddress(address) ||
        parsed.protocol() != QAbstractSocket::IPv6Protocol) {
        fail(invalidIpv6);
    }
}

// A whole number with optional sign and surrounding blanks; "0x" reads hexadecimal.
std::optional<qint64> readNumber(QString text) {
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    }
    static const QRegularExpression digits(u"^[0-9a-fA-F]+$"_s);
    if (text.isEmpty() || !digits.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);
    if (!ok) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

int parsePort(const QString &text) {
    const auto number = readNumber(text);
    if (!number || *number < 1 || *number > 65535) {
        fail(u"رقم المنفذ غير صالح (1 - 65535)"_s);
    }
    return static_cast<int>(*number);
}

} // namespace

RouterAddress RouterAddress::parse(const QString &input) {
    static const QRegularExpression scheme(u"^[a-zA-Z][a-zA-Z0-9+.\\-]*://"_s);
    static const QRegularExpression hostName(u"^[A-Za-z0-9]([A-Za-z0-9_\\-.]*[A-Za-z0-9])?$"_s);

    QString text = input.trimmed();
    if (text.isEmpty()) {
        fail(enterAddress);
    }
    text.remove(scheme);
    const qsizetype cut = text.indexOf(QRegularExpression(u"[/?#]"_s));
    if (cut >= 0) {
        text.truncate(cut);
    }
    if (const qsizetype at = text.lastIndexOf(u'@'); at >= 0) {
        text = text.mid(at + 1);
    }
    if (text.isEmpty()) {
        fail(enterAddress);
    }

    QString host;
    std::optional<QString> portText;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) {
            fail(u"عنوان IPv6 غير مكتمل — مثال: [fe80::1]:443"_s);
        }
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) {
                fail(u"صيغة عنوان الراوتر غير صحيحة"_s);
            }
            portText = rest.mid(1);
        }
        checkIpv6(host);
    } else if (text.count(u':') < 2) {
        const qsizetype colon = text.indexOf(u':');
        host = colon < 0 ? text : text.left(colon);
        if (colon >= 0) {
            portText = text.mid(colon + 1);
        }
        if (!hostName.match(host).hasMatch()) {
            fail(u"عنوان الراوتر غير صالح — اكتب IP مثل 192.168.88.1 أو اسم مضيف"_s);
        }
    } else {
        // Two or more colons without brackets: an IPv6 address, and no port.
        checkIpv6(text);
        host = text;
    }

    std::optional<int> port;
    if (portText) {
        port = parsePort(*portText);
    }
    return RouterAddress(host, port);
}

std::optional<RouterAddress> RouterAddress::tryParse(const QString &text,
                                                     const std::function<void(const QString &)> &onError) {
    try {
        return parse(text);
    } catch (const AddressFormatException &e) {
        if (onError) {
            onError(e.message());
        }
        return std::nullopt;
    }
}

QString RouterAddress::normalized() const {
    QString out = isIpv6() ? u'[' + m_host + u']' : m_host;
    if (m_port) {
        out += u':' + QString::number(*m_port);
    }
    return out;
}

QUrl RouterAddress::uri(const QString &path, const QString &query, bool tls) const {
    QUrl url;
    url.setScheme(tls ? u"https"_s : u"http"_s);
    url.setHost(m_host);
    if (m_port) {
        url.setPort(*m_port);
    }
    url.setPath(path);
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}

} // namespace tavix::mikrotik
