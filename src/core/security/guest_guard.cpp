#include "core/security/guest_guard.h"

#include "core/cloud/account.h"
#include "core/security/lock_exceptions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <set>

namespace tavix::security {

namespace {
struct Listeners {
    std::map<quint64, std::function<void(const QString &)>> byId;
    quint64 nextId = 1;
};

Listeners &listeners() {
    static Listeners all;
    return all;
}
} // namespace

BlockedActions::Subscription &BlockedActions::Subscription::operator=(Subscription &&other) noexcept {
    if (this != &other) {
        cancel();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void BlockedActions::Subscription::cancel() {
    if (m_id != 0) {
        listeners().byId.erase(std::exchange(m_id, 0));
    }
}

BlockedActions::Subscription BlockedActions::listen(std::function<void(const QString &)> listener) {
    const quint64 id = listeners().nextId++;
    listeners().byId.emplace(id, std::move(listener));
    return Subscription(id);
}

void BlockedActions::add(const QString &action) {
    std::set<quint64> subscribed;
    for (const auto &[id, listener] : listeners().byId) {
        subscribed.insert(id);
    }
    if (subscribed.empty()) {
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [subscribed, action] {
            for (quint64 id : subscribed) {
                // A listener that cancelled meanwhile hears nothing.
                auto it = listeners().byId.find(id);
                if (it != listeners().byId.end()) {
                    const auto listener = it->second;
                    listener(action);
                }
            }
        },
        Qt::QueuedConnection);
}

std::shared_ptr<GuestGuard> GuestGuard::never() {
    static const auto guard = std::make_shared<GuestGuard>([] { return false; });
    return guard;
}

void GuestGuard::ensureNotGuest(const QString &action) const {
    if (m_isGuest()) {
        BlockedActions::add(action);
        throw GuestModeException(action);
    }
}

std::shared_ptr<GuestGuard> buildGuestGuard(state::Ref &ref) {
    QPointer<state::ProviderContainer> container(&ref.container());
    return std::make_shared<GuestGuard>(
        [container] { return container && container->read(cloud::isGuestProvider); });
}

} // namespace tavix::security
