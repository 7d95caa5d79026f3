#pragma once

// Public face: the settings screen turns the app PIN lock on and off through it.

#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace tavix::app_lock {

struct AppLockState {
    bool hasPin = false;
    bool locked = false;
    bool restoring = true; // the PIN state has not been read yet

    AppLockState withLocked(bool value) const {
        AppLockState copy = *this;
        copy.locked = value;
        return copy;
    }
    bool operator==(const AppLockState &) const = default;
};

class AppLockException : public AppException {
public:
    using AppException::AppException;
    static AppLockException invalidPin();
    static AppLockException wrongCurrentPin();
};

// The state of the application lock for the whole run. It reads the PIN state when created
// and, while that read fails (the database not open yet, for one), stays in the restoring state
// and reads again, so a stored PIN never leaves the application uncovered.
class AppLockController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds restoreRetry{2000};

    explicit AppLockController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~AppLockController() override;

    const AppLockState &state() const { return m_state; }

    // The `app_lock` switch that governs the cover: that of the loaded cloud configuration,
    // else the value last seen (stored locally) once the PIN state has been read; none while
    // neither is known.
    std::optional<bool> switchOn() const;

    QCoro::Task<> setPin(QString pin);
    QCoro::Task<> changePin(QString currentPin, QString newPin);
    QCoro::Task<> clearPin(QString currentPin);
    QCoro::Task<bool> verify(QString pin);
    void lock();

Q_SIGNALS:
    void stateChanged();

private:
    void restore();
    QCoro::Task<> runRestore();
    void followConfig();
    void apply(AppLockState next);
    std::shared_ptr<class AppLockStore> store() const;

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::unique_ptr<ClockTimer> m_retry;
    AppLockState m_state;
    std::optional<bool> m_lastSeenSwitch;
    bool m_restoreRunning = false;
};

// The lock of the run: created on first use and kept.
std::shared_ptr<AppLockController> buildAppLockController(state::Ref &ref);
inline const state::Provider<std::shared_ptr<AppLockController>> appLockControllerProvider{
    QStringLiteral("appLockController"), buildAppLockController};

// The `app_lock` switch of the loaded cloud configuration; false while it is not loaded.
bool buildAppLockEnabled(state::Ref &ref);
inline const state::Provider<bool> appLockEnabledProvider{QStringLiteral("appLockEnabled"), buildAppLockEnabled};

} // namespace tavix::app_lock
