#pragma once

// Public face: the router list that the settings screen saves the active router's connection in,
// and the active router whose name the factory setup keeps with the new login.

#include "core/db/database.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tavix {
class AppClock;
}
namespace tavix::audit {
class AuditLog;
}
namespace tavix::security {
class EmergencyLock;
class GuestGuard;
class SecretStore;
} // namespace tavix::security

namespace tavix::routers {

// One router of the list.
struct RouterEntry {
    QString id;
    QString name;
    QString host;   // its `router.host`, empty when none
    qint64 batches = 0;
    QString board;  // its `router.board`, empty when not recorded

    bool configured() const { return !host.trimmed().isEmpty(); }
    bool operator==(const RouterEntry &) const = default;
};

// The routers this computer manages and which of them is active. Everything of one router
// (settings, password, batches, queued removals) hangs off its id: "r1" for the primary router,
// which always exists, "r" and the smallest free number from 2 for every added one. Every change
// raises the active-router revision, the router-list revision, the vault version and the finance
// version, once each and in that order (`changed`).
class RoutersService : public std::enable_shared_from_this<RoutersService> {
public:
    static constexpr int maxNameLength = 40;
    // The settings a new router takes over from the router active when it is added.
    static const QStringList &copiedKeys();

    // `audit` and `lock` may be null: their steps are then skipped. `secrets` is where a new
    // router's id is cleared of any password an earlier router of that id left behind.
    RoutersService(std::shared_ptr<db::Database> db, std::shared_ptr<security::GuestGuard> guard,
                   std::shared_ptr<AppClock> clock, std::shared_ptr<audit::AuditLog> audit,
                   std::shared_ptr<security::EmergencyLock> lock, std::shared_ptr<security::SecretStore> secrets,
                   std::function<void()> changed);

    // Every router in display order (sort order, creation time, id), the primary one made first
    // when missing.
    QCoro::Task<QList<RouterEntry>> list();
    // Creates a router with the settings copied from the active one, makes it active; its id.
    QCoro::Task<QString> add(QString name);
    QCoro::Task<> rename(QString id, QString name);
    // Deletes the router with its batches, cards, queued removals and settings, and its stored
    // password from `secretStore`. The only router is never deleted; an unknown id changes nothing.
    QCoro::Task<> deleteRouter(QString id, std::shared_ptr<security::SecretStore> secretStore);
    QCoro::Task<QString> activeId();
    QCoro::Task<> setActive(QString id);
    // Stores the router's board model when it is not blank and differs from the stored one.
    QCoro::Task<> recordBoard(QString id, QString board);

    // None for a valid name, else what is wrong with it.
    static std::optional<QString> validateName(const QString &name);
    // The first "r<n>" (n from 2) that is not in `taken`.
    static QString firstFreeId(const QStringList &taken);

private:
    QString validName(const QString &name) const;
    void notify() const;

    std::shared_ptr<db::Database> m_db;
    std::shared_ptr<security::GuestGuard> m_guard;
    std::shared_ptr<AppClock> m_clock;
    std::shared_ptr<audit::AuditLog> m_audit;
    std::shared_ptr<security::EmergencyLock> m_lock;
    std::shared_ptr<security::SecretStore> m_secrets;
    std::function<void()> m_changed;
};

// Raises the four counters that follow the router list and the active router, in order.
void raiseRouterCounters(state::ProviderContainer &container);

std::shared_ptr<RoutersService> buildRoutersService(state::Ref &ref);
QCoro::Task<QList<RouterEntry>> buildRoutersList(state::Ref &ref);
QCoro::Task<std::optional<RouterEntry>> buildActiveRouter(state::Ref &ref);

inline const state::Provider<std::shared_ptr<RoutersService>> routersServiceProvider{
    QStringLiteral("routersService"), buildRoutersService};
// Raised by one by the service's change notification only.
inline const state::StateProvider<int> routersRevisionProvider{QStringLiteral("routersRevision"),
                                                               [](state::Ref &) { return 0; }};
inline const state::AsyncProvider<QList<RouterEntry>> routersListProvider{QStringLiteral("routersList"),
                                                                          buildRoutersList};
// The entry of the active id, else the first of the list, else none.
inline const state::AsyncProvider<std::optional<RouterEntry>> activeRouterProvider{
    QStringLiteral("activeRouter"), buildActiveRouter};
// The board model picked on the routers screen; none at start.
inline const state::StateProvider<std::optional<QString>> routersBoardFilterProvider{
    QStringLiteral("routersBoardFilter"), [](state::Ref &) { return std::optional<QString>(); }};

} // namespace tavix::routers
