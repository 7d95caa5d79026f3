/*
 * Keeps the routers table and its per-router settings: listing routers with host, board and batch
 * count, adding with a fresh id and settings copied from the active router, renaming, deleting
 * with its data and stored password, switching the active router and recording a board model. Add,
 * rename, delete and switch pass the guest guard first. Changes end in the changed callback, which
 * buildRoutersService wires to raise revision counters in the provider container, so
 * buildRoutersList and buildActiveRouter run again. Multi-table writes run inside a database
 * transaction; audit entries and the active-router setting are written after it.
 */
#include "features/routers/routers_service.h"

#include "core/audit/audit_log.h"
#include "core/db/app_database.h"
#include "core/routers/active_router.h"
#include "core/routers/router_scope.h"
#include "core/security/emergency_lock.h"
#include "core/security/guest_guard.h"
#include "core/security/secret_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::routers {

namespace {

// Action names passed to the guest guard and emergency lock with each operation.
const QString addAction = u"إضافة راوتر"_s;
const QString renameAction = u"تسمية راوتر"_s;
const QString deleteAction = u"حذف راوتر"_s;
const QString switchAction = u"تبديل الراوتر"_s;
// The settings key shared by readList and recordBoard.
const QString boardKey = u"router.board"_s;

// Host and board come from per-router settings rows and are empty when missing; batches are
// counted per router. Ordering by sort_order, then created_at, then id keeps ties in a stable
// order.
QCoro::Task<QList<RouterEntry>> readList(std::shared_ptr<db::Database> db) {
    co_await RouterScope::ensurePrimary(db);
    const db::Rows rows = co_await db->query(
        u"SELECT r.id AS id, r.name AS name, "
        "COALESCE((SELECT value FROM router_settings WHERE router_id = r.id AND key = ?), '') AS host, "
        "COALESCE((SELECT value FROM router_settings WHERE router_id = r.id AND key = ?), '') AS board, "
        "(SELECT COUNT(*) FROM batches b WHERE b.router_id = r.id) AS batches "
        "FROM routers r ORDER BY r.sort_order ASC, r.created_at ASC, r.id ASC"_s,
        u"router.host"_s, boardKey);
    QList<RouterEntry> entries;
    entries.reserve(rows.size());
    for (const db::Row &row : rows) {
        entries.append(RouterEntry{row.text(u"id"), row.text(u"name"), row.text(u"host"),
                                   row.integer(u"batches"), row.text(u"board")});
    }
    co_return entries;
}

} // namespace

// Settings copied from the active router into a new one; the add query has exactly five
// placeholders in its IN list, one per key, so the count must stay in step.
const QStringList &RoutersService::copiedKeys() {
    static const QStringList keys{u"network.name"_s, u"network.phone"_s, u"finance.currency"_s,
                                  u"ids.card_prefix"_s, u"cards.defaultTimeMode"_s};
    return keys;
}

// A null guard or clock is replaced by a default; audit, lock, secrets and changed may stay empty
// and are checked at each use.
RoutersService::RoutersService(std::shared_ptr<db::Database> db, std::shared_ptr<security::GuestGuard> guard,
                               std::shared_ptr<AppClock> clock, std::shared_ptr<audit::AuditLog> audit,
                               std::shared_ptr<security::EmergencyLock> lock,
                               std::shared_ptr<security::SecretStore> secrets, std::function<void()> changed)
    : m_db(std::move(db)),
      m_guard(guard ? std::move(guard) : security::GuestGuard::never()),
      m_clock(clock ? std::move(clock) : AppClock::system()),
      m_audit(std::move(audit)),
      m_lock(std::move(lock)),
      m_secrets(std::move(secrets)),
      m_changed(std::move(changed)) {}

// Length is QString::size, in UTF-16 code units, against maxNameLength; returns a message for the
// user, or nullopt when the name is usable.
std::optional<QString> RoutersService::validateName(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return u"أدخل اسم الراوتر"_s;
    }
    if (trimmed.size() > maxNameLength) {
        return u"الاسم أطول من 40 حرفاً"_s;
    }
    return std::nullopt;
}

// Throws ArgumentError with the validation message; otherwise returns the trimmed name.
QString RoutersService::validName(const QString &name) const {
    if (const std::optional<QString> problem = validateName(name)) {
        throw ArgumentError(*problem);
    }
    return name.trimmed();
}

// Starts at 2; e.g. taken {r1, r2, r4} gives r3.
QString RoutersService::firstFreeId(const QStringList &taken) {
    const QSet<QString> used(taken.begin(), taken.end());
    for (int n = 2;; ++n) {
        const QString id = u"r"_s + QString::number(n);
        if (!used.contains(id)) {
            return id;
        }
    }
}

void RoutersService::notify() const {
    if (m_changed) {
        m_changed();
    }
}

