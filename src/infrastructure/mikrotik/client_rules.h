#pragma once

// Rules that every router client implementation shares: the texts of the common failures, the
// clean-up of id lists and command paths, and the report text of ensureNtp.

#include "infrastructure/mikrotik/mikrotik_exception.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavix::mikrotik {

// The kinds of item that lookups by name report as missing.
enum class RouterItemKind { script, scheduler, profile, serverProfile, file };

struct ClientRules {
    static inline const QString closedText = QStringLiteral("تم إغلاق الاتصال بالراوتر");
    static inline const QString invalidAddressText = QStringLiteral("عنوان الراوتر غير صالح");
    static inline const QString fileTooLargeText =
        QStringLiteral("الملف أكبر من 8 ميغابايت — نزّله من Winbox");
    static inline const QString emptyMacText = QStringLiteral("عنوان MAC فارغ");
    static inline const QString noHotspotForTtlText = QStringLiteral(
        "لا يوجد خادم هوتسبوت على الراوتر — أنشئ الهوتسبوت أولاً (IP ← Hotspot) ثم فعّل منع المشاركة");
    static inline const QString remoteAccessNeedsApiText =
        QStringLiteral("تهيئة الوصول عن بُعد تحتاج اتصال API — غيّر نوع الاتصال ثم أعد المحاولة");

    static MikroTikException closed() { return MikroTikException(closedText); }
    // 404 "<kind> "<name>" غير موجود على الراوتر".
    static MikroTikException missingItem(RouterItemKind kind, const QString &name);
    // Empty ids and repeats dropped, order kept.
    static QStringList uniqueIds(const QStringList &ids);
    // The list cut into pieces of at most `size`.
    static QList<QStringList> chunks(const QStringList &items, int size);
    // The command path without trailing slashes; throws when it does not start with "/".
    static QString commandPath(const QString &path);
    // The MAC trimmed and upper-cased; throws when it is empty.
    static QString blockedMac(const QString &macAddress);
    // The public NTP servers ensureNtp writes into a router.
    static inline const QStringList ntpServers{QStringLiteral("time.google.com"), QStringLiteral("pool.ntp.org")};
    // What ensureNtp reports after turning NTP on with these servers.
    static QString ntpEnabledReport(const QStringList &servers);
};

} // namespace tavix::mikrotik
