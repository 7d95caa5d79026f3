#pragma once

#include "core/state/provider_container.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tavix::security {

// The refused action names of every guard, for the account layer that offers a guest to create
// an account. One stream for the whole process; each event reaches, asynchronously, the
// listeners subscribed when it was added, and is not kept for later ones.
class BlockedActions {
public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept
            : m_id(std::exchange(other.m_id, 0)) {}
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { cancel(); }
        void cancel();

    private:
        friend class BlockedActions;
        explicit Subscription(quint64 id)
            : m_id(id) {}
        quint64 m_id = 0;
    };

    static Subscription listen(std::function<void(const QString &action)> listener);
    static void add(const QString &action);
};

// The one check that refuses writes to guest accounts. `isGuest` is asked at every check.
class GuestGuard {
public:
    explicit GuestGuard(std::function<bool()> isGuest)
        : m_isGuest(std::move(isGuest)) {}

    // A guard that never refuses: for stores built outside the account (another router's
    // settings, the theme at start-up).
    static std::shared_ptr<GuestGuard> never();

    bool isGuest() const { return m_isGuest(); }
    // For a guest: announces `action` on BlockedActions, then throws GuestModeException.
    void ensureNotGuest(const QString &action) const;

private:
    std::function<bool()> m_isGuest;
};

std::shared_ptr<GuestGuard> buildGuestGuard(state::Ref &ref);

// The application's guard; it follows the account because it asks at every check.
inline const state::Provider<std::shared_ptr<GuestGuard>> guestGuardProvider{QStringLiteral("guestGuard"),
                                                                             buildGuestGuard};

} // namespace tavix::security