QCoro::Task<QList<RouterEntry>> RoutersService::list() {
    return readList(m_db);
}

QCoro::Task<QString> RoutersService::activeId() {
    return RouterScope::resolveActiveId(m_db);
}

// The active router is read before the transaction as the source of copied settings; the new
// router is made active only after the audit entry, and that switch sends the change notification.
QCoro::Task<QString> RoutersService::add(QString name) {
    // Holding a shared pointer keeps the service alive while the coroutine is suspended.
    std::shared_ptr<RoutersService> self = shared_from_this();
    m_guard->ensureNotGuest(addAction);
    const QString trimmed = validName(name);
    const QString source = co_await activeId();
    const qint64 now = m_clock->nowMs();
    std::shared_ptr<security::SecretStore> secrets = m_secrets;
    auto adding = m_db->transaction([source, trimmed, now, secrets](db::Transaction txn) -> QCoro::Task<QString> {
        // Ids still named by transactions count as taken, so a deleted router's financial rows are
        // not attached to a new router.
        const db::Rows used = co_await txn.query(u"SELECT id FROM routers UNION SELECT DISTINCT router_id "
                                                 "FROM transactions WHERE router_id IS NOT NULL"_s);
        QStringList taken;
        for (const db::Row &row : used) {
            taken.append(row.at(0).toString());
        }
        const QString id = firstFreeId(taken);
        // An empty table gives 0, so the first router gets sort order 1 and each new one goes
        // last.
        const QVariant largest = co_await txn.queryValue(u"SELECT COALESCE(MAX(sort_order), 0) FROM routers"_s);
        const qint64 sortOrder = largest.toLongLong() + 1;
        co_await txn.execute(u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) "
                             "VALUES(?, ?, ?, ?, ?)"_s,
                             id, trimmed, sortOrder, now, now);
        // Arguments in placeholder order: new id, source id, then the five copied keys.
        db::SqlArgs copy = db::sqlArgs(id, source);
        for (const QString &key : copiedKeys()) {
            copy.append(key);
        }
        co_await txn.execute(u"INSERT OR IGNORE INTO router_settings(router_id, key, value) "
                             "SELECT ?, key, value FROM router_settings WHERE router_id = ? "
                             "AND key IN (?, ?, ?, ?, ?)"_s,
                             copy);
        // An id may come back after its router was deleted; the password that router left under
        // it (when its removal failed) must not reach the new router's host.
        if (secrets) {
            co_await secrets->remove(RouterScope::secretKey(id));
        }
        co_return id;
    });
    const QString id = co_await std::move(adding);
    if (m_audit) {
        QJsonObject details;
        details.insert(u"router_added"_s, id);
        details.insert(u"name"_s, trimmed);
        co_await m_audit->record(audit::AuditAction::settingsChanged, u"system"_s, QString(), details);
    }
    // setActive checks the guest guard again and notifies, which refreshes the list with the new
    // router.
    co_await setActive(id);
    co_return id;
}

QCoro::Task<> RoutersService::rename(QString id, QString name) {
    std::shared_ptr<RoutersService> self = shared_from_this();
    m_guard->ensureNotGuest(renameAction);
    const QString trimmed = validName(name);
    // An unknown id updates no rows, but the change is still notified.
    co_await m_db->execute(u"UPDATE routers SET name = ?, updated_at = ? WHERE id = ?"_s, trimmed,
                           m_clock->nowMs(), id);
    notify();
}

QCoro::Task<> RoutersService::deleteRouter(QString id, std::shared_ptr<security::SecretStore> secretStore) {
    std::shared_ptr<RoutersService> self = shared_from_this();
    m_guard->ensureNotGuest(deleteAction);
    if (m_lock) {
        co_await m_lock->ensureUnlocked(deleteAction);
    }
    const QList<RouterEntry> routers = co_await list();
    // Refuses when there are one or zero routers; an id not in the list returns quietly without
    // notifying.
    if (routers.size() <= 1) {
        throw StateError(u"لا يمكن حذف الراوتر الوحيد"_s);
    }
    const auto found = std::find_if(routers.begin(), routers.end(), [&id](const RouterEntry &e) { return e.id == id; });
    if (found == routers.end()) {
        co_return;
    }
    const RouterEntry entry = *found;
    // Read before deletion, so the code still knows afterwards whether the active router must
    // move.
    const QString active = co_await activeId();
    const bool wasActive = active == id;

    std::shared_ptr<security::GuestGuard> guard = m_guard;
    auto cards = std::make_shared<cards::CardsRepository>(
        m_db, [guard](const QString &action) { guard->ensureNotGuest(action); });
    // Card data, settings and the router row go in one transaction, card data first.
    auto deleting = m_db->transaction([cards, id](db::Transaction txn) -> QCoro::Task<> {
        co_await cards->deleteRouterData(id, txn);
        co_await txn.execute(u"DELETE FROM router_settings WHERE router_id = ?"_s, id);
        co_await txn.execute(u"DELETE FROM routers WHERE id = ?"_s, id);
    });
    co_await std::move(deleting);

    if (secretStore) {
        try {
            co_await secretStore->remove(RouterScope::secretKey(id));
        } catch (...) {
            // The rows are gone; a password left behind is cleared when the id is given again.
        }
    }
    if (m_audit) {
        QJsonObject details;
        details.insert(u"router_deleted"_s, id);
        details.insert(u"name"_s, entry.name);
        details.insert(u"batches"_s, entry.batches);
        co_await m_audit->record(audit::AuditAction::settingsChanged, u"system"_s, QString(), details);
    }
    // The next active router is the first remaining one in list order; another one exists because
    // the list had at least two.
    if (wasActive) {
        const auto next =
            std::find_if(routers.begin(), routers.end(), [&id](const RouterEntry &e) { return e.id != id; });
        co_await m_db->execute(u"INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"_s,
                               RouterScope::activeRouterKey, next->id);
    }
    notify();
}

