#pragma once

#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"
#include "engines/batch/router_user_format.h"
#include "features/hotspot_users/hotspot_user_view.h"
#include "infrastructure/mikrotik/hotspot_records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavix::hotspot {

using BatchesById = QHash<QString, std::shared_ptr<const cards::CardBatch>>;
using CardsByName = QHash<QString, cards::HotspotCard>;

// Whether the router user is the application's own user for its vault card: the batch was
// imported or delivered by the administration, or the user carries the card's format.
bool isOwnUser(const batch::RouterUserFormat &format, const mikrotik::RouterHotspotUser &user,
               const cards::HotspotCard &card, const cards::CardBatch *batch);

// What one reconciliation of the router's users with the vault changes, decided without side
// effects.
struct ReconcilePlan {
    QStringList toActive;
    QStringList toUsed;
    QStringList toExpired;
    int conflicts = 0;
    int outside = 0;

    static ReconcilePlan build(const BatchesById &batches, const CardsByName &cards, bool demo,
                               const batch::RouterUserFormat &format, const QDateTime &now,
                               const QSet<QString> &online, const QList<mikrotik::RouterHotspotUser> &users);
    // The ids, in the given order, of cards still generated or printed.
    static QStringList unsoldAmong(const QHash<QString, cards::HotspotCard> &cardsById, const QStringList &ids);
};

// The disabled, finished users of the application whose end lies at least `days` whole days
// before `now`, in the router's order. Nothing for `days` below 1.
QStringList expiredCleanupSelection(const BatchesById &batches, const CardsByName &cards, bool demo,
                                    const batch::RouterUserFormat &format, const QDateTime &now, int days,
                                    const QList<mikrotik::RouterHotspotUser> &users);

// A hotspot user logged in from two or more devices at once.
struct CardShareSuspect {
    QString user;
    QStringList macs; // distinct, upper-cased, ascending
    bool operator==(const CardShareSuspect &) const = default;
};

// The suspects among the sessions, most devices first (then by user name).
QList<CardShareSuspect> detectCardSharing(const QList<mikrotik::ActiveHotspotUser> &sessions);

struct CardSharingNotice {
    int id = 0;
    QString title;
    QString body;
};
// The notice about the suspects that are due (at least one).
CardSharingNotice cardSharingNotice(const QList<CardShareSuspect> &due);

} // namespace tavix::hotspot
