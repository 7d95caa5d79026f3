#pragma once

// Public face: one router user as the screens that explain and act on router users see it.

#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"
#include "infrastructure/mikrotik/hotspot_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace tavix::hotspot {

// What the users screen shows for a user, in this order.
enum class HotspotUserState { online, neverUsed, used, disabled, expired };
// The list filters, in the order of the screen's chips.
enum class HotspotUserFilter { all, online, unused, used, disabled, expired, outside };
// The list orders; the screen starts with `name`.
enum class HotspotUserSort { name, usage, uptime, expiry };

QString stateLabel(HotspotUserState state);
QString filterLabel(HotspotUserFilter filter);
QString sortLabel(HotspotUserSort sort);
const std::array<HotspotUserFilter, 7> &allFilters();
const std::array<HotspotUserSort, 4> &allSorts();

// The value of a "ZQV="/"ZQE=" marker of a comment (a whole token starting at a word boundary,
// digits up to a blank or the end), none when absent or below 1. The same reading as
// ValidityMarkers::parse without building a pattern per call.
std::optional<qint64> commentMarker(const QString &comment, QLatin1StringView key);

// One hotspot user of the active router joined with its session, vault card, batch and the name
// of the card's reseller, and what follows from them. Immutable and cheap to copy: copies share
// one record, and the values parsed from the router's texts are parsed on first use only.
//
// `builtAt` is the check time of whoever reads the router (a snapshot's read time, a sync's
// "now"): a started VuvaZuv card ends at builtAt plus the minutes its comment still holds.
class HotspotUserView {
public:
    HotspotUserView(mikrotik::RouterHotspotUser user, QDateTime builtAt,
                    std::optional<mikrotik::ActiveHotspotUser> session = std::nullopt,
                    std::optional<cards::HotspotCard> card = std::nullopt,
                    std::shared_ptr<const cards::CardBatch> batch = nullptr,
                    std::optional<QString> resellerName = std::nullopt);

    const mikrotik::RouterHotspotUser &user() const { return d->user; }
    const std::optional<mikrotik::ActiveHotspotUser> &session() const { return d->session; }
    const std::optional<cards::HotspotCard> &card() const { return d->card; }
    const cards::CardBatch *batch() const { return d->batch.get(); }
    const std::shared_ptr<const cards::CardBatch> &sharedBatch() const { return d->batch; }
    const std::optional<QString> &resellerName() const { return d->resellerName; }
    const QDateTime &builtAt() const { return d->builtAt; }

    std::chrono::seconds uptime() const;
    std::optional<std::chrono::seconds> limitUptime() const;
    qint64 bytes() const { return d->user.bytesIn + d->user.bytesOut; }
    std::optional<double> bytesRatio() const;
    std::optional<double> uptimeRatio() const;
    std::optional<qint64> validitySeconds() const;
    // The "ZQE=" expiry of the comment.
    std::optional<QDateTime> validityExpiresAt() const;
    std::optional<QDateTime> firstLoginAt() const;
    bool vuvazuvStarted() const;
    std::optional<int> vuvazuvMinutes() const;
    std::optional<QDateTime> vuvazuvExpiresAt() const;
    // The expiry marker's time, else the VuvaZuv end.
    std::optional<QDateTime> expiry() const;
    // expiry() in milliseconds since the epoch, worked out once (the order of the users list).
    std::optional<qint64> expiryMsecs() const;
    bool quotaExhausted() const;
    bool neverUsed() const;

    bool validityExpiredAt(const QDateTime &t) const;
    bool expiredAt(const QDateTime &t) const { return validityExpiredAt(t) || quotaExhausted(); }
    HotspotUserState stateAt(const QDateTime &t) const;
    bool matches(HotspotUserFilter filter, const QDateTime &t) const;
    // `q` trimmed and lower-cased; empty matches.
    bool matchesQuery(const QString &q) const;

    // A copy with another session (or none); nothing parsed is shared with this one.
    HotspotUserView withSession(std::optional<mikrotik::ActiveHotspotUser> session) const;

    // The same user, session, card, batch and reseller; the build time is compared only when
    // `withBuildTime` is set.
    bool sameAs(const HotspotUserView &other, bool withBuildTime) const;

private:
    struct Data {
        Data(mikrotik::RouterHotspotUser u, QDateTime at, std::optional<mikrotik::ActiveHotspotUser> s,
             std::optional<cards::HotspotCard> c, std::shared_ptr<const cards::CardBatch> b,
             std::optional<QString> r)
            : user(std::move(u)), builtAt(std::move(at)), session(std::move(s)), card(std::move(c)),
              batch(std::move(b)), resellerName(std::move(r)) {}
        mikrotik::RouterHotspotUser user;
        QDateTime builtAt;
        std::optional<mikrotik::ActiveHotspotUser> session;
        std::optional<cards::HotspotCard> card;
        std::shared_ptr<const cards::CardBatch> batch;
        std::optional<QString> resellerName;

        // Parsed once, on first use.
        mutable bool parsed = false;
        mutable std::chrono::seconds uptime{0};
        mutable std::optional<std::chrono::seconds> limitUptime;
        mutable std::optional<qint64> validitySeconds;
        mutable std::optional<QDateTime> validityExpiresAt;
        mutable bool loginParsed = false;
        mutable std::optional<QDateTime> firstLoginAt;
        mutable bool minutesParsed = false;
        mutable std::optional<int> vuvazuvMinutes;
        mutable bool started = false;
        mutable bool expiryKnown = false;
        mutable std::optional<qint64> expiryMsecs;
        mutable bool searchBuilt = false;
        mutable QString searchText;
    };
    void parse() const;
    std::shared_ptr<const Data> d;
};

// One load of the active router's users. Counts are worked out on first use and kept.
class HotspotUsersSnapshot {
public:
    HotspotUsersSnapshot() : HotspotUsersSnapshot({}, QDateTime()) {}
    HotspotUsersSnapshot(QList<HotspotUserView> users, QDateTime readAt, std::exception_ptr sessionsError = nullptr,
                         std::exception_ptr staleError = nullptr);

    const QList<HotspotUserView> &users() const { return d->users; }
    const QDateTime &readAt() const { return d->readAt; }
    const std::exception_ptr &sessionsError() const { return d->sessionsError; }
    const std::exception_ptr &staleError() const { return d->staleError; }

    int online() const;
    int disabled() const;
    int expired() const;
    int neverUsed() const;
    int outside() const;
    int count(HotspotUserFilter filter) const;

    QList<HotspotUserView> query(HotspotUserFilter filter, const QString &text, HotspotUserSort sort) const;
    HotspotUsersSnapshot asStale(std::exception_ptr error) const;

private:
    struct Counts {
        int online = 0, disabled = 0, expired = 0, neverUsed = 0, outside = 0;
    };
    const Counts &counts() const;
    struct Data {
        QList<HotspotUserView> users;
        QDateTime readAt;
        std::exception_ptr sessionsError;
        std::exception_ptr staleError;
        mutable std::optional<Counts> counts;
    };
    std::shared_ptr<const Data> d;
};

} // namespace tavix::hotspot