QCoro::Task<> RoutersService::setActive(QString id) {
    std::shared_ptr<RoutersService> self = shared_from_this();
    m_guard->ensureNotGuest(switchAction);
    const std::optional<db::Row> exists = co_await m_db->queryFirst(u"SELECT id FROM routers WHERE id = ?"_s, id);
    if (!exists) {
        throw StateError(u"الراوتر غير موجود"_s);
    }
    co_await m_db->execute(u"INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"_s,
                           RouterScope::activeRouterKey, id);
    notify();
}

// No guest check here. A blank board is ignored, and an unchanged stored value skips both the
// write and the notification, so repeated calls do not raise the counters.
QCoro::Task<> RoutersService::recordBoard(QString id, QString board) {
    std::shared_ptr<RoutersService> self = shared_from_this();
    const QString trimmed = board.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    const std::optional<db::Row> stored = co_await m_db->queryFirst(
        u"SELECT value FROM router_settings WHERE router_id = ? AND key = ?"_s, id, boardKey);
    if (stored && stored->text(u"value") == trimmed) {
        co_return;
    }
    co_await m_db->execute(u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES(?, ?, ?)"_s,
                           id, boardKey, trimmed);
    notify();
}

// Raises four counters; watchers of the routers revision re-read the list, and the card counters
// cause card and finance data to be read again.
void raiseRouterCounters(state::ProviderContainer &container) {
    container.setState(activeRouterRevisionProvider, container.read(activeRouterRevisionProvider) + 1);
    container.setState(routersRevisionProvider, container.read(routersRevisionProvider) + 1);
    container.setState(cards::vaultVersionProvider, container.read(cards::vaultVersionProvider) + 1);
    container.setState(cards::financeVersionProvider, container.read(cards::financeVersionProvider) + 1);
}

// The container is held through a QPointer, so the callback does nothing once the container is
// gone.
std::shared_ptr<RoutersService> buildRoutersService(state::Ref &ref) {
    QPointer<state::ProviderContainer> container(&ref.container());
    return std::make_shared<RoutersService>(
        ref.watch(db::dbProvider), ref.watch(security::guestGuardProvider), ref.watch(appClockProvider),
        ref.watch(audit::auditLogProvider), ref.watch(security::emergencyLockProvider),
        ref.watch(security::secretStoreProvider), [container] {
            if (container) {
                raiseRouterCounters(*container);
            }
        });
}

// Watching the revision makes the list load again after each service notification.
QCoro::Task<QList<RouterEntry>> buildRoutersList(state::Ref &ref) {
    ref.watch(routersRevisionProvider);
    return ref.watch(routersServiceProvider)->list();
}

namespace {
// Waits for the active id, then the list; a stored id not in the list falls back to the first
// router, and an empty list gives nullopt.
QCoro::Task<std::optional<RouterEntry>> pickActive(QPointer<state::ProviderContainer> container) {
    const QString active = co_await container->future(activeRouterIdProvider);
    if (!container) {
        co_return std::nullopt;
    }
    const QList<RouterEntry> routers = co_await container->future(routersListProvider);
    for (const RouterEntry &entry : routers) {
        if (entry.id == active) {
            co_return entry;
        }
    }
    if (routers.isEmpty()) {
        co_return std::nullopt;
    }
    co_return routers.first();
}
} // namespace

// Watching both providers makes the active router be picked again when either changes.
QCoro::Task<std::optional<RouterEntry>> buildActiveRouter(state::Ref &ref) {
    ref.watch(activeRouterIdProvider);
    ref.watch(routersListProvider);
    return pickActive(QPointer<state::ProviderContainer>(&ref.container()));
}

} // namespace tavix::routers
