#include "features/hotspot_users/reconcile_plan.h"

#include "features/notifications/alert_ids.h"

#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;
using tavix::cards::CardStatus;

namespace tavix::hotspot {

namespace {

bool isFinal(CardStatus status) {
    return status == CardStatus::Used || status == CardStatus::Expired || status == CardStatus::Cancelled;
}

const cards::CardBatch *batchOf(const BatchesById &batches, const cards::HotspotCard &card) {
    const auto it = batches.constFind(card.batchId);
    return it == batches.cend() ? nullptr : it->get();
}

} // namespace

bool isOwnUser(const batch::RouterUserFormat &format, const mikrotik::RouterHotspotUser &user,
               const cards::HotspotCard &card, const cards::CardBatch *batch) {
    if (batch && (batch->isImported() || batch->isFromAdmin())) {
        return true;
    }
    const batch::RouterUserValues values =
        batch ? batch::RouterUserValues::ofBatch(*batch, card.id, card.profile)
              : batch::RouterUserValues{card.batchId, card.id,      card.price, QString(),
                                        card.profile, std::nullopt, CardTimeMode::Usage};
    return format.isOwn(user.comment, user.email, user.name, values);
}

ReconcilePlan ReconcilePlan::build(const BatchesById &batches, const CardsByName &cards, bool demo,
                                   const batch::RouterUserFormat &format, const QDateTime &now,
                                   const QSet<QString> &online, const QList<mikrotik::RouterHotspotUser> &users) {
    ReconcilePlan plan;
    for (const mikrotik::RouterHotspotUser &user : users) {
        const auto found = cards.constFind(user.name);
        if (found == cards.cend()) {
            ++plan.outside;
            continue;
        }
        const cards::HotspotCard &card = *found;
        const auto batchIt = batches.constFind(card.batchId);
        const std::shared_ptr<const cards::CardBatch> batch =
            batchIt == batches.cend() ? nullptr : *batchIt;
        if (batch && batch->isDemo != demo) {
            continue;
        }
        if (isFinal(card.status)) {
            continue;
        }
        if (!isOwnUser(format, user, card, batch.get())) {
            ++plan.conflicts;
            continue;
        }
        const bool isOnline = online.contains(user.name);
        std::optional<mikrotik::ActiveHotspotUser> placeholder;
        if (isOnline) {
            placeholder = mikrotik::ActiveHotspotUser{};
        }
        const HotspotUserView view(user, now, placeholder);
        const std::optional<QDateTime> end = view.expiry();
        if (end && *end <= now) {
            plan.toExpired.append(card.id);
            continue;
        }
        if (view.quotaExhausted()) {
            plan.toUsed.append(card.id);
            continue;
        }
        if (view.uptime().count() == 0 && view.bytes() == 0 && !end && !isOnline) {
            continue;
        }
        if (card.status != CardStatus::Active) {
            plan.toActive.append(card.id);
        }
    }
    return plan;
}

QStringList ReconcilePlan::unsoldAmong(const QHash<QString, cards::HotspotCard> &cardsById, const QStringList &ids) {
    QStringList unsold;
    for (const QString &id : ids) {
        const auto it = cardsById.constFind(id);
        if (it != cardsById.cend() && (it->status == CardStatus::Generated || it->status == CardStatus::Printed)) {
            unsold.append(id);
        }
    }
    return unsold;
}

QStringList expiredCleanupSelection(const BatchesById &batches, const CardsByName &cards, bool demo,
                                    const batch::RouterUserFormat &format, const QDateTime &now, int days,
                                    const QList<mikrotik::RouterHotspotUser> &users) {
    QStringList selected;
    if (days < 1) {
        return selected;
    }
    constexpr qint64 dayMs = 86'400'000;
    for (const mikrotik::RouterHotspotUser &user : users) {
        if (!user.disabled) {
            continue;
        }
        const auto found = cards.constFind(user.name);
        if (found == cards.cend()) {
            continue;
        }
        const cards::HotspotCard &card = *found;
        const cards::CardBatch *batch = batchOf(batches, card);
        if ((batch && batch->isDemo != demo) || !isOwnUser(format, user, card, batch)) {
            continue;
        }
        const HotspotUserView view(user, now);
        std::optional<QDateTime> end = view.expiry();
        if (!end && isFinal(card.status)) {
            end = card.updatedAt;
        }
        if (!end || !end->isValid()) {
            continue;
        }
        if (!view.validityExpiredAt(now) && !view.quotaExhausted() && !isFinal(card.status)) {
            continue;
        }
        // Whole days, truncated toward zero: 6 days and 23 hours count as 6.
        const qint64 elapsed = (now.toMSecsSinceEpoch() - end->toMSecsSinceEpoch()) / dayMs;
        if (elapsed >= days) {
            selected.append(user.name);
        }
    }
    return selected;
}

QList<CardShareSuspect> detectCardSharing(const QList<mikrotik::ActiveHotspotUser> &sessions) {
    QMap<QString, QSet<QString>> macsByUser;
    for (const mikrotik::ActiveHotspotUser &session : sessions) {
        if (session.user.isEmpty()) {
            continue;
        }
        const QString mac = session.macAddress.toUpper();
        QSet<QString> &macs = macsByUser[session.user];
        if (!mac.isEmpty()) {
            macs.insert(mac);
        }
    }
    QList<CardShareSuspect> suspects;
    for (auto it = macsByUser.cbegin(); it != macsByUser.cend(); ++it) {
        if (it->size() < 2) {
            continue;
        }
        QStringList macs(it->cbegin(), it->cend());
        macs.sort();
        suspects.append({it.key(), macs});
    }
    std::stable_sort(suspects.begin(), suspects.end(), [](const CardShareSuspect &a, const CardShareSuspect &b) {
        return a.macs.size() > b.macs.size();
    });
    return suspects;
}

CardSharingNotice cardSharingNotice(const QList<CardShareSuspect> &due) {
    const CardShareSuspect &first = due.first();
    CardSharingNotice notice;
    notice.id = notifications::AlertIds::cardSharing(first.user);
    notice.title = u"تنبيه: مشاركة كرت محتملة"_s;
    if (due.size() == 1) {
        notice.body = u"الكرت «"_s + first.user + u"» مستخدَم من "_s + QString::number(first.macs.size()) +
                      u" أجهزة في آنٍ واحد ("_s + first.macs.join(u"، "_s) + u"). قد يكون مُشارَكاً."_s;
    } else {
        notice.body = u"كُشِف "_s + QString::number(due.size()) + u" كروت مُستخدَمة من عدّة أجهزة معاً، منها «"_s +
                      first.user + u"» ("_s + QString::number(first.macs.size()) + u" أجهزة)."_s;
    }
    return notice;
}

} // namespace tavix::hotspot
