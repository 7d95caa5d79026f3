// The reconciliation of the router's hotspot users with the vault: card statuses and usage
// revenue, the count of vault cards gone from the router, the removal of long-expired users and
// the card-sharing warning.

#include "features/hotspot_users/hotspot_users_service.h"

#include "core/audit/audit_log.h"
#include "core/db/database.h"
#include "core/security/guest_guard.h"
#include "core/utils/app_clock.h"
#include "domain/cards/cards_repository.h"
#include "features/financials/financials_service.h"
#include "features/notifications/notification_service.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using tavix::cards::CardStatus;

namespace tavix::hotspot {

QCoro::Task<HotspotSyncReport> HotspotUsersService::syncWithVault() {
    m_with.guard->ensureNotGuest(u"مزامنة المستخدمين مع المخزن"_s);
    if (!m_sync || m_sync->isDone()) {
        std::shared_ptr<HotspotUsersService> self = shared_from_this();
        m_sync = std::make_shared<SharedTask<HotspotSyncReport>>([self]() { return self->runSync(); });
    }
    std::shared_ptr<SharedTask<HotspotSyncReport>> current = m_sync;
    HotspotSyncReport report = co_await current->get();
    co_return report;
}

QCoro::Task<HotspotSyncReport> HotspotUsersService::runSync() {
    const QDateTime now = m_with.clock->now();
    const QList<mikrotik::RouterHotspotUser> users = co_await m_with.client->listHotspotUsers();
    QList<mikrotik::ActiveHotspotUser> sessions;
    try {
        sessions = co_await m_with.client->getActiveUsers();
    } catch (...) {
        sessions.clear(); // nobody counts as online
    }
    QSet<QString> online;
    for (const mikrotik::ActiveHotspotUser &session : std::as_const(sessions)) {
        online.insert(session.user);
    }
    const batch::RouterUserFormat userFormat = co_await format();

    QStringList names;
    names.reserve(users.size());
    for (const mikrotik::RouterHotspotUser &user : users) {
        names.append(user.name);
    }
    const VaultLookup vault = co_await lookUp(names);
    const bool demo = m_with.client->isDemo();
    const ReconcilePlan plan = ReconcilePlan::build(vault.batches, vault.cards, demo, userFormat, now, online, users);

    QHash<QString, cards::HotspotCard> byId;
    for (const cards::HotspotCard &card : vault.cards) {
        byId.insert(card.id, card);
    }
    QHash<QString, cards::CardBatch> batches;
    for (auto it = vault.batches.cbegin(); it != vault.batches.cend(); ++it) {
        batches.insert(it.key(), **it);
    }

    HotspotSyncReport report;
    report.routerUsers = int(users.size());
    report.outside = plan.outside;
    report.conflicts = plan.conflicts;

    std::shared_ptr<cards::CardsRepository> store = m_with.cards;
    std::shared_ptr<financials::FinancialsService> money = m_with.money;
    auto work = [store, money, plan, byId, batches, now, &report](db::Transaction txn) -> QCoro::Task<> {
        const db::Executor in = txn;
        const cards::CardsRepository::SaleDetails noSale;
        const qint64 activated = co_await store->transition(plan.toActive, CardStatus::Active, now, noSale, in);
        report.active = int(activated);
        QStringList ending = plan.toUsed;
        ending.append(plan.toExpired);
        const QStringList unsold = ReconcilePlan::unsoldAmong(byId, ending);
        if (!unsold.isEmpty()) {
            // A card becomes used or expired only from sold or active.
            co_await store->transition(unsold, CardStatus::Active, now, noSale, in);
        }
        const qint64 used = co_await store->transition(plan.toUsed, CardStatus::Used, now, noSale, in);
        const qint64 expired = co_await store->transition(plan.toExpired, CardStatus::Expired, now, noSale, in);
        report.used = int(used);
        report.expired = int(expired);

        QList<cards::HotspotCard> intoUse;
        QSet<QString> booked;
        QStringList earning = plan.toActive;
        earning.append(plan.toUsed);
        for (const QString &id : std::as_const(earning)) {
            const auto it = byId.constFind(id);
            if (it == byId.cend() || booked.contains(id)) {
                continue;
            }
            booked.insert(id);
            if (it->status == CardStatus::Generated || it->status == CardStatus::Printed ||
                it->status == CardStatus::Sold) {
                intoUse.append(*it);
            }
        }
        co_await money->recordUsageRevenue(intoUse, batches, now, in);
    };
    QCoro::Task<> writing = m_with.database->transaction(std::move(work));
    co_await std::move(writing);

    const QList<CardStatus> live{CardStatus::Generated, CardStatus::Printed, CardStatus::Sold, CardStatus::Active};
    const QSet<QString> liveNames = co_await m_with.cards->liveUsernamesOfSyncedBatches(demo, live);
    const QSet<QString> onRouter(names.cbegin(), names.cend());
    for (const QString &name : liveNames) {
        report.missing += onRouter.contains(name) ? 0 : 1;
    }

    try {
        const ExpiredCleanupReport cleanup = co_await deleteExpiredFromRouter(userFormat, users);
        report.routerDeleted = int(cleanup.removed.size());
    } catch (...) {
        report.routerDeleted = 0; // tried again on a later run
    }

    QList<CardShareSuspect> suspects;
    bool detecting = false;
    try {
        detecting = m_with.cardSharingDetection && m_with.cardSharingDetection();
    } catch (...) {
        detecting = false;
    }
    if (detecting) {
        suspects = detectCardSharing(sessions);
        if (!suspects.isEmpty() && m_with.audit) {
            QStringList shown;
            for (const CardShareSuspect &suspect : std::as_const(suspects)) {
                if (shown.size() == 20) {
                    break;
                }
                shown.append(suspect.user);
            }
            const QJsonObject details{{u"suspects"_s, qint64(suspects.size())},
                                      {u"users"_s, QJsonArray::fromStringList(shown)}};
            co_await m_with.audit->record(audit::AuditAction::routerAction, u"router"_s, u"card-sharing"_s, details);
        }
        co_await notifySharing(suspects, now);
    }

    if (m_with.audit) {
        QJsonObject details{{u"routerUsers"_s, report.routerUsers}, {u"active"_s, report.active},
                            {u"used"_s, report.used},               {u"expired"_s, report.expired},
                            {u"outside"_s, report.outside},         {u"missing"_s, report.missing},
                            {u"conflicts"_s, report.conflicts}};
        if (report.routerDeleted > 0) {
            details.insert(u"routerDeleted"_s, report.routerDeleted);
        }
        if (!suspects.isEmpty()) {
            details.insert(u"fraudSuspects"_s, qint64(suspects.size()));
        }
        co_await m_with.audit->record(audit::AuditAction::routerAction, u"router"_s, u"hotspot-users-sync"_s,
                                      details);
    }
    co_return report;
}

QCoro::Task<ExpiredCleanupReport> HotspotUsersService::deleteExpiredFromRouter(
    batch::RouterUserFormat format, QList<mikrotik::RouterHotspotUser> users) {
    int days = 0;
    if (m_with.expiredDeleteDays) {
        try {
            days = co_await m_with.expiredDeleteDays();
        } catch (...) {
            days = 0;
        }
    }
    ExpiredCleanupReport result;
    if (days < 1) {
        co_return result;
    }
    const QDateTime now = m_with.clock->now();
    QStringList names;
    names.reserve(users.size());
    for (const mikrotik::RouterHotspotUser &user : std::as_const(users)) {
        names.append(user.name);
    }
    const VaultLookup vault = co_await lookUp(names);
    const QStringList selected = expiredCleanupSelection(vault.batches, vault.cards, m_with.client->isDemo(), format,
                                                         now, days, users);
    if (selected.isEmpty()) {
        co_return result;
    }
    m_with.guard->ensureNotGuest(u"حذف الكروت المنتهية من الراوتر"_s);
    const mikrotik::RemoveUsersReport removal = co_await m_with.client->removeHotspotUsers(selected);
    result.removed = removal.removed;
    result.removed.append(removal.notFound);
    if (removal.firstError) {
        result.error = std::make_exception_ptr(*removal.firstError);
    }
    if (!result.removed.isEmpty()) {
        co_await m_with.cards->markRouterDeleted(result.removed, now);
        co_await m_with.cards->clearPendingRemovals(result.removed);
        if (m_with.audit) {
            const QJsonObject details{{u"action"_s, u"delete-expired"_s},
                                      {u"days"_s, days},
                                      {u"removed"_s, qint64(result.removed.size())},
                                      {u"failed"_s, qint64(removal.failed.size())}};
            co_await m_with.audit->record(audit::AuditAction::routerAction, u"router"_s, u"expired-cleanup"_s,
                                          details);
        }
    }
    co_return result;
}

QCoro::Task<> HotspotUsersService::notifySharing(QList<CardShareSuspect> suspects, QDateTime now) {
    if (!m_with.notifications || suspects.isEmpty()) {
        co_return;
    }
    const qint64 at = now.toMSecsSinceEpoch();
    for (auto it = m_sharingNotices.begin(); it != m_sharingNotices.end();) {
        it = at - it.value() > sharingNoticeGapMs ? m_sharingNotices.erase(it) : std::next(it);
    }
    QList<CardShareSuspect> due;
    for (const CardShareSuspect &suspect : std::as_const(suspects)) {
        const auto last = m_sharingNotices.constFind(suspect.user);
        if (last == m_sharingNotices.cend() || at - last.value() > sharingNoticeGapMs) {
            due.append(suspect);
        }
    }
    if (due.isEmpty()) {
        co_return;
    }
    for (const CardShareSuspect &suspect : std::as_const(due)) {
        m_sharingNotices.insert(suspect.user, at);
    }
    const CardSharingNotice notice = cardSharingNotice(due);
    co_await m_with.notifications->show(notice.id, notice.title, notice.body, notifications::AlertChannel::adminPanel);
}

} // namespace tavix::hotspot
