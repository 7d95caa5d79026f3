#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavix::mikrotik {

// The application's own marks at the end of hotspot-user comments: "ZQV=" and the validity in
// seconds from the first login, "ZQE=" and the expiry time in Unix seconds.
struct ValidityMarkers {
    static inline const QString validityKey = QStringLiteral("ZQV");
    static inline const QString expiryKey = QStringLiteral("ZQE");

    // The value of the marker `key` as a whole token, or none (also for 0 or an unreadable number).
    static std::optional<qint64> parse(const QString &comment, const QString &key);
    // The comment without any validity or expiry marker (malformed ones too), trimmed.
    static QString strip(const QString &comment);
    // " ZQV=<seconds>", or empty text when absent or below 1.
    static QString validityToken(std::optional<qint64> validitySeconds);
    // strip(comment), the validity token, then " ZQE=<expiry>" when the expiry is at least 1.
    static QString withMarkers(const QString &comment, std::optional<qint64> validitySeconds,
                               std::optional<qint64> expiresAtEpoch = std::nullopt);
};

// The comments that mark the application's own blocking rows on the router; every other row is
// left alone.
struct RuleMarkers {
    static inline const QString macBlock = QStringLiteral("ZRQ:mac-block");
    static inline const QString siteBlockPrefix = QStringLiteral("ZRQ:site-block:");
    static inline const QString internetCut = QStringLiteral("ZRQ:internet-cut");
    static inline const QString ttl = QStringLiteral("ZRQ:anti-tethering-ttl");

    // The comment of a device block: the marker, then the operator's note (trimmed) when there is one.
    static QString macBlockComment(const QString &note) {
        const QString trimmed = note.trimmed();
        return trimmed.isEmpty() ? macBlock : macBlock + u' ' + trimmed;
    }
};

// The conventions of VuvaZuv cards: the comment's first word is the validity in minutes; the
// e-mail is the fixed marker address until the first login, then a first-login stamp
// "mmm-d-yyyy----hh-mm-ss---<user>---<minutes>@<marker domain>".
struct VuvazuvMarkers {
    // The fixed marker address of the VuvaZuv card format, and its part from "@" on.
    static inline const QString markerEmail = QStringLiteral("new@vuvazuv.net");
    static inline const QString fixedMarkerDomain = QStringLiteral("@vuvazuv.net");

    static QString firstToken(const QString &text);
    static std::optional<int> commentMinutes(const QString &comment);
    static std::optional<int> minutes(const QString &comment, const QString &email);
    static bool isStamp(const QString &email);
    static bool isVuvazuvEmail(const QString &email);
    static std::optional<int> stampMinutes(const QString &email);
    static std::optional<QString> stampUser(const QString &email);
    // The first-login time of a stamp as local date and time.
    static std::optional<QDateTime> stampTime(const QString &email);
    static QString domainOf(const QString &email);
    static QString markerDomain(const QString &configuredEmail);
};

} // namespace tavix::mikrotik
