/*
 * Shared helpers for the router clients. They build the 404 not-found exception from an item kind
 * and a name, clean id lists and command paths, normalize MAC addresses and format the NTP report.
 * Every function is static and keeps no state.
 */
#include "infrastructure/mikrotik/client_rules.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

MikroTikException ClientRules::missingItem(RouterItemKind kind, const QString &name) {
    QString label;
    switch (kind) {
    case RouterItemKind::script:
        label = u"السكربت"_s;
        break;
    case RouterItemKind::scheduler:
        label = u"المجدول"_s;
        break;
    case RouterItemKind::profile:
        label = u"البروفايل"_s;
        break;
    case RouterItemKind::serverProfile:
        label = u"بروفايل خادم الهوتسبوت"_s;
        break;
    case RouterItemKind::file:
        label = u"الملف"_s;
        break;
    }
    // The text is the kind label, the quoted name, then the not-found phrase; the exception
    // carries status 404.
    return MikroTikException(label + u" \""_s + name + u"\" غير موجود على الراوتر"_s, 404);
}

QStringList ClientRules::uniqueIds(const QStringList &ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids) {
        // The set answers repeat checks while the list keeps first-seen order, so a, "", b, a
        // gives a, b.
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            out << id;
        }
    }
    return out;
}

QList<QStringList> ClientRules::chunks(const QStringList &items, int size) {
    QList<QStringList> out;
    // The last piece holds the remainder, so 5 items in size 2 give pieces of 2, 2 and 1. size
    // must be positive for the index to advance.
    for (qsizetype i = 0; i < items.size(); i += size) {
        out << items.mid(i, size);
    }
    return out;
}

QString ClientRules::commandPath(const QString &path) {
    QString out = path.trimmed();
    // Every trailing slash is dropped, so "/" alone becomes empty and is then refused, while
    // "/ip/address/" becomes "/ip/address".
    while (out.endsWith(u'/')) {
        out.chop(1);
    }
    if (out.isEmpty() || !out.startsWith(u'/')) {
        throw MikroTikException(u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s);
    }
    return out;
}

QString ClientRules::blockedMac(const QString &macAddress) {
    const QString mac = macAddress.trimmed().toUpper();
    if (mac.isEmpty()) {
        throw MikroTikException(emptyMacText);
    }
    return mac;
}

QString ClientRules::ntpEnabledReport(const QStringList &servers) {
    // The list as it is written to the router: joined by "," without blanks.
    return u"فُعّل NTP ("_s + servers.join(u',') + u')';
}

} // namespace tavix::mikrotik
