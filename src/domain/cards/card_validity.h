#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace tavix {
class AppClock;
}
namespace tavix::mikrotik {
class MikroTikClient;
struct RouterHotspotUser;
} // namespace tavix::mikrotik

namespace tavix::cards {

// What the router tells about one card's validity.
//
// Cards of the VuvaZuv format carry their minutes as the first word of the comment and the
// marker address as e-mail until the first login; then the e-mail is the first-login stamp,
// which records the login time and the minutes the card had then, and the end is the stamp time
// plus those minutes. A comment the router's counters marked "fisnihed" belongs to an ended card.
// Routers that still hold the older markers keep the validity ("ZQV=") and the end ("ZQE=") in
// the comment; an end marker wins over everything else.
struct CardValidityInfo {
    std::optional<qint64> validitySeconds;
    std::optional<QDateTime> expiresAt;
    bool disabled = false;
    // When the router recorded the first login, if it did.
    std::optional<QDateTime> firstLoginAt;
    // The router shows the card as used (a stamp, an end marker, a counter's end).
    bool used = false;
    // A counter of the router ended the card (its time or its data ran out).
    bool ended = false;

    static CardValidityInfo fromRouterUser(const mikrotik::RouterHotspotUser &user);

    // An end equal to `now` has passed; a card a counter ended has passed too.
    bool isExpired(const QDateTime &now) const;
    QString describe(const QDateTime &now) const;

    bool operator==(const CardValidityInfo &) const = default;
};

using CardValidityMap = QHash<QString, CardValidityInfo>;

// The validity of the named cards that the router has. Never fails: no names, a router whose
// settings still load, a router error or no answer within `limit` give an empty map.
QCoro::Task<CardValidityMap> fetchCardValidity(std::shared_ptr<mikrotik::MikroTikClient> client, QStringList usernames,
                                               std::shared_ptr<AppClock> clock = nullptr,
                                               std::chrono::milliseconds limit = std::chrono::seconds(10));

// The distinct names sorted and joined by ",": one request for the same names in any order.
QString validityKeyOf(const QStringList &usernames);

// The validity of a batch's cards: only for continuous and usage-window batches of the active
// router; reloads with the vault and the router client.
const state::AsyncProvider<CardValidityMap> &batchValidityProvider(const QString &batchId);
// The validity of the names of a validityKeyOf key, from the active router.
const state::AsyncProvider<CardValidityMap> &usernamesValidityProvider(const QString &key);

QCoro::Task<QSet<QString>> buildActiveUsernames(state::Ref &ref);
// The user names logged in on the active router now; empty for the demonstration client, while
// the settings load, on a router error or without an answer within 8 s.
inline const state::AsyncProvider<QSet<QString>> activeUsernamesProvider{QStringLiteral("activeUsernames"),
                                                                        buildActiveUsernames};

} // namespace tavix::cards
