/*
 * Backs the header chips and the router switcher sheet with state read from the provider
 * container. RouterSwitcherController listens to five providers and folds their changes into one
 * queued changed(). Its getters read the container on each call, and choose() switches the active
 * router through RoutersService before asking the sheet to close. ActiveUsersChipController
 * re-emits changed() on each system-monitor change, and RouterTools answers one-off checks for the
 * dialogs.
 */
#include "features/routers/router_switcher.h"

#include "core/cloud/account.h"
#include "core/routers/active_router.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "domain/router_status/system_monitor.h"
#include "features/routers/routers_screen_controller.h"
#include "features/routers/routers_service.h"
#include "ui/kit/snack.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::routers {

namespace {

QList<RouterEntry> listOrEmpty(state::ProviderContainer &container) {
    const auto &list = container.read(routersListProvider);
    // A list that is still reloading keeps showing its previous value; a loading or failed list
    // gives an empty list. The result is a copy.
    return list.hasData() || list.isReloading() ? *list.value() : QList<RouterEntry>();
}

} // namespace

RouterSwitcherController::RouterSwitcherController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

RouterSwitcherController::RouterSwitcherController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

RouterSwitcherController::~RouterSwitcherController() {
    *m_alive = false;
}

void RouterSwitcherController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // The subscriptions live in m_subscriptions as long as the controller does, and all five lead
    // to announceChange.
    auto again = [this] { announceChange(); };
    m_subscriptions.push_back(container->listen(cloud::isGuestProvider, again));
    m_subscriptions.push_back(container->listen(routersListProvider, again));
    m_subscriptions.push_back(container->listen(activeRouterProvider, again));
    m_subscriptions.push_back(container->listen(activeRouterIdProvider, again));
    m_subscriptions.push_back(container->listen(showAllRoutersProvider, again));
    // Both active-router providers are read once here, before any getter reads them; the values
    // are discarded.
    container->read(activeRouterProvider);
    container->read(activeRouterIdProvider);
}

void RouterSwitcherController::announceChange() {
    // The getters read the active router, which may settle at once while it is read, that is
    // while QML evaluates a binding on them: the change is told from the event loop, once, so
    // that no binding re-enters itself.
    if (m_announcing) {
        return;
    }
    // Stays set until the queued call runs, so further listener calls before then are dropped
    // instead of queueing more signals.
    m_announcing = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announcing = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

bool RouterSwitcherController::chipVisible() const {
    // The chip is hidden without a container, for a guest, with no active router, or with one
    // router or none. A list of one gives size 1, which is not above 1.
    if (!m_container || m_container->read(cloud::isGuestProvider)) {
        return false;
    }
    const auto &active = m_container->read(activeRouterProvider);
    if (!active.value() || !active.value()->has_value()) {
        return false;
    }
    return listOrEmpty(*m_container).size() > 1;
}

QString RouterSwitcherController::chipLabel() const {
    if (!chipVisible()) {
        return {};
    }
    // Dereferenced without a check because chipVisible() has just confirmed an active router.
    const QString name = (*m_container->read(activeRouterProvider).value())->name;
    return showAll() ? name + u" • عرض الكل"_s : name;
}

QString RouterSwitcherController::chipIcon() const {
    return showAll() ? u"dashboard"_s : u"router"_s;
}

QVariantList RouterSwitcherController::routers() const {
    if (!m_container) {
        return {};
    }
    const QString active = m_container->read(activeRouterIdProvider).value().value_or(QString());
    QVariantList tiles;
    for (const RouterEntry &e : listOrEmpty(*m_container)) {
        // Entries that are not configured show a fallback text instead of a host.
        tiles.append(QVariantMap{{u"id"_s, e.id},
                                 {u"name"_s, e.name},
                                 {u"subtitle"_s, e.configured() ? e.host : u"لم يُضبط الاتصال بعد"_s},
                                 {u"active"_s, e.id == active}});
    }
    return tiles;
}

bool RouterSwitcherController::showAll() const {
    return m_container && m_container->read(showAllRoutersProvider);
}

void RouterSwitcherController::setShowAll(bool on) {
    // Writes only on a real change; the listener on showAllRoutersProvider then announces it.
    if (m_container && on != showAll()) {
        m_container->setState(showAllRoutersProvider, on);
    }
}

void RouterSwitcherController::choose(const QString &id) {
    if (!m_busy) {
        // The id is captured by value into the coroutine, because the reference passed by QML need
        // not outlive the call. The flag is taken before runChoose is awaited.
        spawn([](RouterSwitcherController *self, QString chosen) -> QCoro::Task<> {
            std::shared_ptr<bool> flag = self->m_alive;
            const bool close = co_await self->runChoose(chosen);
            // closeRequested fires only if this object survived the switch and runChoose returned
            // true.
            if (*flag && close) {
                Q_EMIT self->closeRequested();
            }
        }(this, id),
              u"router switcher"_s);
    }
}

QCoro::Task<bool> RouterSwitcherController::runChoose(QString id) {
    std::shared_ptr<bool> flag = m_alive;
    if (!m_container) {
        // With no container, or when the chosen router is already active, nothing switches and the
        // sheet still closes.
        co_return true;
    }
    const QString active = m_container->read(activeRouterIdProvider).value().value_or(QString());
    if (id == active) {
        co_return true;
    }
    std::shared_ptr<RoutersService> service = m_container->read(routersServiceProvider);
    m_busy = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await service->setActive(id);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the controller was destroyed meanwhile, no member is touched and the sheet is not asked
    // to close.
    if (!*flag) {
        co_return false;
    }
    m_busy = false;
    Q_EMIT changed();
    // A failed switch keeps the sheet open and reports the error in the snack bar.
    if (failure) {
        ui_kit::AppSnack::instance().show(userErrorText(failure), ui_kit::SnackKind::Error);
        co_return false;
    }
    co_return true;
}

ActiveUsersChipController::ActiveUsersChipController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

ActiveUsersChipController::ActiveUsersChipController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void ActiveUsersChipController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // Emitted directly on each system-monitor change, with no queueing.
    auto again = [this] { Q_EMIT changed(); };
    m_subscriptions.push_back(container->listen(router_status::systemMonitorProvider, again));
}

bool ActiveUsersChipController::chipVisible() const {
    if (!m_container) {
        return false;
    }
    const router_status::SystemStatus &status = m_container->read(router_status::systemMonitorProvider);
    // The count shows only while connected to a router that is not the demo, and only once
    // activeKnown is set.
    return status.connected && !status.isDemo && status.activeKnown;
}

QString ActiveUsersChipController::label() const {
    if (!m_container) {
        return {};
    }
    const router_status::SystemStatus &status = m_container->read(router_status::systemMonitorProvider);
    return u"متصل الآن ("_s + QString::number(status.activeUsers) + u")"_s;
}

bool RouterTools::blockGuest() const {
    state::ProviderContainer *container = state::viewContainer();
    return container && cloud::blockGuest(*container);
}

QString RouterTools::nameError(const QString &name) const {
    // validateName gives no value for a valid name, and that becomes an empty string.
    return RoutersService::validateName(name).value_or(QString());
}

bool RouterTools::deleteAllowed(const QString &typed) const {
    return deleteConfirmed(typed);
}

} // namespace tavix::routers
