/*
 * Drains the queue of user names waiting to be taken off the router. drain keeps at most one
 * SharedTask in m_run and starts a new run only when none exists or the last one is done, so
 * callers arriving during a run await the same result. run reads up to maxNamesPerRun queued names
 * and works through them in slices of sliceSize. In each slice it drops from the queue the names a
 * live card of the run's router still uses, asks the client to remove the rest, and clears the
 * names the router reports removed or not found. An emergency lock escapes the run; any other
 * client exception ends the loop and is kept in the result, then an audit entry is written and the
 * remaining queue counted.
 */
#include "domain/cards/router_removal_service.h"

#include "core/audit/audit_log.h"
#include "core/security/lock_exceptions.h"
#include "domain/cards/cards_providers.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::cards {

namespace {

// The report's error as an exception of its own type.
std::exception_ptr rethrowable(const mikrotik::MikroTikException &error) {
    // std::make_exception_ptr copies by static type, so without this cast a RouterConnectException
    // would be stored as a plain MikroTikException and a later catch for connect failures would
    // miss it.
    if (const auto *connect = dynamic_cast<const mikrotik::RouterConnectException *>(&error)) {
        return std::make_exception_ptr(*connect);
    }
    return std::make_exception_ptr(error);
}

} // namespace

RouterRemovalService::RouterRemovalService(std::shared_ptr<CardsRepository> store,
                                           std::shared_ptr<mikrotik::MikroTikClient> client,
                                           std::shared_ptr<audit::AuditLog> audit)
    : m_parts{std::move(store), std::move(client), std::move(audit)} {}

bool RouterRemovalService::isRealRouter(const std::shared_ptr<mikrotik::MikroTikClient> &client) {
    // A null client, or one that unwraps to null, counts as not real.
    const std::shared_ptr<mikrotik::MikroTikClient> inner = mikrotik::unwrapClient(client);
    if (!inner || inner->isDemo()) {
        return false;
    }
    return dynamic_cast<const mikrotik::PendingConfigClient *>(inner.get()) == nullptr;
}

bool RouterRemovalService::canRun() const { return isRealRouter(m_parts.client); }

QCoro::Task<RouterRemovalResult> RouterRemovalService::drain() {
    // A run still in progress is shared; a finished one is replaced, so a drain after completion
    // reads the queue and contacts the router again.
    if (!m_run || m_run->isDone()) {
        // The parts are captured by value, so the run holds its own shared pointers instead of
        // reaching back into this object.
        Parts parts = m_parts;
        m_run = std::make_shared<SharedTask<RouterRemovalResult>>([parts]() { return run(parts); });
    }
    // The local copy keeps the task alive across the suspension even if m_run is later replaced.
    std::shared_ptr<SharedTask<RouterRemovalResult>> current = m_run;
    RouterRemovalResult result = co_await current->get();
    co_return result;
}

QCoro::Task<RouterRemovalResult> RouterRemovalService::run(Parts parts) {
    // The router whose queue this run works on: the store resolves it once and keeps it, so
    // every queue operation below concerns the same router whatever becomes active meanwhile.
    const QString router = co_await parts.store->activeRouterId();
    RouterRemovalResult result;
    // Nothing is removed, but the queue size is still reported so a caller can see the backlog.
    if (!isRealRouter(parts.client)) {
        result.notRun = true;
        result.stillPending = co_await parts.store->countPendingRemovals();
        co_return result;
    }
    // At most 5000 names per run, which is at most 25 slices of 200; the rest wait for a later
    // drain.
    const QStringList queued = co_await parts.store->listPendingRemovals(maxNamesPerRun);
    if (queued.isEmpty()) {
        co_return result;
    }

    qint64 failed = 0;
    // For example, 450 queued names give slices 0–199, 200–399 and 400–449.
    for (qsizetype at = 0; at < queued.size(); at += sliceSize) {
        QStringList slice = queued.mid(at, sliceSize);

        // A name that a live card of this router still uses stays on the router.
        const QHash<QString, HotspotCard> cards = co_await parts.store->findByUsernames(slice);
        QStringList batchIds;
        for (const HotspotCard &card : cards) {
            if (card.status != CardStatus::Cancelled) {
                batchIds.append(card.batchId);
            }
        }
        QHash<QString, CardBatch> batches;
        if (!batchIds.isEmpty()) {
            batches = co_await parts.store->batchesByIds(batchIds);
        }
        QStringList live;
        QStringList toRemove;
        for (const QString &name : slice) {
            const auto card = cards.constFind(name);
            bool isLive = false;
            // A name is live only when a non-cancelled card holds it and that card's batch is
            // found and belongs to the run's router; a batch without a routerId counts as "r1". A
            // card whose batch is not found leaves the name to be removed.
            if (card != cards.cend() && card->status != CardStatus::Cancelled) {
                const auto batch = batches.constFind(card->batchId);
                isLive = batch != batches.cend() && batch->routerId.value_or(u"r1"_s) == router;
            }
            (isLive ? live : toRemove).append(name);
        }
        // Live names leave the queue without a router call and are still counted in removed.
        if (!live.isEmpty()) {
            co_await parts.store->clearPendingRemovals(live);
            result.removed += live.size();
        }
        if (toRemove.isEmpty()) {
            continue;
        }

        mikrotik::RemoveUsersReport report;
        bool stopped = false;
        try {
            report = co_await parts.client->removeHotspotUsers(toRemove);
        } catch (const security::EmergencyLockedException &) {
            throw;
        } catch (...) {
            result.error = std::current_exception();
            stopped = true;
        }
        if (stopped) {
            break;
        }
        // A name the router does not have counts as done and leaves the queue like a removed one.
        QStringList gone = report.removed;
        gone.append(report.notFound);
        if (!gone.isEmpty()) {
            co_await parts.store->clearPendingRemovals(gone);
            result.removed += gone.size();
        }
        // Failed names stay queued; their count only feeds the audit entry.
        failed += report.failed.size();
        // Only the first error is kept: one that stopped the run, or the first reported by a
        // slice.
        if (!result.error && report.firstError) {
            result.error = rethrowable(*report.firstError);
        }
    }

    // No entry is written when nothing was removed or failed, or when no audit log was given.
    if ((result.removed > 0 || failed > 0) && parts.audit) {
        QJsonObject details{{u"removed"_s, result.removed}, {u"failed"_s, failed}};
        if (result.error) {
            details.insert(u"error"_s, mikrotik::errorText(result.error));
        }
        co_await parts.audit->record(audit::AuditAction::routerAction, u"router"_s, u"pending_removals"_s, details);
    }
    result.stillPending = co_await parts.store->countPendingRemovals();
    co_return result;
}

std::optional<QString> routerRemovalNotice(const RouterRemovalResult &result) {
    // A run that left names queued shows the queued notice even if some were removed; for example
    // removed 3 with 2 still pending gives that notice, not the count. A run that was not
    // attempted shows nothing unless it removed names.
    if (result.stillPending > 0 && !result.notRun) {
        return u"أُلغيت الكروت محلياً؛ ستُحذف من الراوتر عند الاتصال"_s;
    }
    if (result.removed >= 1) {
        return u"حُذف "_s + QString::number(result.removed) + u" مستخدم من الراوتر"_s;
    }
    return std::nullopt;
}

std::shared_ptr<RouterRemovalService> buildRouterRemovalService(state::Ref &ref) {
    return std::make_shared<RouterRemovalService>(ref.watch(cardsRepositoryProvider),
                                                  ref.watch(mikrotik::mikrotikClientProvider),
                                                  ref.watch(audit::auditLogProvider));
}

} // namespace tavix::cards
