#pragma once

#include <QDateTime>
#include <QString>

namespace tavix::mikrotik {

// The router-side texts of the VuvaZuv card conventions: the first-login stamp block for a
// profile's on-login script, and the time and data counters that end cards.
struct VuvazuvScripts {
    static inline const QString timeCounterName = QStringLiteral("Vuvazuv_Time");
    static inline const QString dataCounterName = QStringLiteral("Vuvazuv_Data");
    static inline const QString timeCounterComment = QStringLiteral("VuvaZuv time counter");
    static inline const QString dataCounterComment = QStringLiteral("VuvaZuv data counter");
    static inline const QString policy = QStringLiteral("read,write,policy,test");
    // What marks the counter scripts of the current revision.
    static inline const QString revisionMark = QStringLiteral("Tavix Pro r3");
    static inline const QString onLoginEnd = QStringLiteral("# end tavix-vuvazuv-login");

    // The stamp block for the VuvaZuv marker address, as older versions wrote it (no end line).
    static const QString &legacyOnLogin();
    // legacyOnLogin() followed by the end line: what profiles carry now.
    static const QString &onLogin();
    // Counts the comment minutes of started cards down once a minute and ends cards at zero or
    // when their uptime limit is used up.
    static const QString &timeCounter();
    // Ends started cards whose data limit is (all but 5 MB) used up.
    static const QString &dataCounter();

    // "mmm-dd-yyyy----HH-MM-SS---<user>---<minutes>@<marker domain>" of `time` as given.
    static QString stamp(const QDateTime &time, const QString &user, const QString &minutes);
    // What a profile's on-login text holds besides the application's stamp block, trimmed.
    static QString ownerPart(const QString &onLogin);
    // Whether a counter's code counts comment minutes down (VuvaZuv's own or ours).
    static bool isTimeCounter(const QString &code);
    // Whether a counter's code is of the current revision.
    static bool isCurrent(const QString &code);
    // Line ends as LF.
    static QString normalizeLineEnds(QString text);
};

} // namespace tavix::mikrotik
