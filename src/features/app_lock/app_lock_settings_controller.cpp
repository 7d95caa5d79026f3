#include "features/app_lock/app_lock_settings_controller.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "features/app_lock/app_lock_controller.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tavix::app_lock {

AppLockSettingsController::AppLockSettingsController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

AppLockSettingsController::AppLockSettingsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void AppLockSettingsController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    m_lock = container->read(appLockControllerProvider);
    connect(m_lock.get(), &AppLockController::stateChanged, this, &AppLockSettingsController::changed);
    m_subscriptions.push_back(container->listen(appLockEnabledProvider, [this] { Q_EMIT changed(); }));
}

QUrl AppLockSettingsController::route() { return QUrl(u"qrc:/Tavix/AppLock/AppLockSettingsScreen.qml"_s); }

bool AppLockSettingsController::hasPin() const { return m_lock && m_lock->state().hasPin; }

bool AppLockSettingsController::switchOn() const {
    return m_container && m_container->read(appLockEnabledProvider);
}

void AppLockSettingsController::save(const QString &currentPin, const QString &newPin,
                                     const QString &confirmation) {
    if (m_busy || !m_lock) {
        return;
    }
    const QString next = newPin.trimmed();
    if (next != confirmation.trimmed()) {
        m_errorText = u"الرمز وتأكيده غير متطابقين"_s;
        Q_EMIT changed();
        return;
    }
    std::shared_ptr<AppLockController> lock = m_lock;
    if (hasPin()) {
        const QString current = currentPin.trimmed();
        run([lock, current, next] { return lock->changePin(current, next); }, u"تم تغيير الرمز"_s);
    } else {
        run([lock, next] { return lock->setPin(next); }, u"تم تعيين الرمز"_s);
    }
}

void AppLockSettingsController::remove(const QString &currentPin) {
    if (m_busy || !m_lock) {
        return;
    }
    std::shared_ptr<AppLockController> lock = m_lock;
    const QString current = currentPin.trimmed();
    run([lock, current] { return lock->clearPin(current); }, u"تم إزالة الرمز"_s);
}

void AppLockSettingsController::run(std::function<QCoro::Task<>()> action, QString successText) {
    if (m_busy) {
        return;
    }
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();
    spawn(
        [](QPointer<AppLockSettingsController> self, std::function<QCoro::Task<>()> work,
           QString success) -> QCoro::Task<> {
            std::optional<QString> failure;
            try {
                co_await work();
            } catch (...) {
                failure = userErrorText(std::current_exception());
            }
            if (!self) {
                co_return;
            }
            self->m_busy = false;
            self->m_errorText = failure.value_or(QString());
            Q_EMIT self->changed();
            if (!failure) {
                Q_EMIT self->succeeded(success);
            }
        }(QPointer<AppLockSettingsController>(this), std::move(action), std::move(successText)),
        u"app lock settings"_s);
}

} // namespace tavix::app_lock
