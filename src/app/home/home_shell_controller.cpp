/*
 * Keeps the home shell's tab and banner state in step with the providers. attach subscribes to the
 * inputs, and evaluate re-reads all of them and emits changed. The selected tab lives in the home
 * tab provider: selectTab writes there, and the listener feeds the new value back through
 * evaluate. Without a container the controller holds the tab itself. The emergency lock is
 * followed through a Qt signal connection that is replaced on each evaluation.
 */
#include "app/home/home_shell_controller.h"

#include "core/cloud/account.h"
#include "core/security/emergency_lock.h"
#include "core/state/view_container.h"
#include "domain/router_status/system_monitor.h"
#include "features/showcase/showcase_providers.h"
#include "ui/navigation/home_tab.h"

#include <algorithm>

namespace tavix::home {

HomeShellController::HomeShellController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

HomeShellController::HomeShellController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void HomeShellController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        // No container: tab 0 counts as visited so the first tab gets built, and no subscriptions
        // are made.
        m_visited.insert(0);
        return;
    }
    const state::ProviderBase *inputs[] = {&navigation::homeTabProvider, &cloud::isGuestProvider,
                                           &security::emergencyLockProvider,
                                           &showcase::showcaseActiveProvider};
    for (const state::ProviderBase *input : inputs) {
        // A change in any of these inputs re-evaluates the whole state.
        m_subscriptions.push_back(container->listen(*input, [this] { evaluate(); }));
    }
    // The status changes with every poll; the shell only cares whether the data is the demo's.
    m_subscriptions.push_back(container->listen(router_status::systemMonitorProvider, [this] {
        // Compares against the demo flag from the last evaluation, so polls that change only other
        // fields emit nothing.
        if (m_container->read(router_status::systemMonitorProvider).isDemo != m_demo) {
            evaluate();
        }
    }));
    evaluate();
}

void HomeShellController::evaluate() {
    state::ProviderContainer &container = *m_container;
    // Clamped so that a stored tab out of range lands on the nearest valid tab; with four tabs,
    // for example, a stored 7 becomes 3.
    m_currentTab = std::clamp(container.read(navigation::homeTabProvider), 0, navigation::homeTabCount - 1);
    // The visited set only grows, so a tab once shown stays in it.
    m_visited.insert(m_currentTab);
    m_guest = container.read(cloud::isGuestProvider);
    m_demo = container.read(router_status::systemMonitorProvider).isDemo;
    // Only a guest's store can answer from the demonstration data; nobody else builds it.
    m_showcase = false;
    if (m_guest) {
        const state::AsyncValue<bool> &showcase = container.read(showcase::showcaseActiveProvider);
        // A loading or failed value reads as false.
        m_showcase = showcase.value().value_or(false);
    }
    // Drops the previous lock connection before the lock is read again, so one lock change runs
    // one evaluation rather than one for each past evaluation.
    QObject::disconnect(m_lockConnection);
    m_emergency = false;
    // If reading the lock provider throws, the banner stays off and no connection is made.
    try {
        const std::shared_ptr<security::EmergencyLock> &lock =
            container.read(security::emergencyLockProvider);
        m_emergency = lock->state().locked;
        m_lockConnection =
            connect(lock.get(), &security::EmergencyLock::stateChanged, this, &HomeShellController::evaluate);
    } catch (...) {
        // No database yet: no lock to show.
    }
    Q_EMIT changed();
}

void HomeShellController::selectTab(int index) {
    if (index < 0 || index >= navigation::homeTabCount) {
        return;
    }
    if (!m_container) {
        m_currentTab = index;
        m_visited.insert(index);
        Q_EMIT changed();
        return;
    }
    // With a container the tab is not set here; it changes when the provider's listener runs
    // evaluate.
    navigation::goHomeTab(*m_container, navigation::HomeTab(index));
}

QVariantList HomeShellController::visitedTabs() const {
    QVariantList list;
    for (int index : m_visited) {
        list.append(index);
    }
    return list;
}

void HomeShellController::createAccount() {
    if (!m_container) {
        return;
    }
    // An empty prompt function does nothing.
    if (const std::function<void()> &prompt = m_container->read(cloud::guestUpgradePromptProvider)) {
        prompt();
    }
}

bool HomeShellController::back() {
    // true tells the caller it may leave the shell.
    if (m_currentTab == 0) {
        return true;
    }
    selectTab(0);
    return false;
}

} // namespace tavix::home
