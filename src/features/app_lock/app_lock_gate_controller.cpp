#include "features/app_lock/app_lock_gate_controller.h"

#include "core/db/app_database.h"
#include "core/state/view_container.h"
#include "features/app_lock/app_lock_controller.h"
#include "features/app_lock/pin_entry_controller.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tavix::app_lock {

namespace {
// The lock screen's answer to an offered PIN.
QCoro::Task<std::optional<QString>> unlockWith(std::shared_ptr<AppLockController> lock, QString pin) {
    if (!lock) {
        co_return std::nullopt;
    }
    const bool right = co_await lock->verify(pin);
    if (right) {
        co_return std::nullopt;
    }
    co_return u"الرمز غير صحيح"_s;
}
} // namespace

AppLockGateController::AppLockGateController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

AppLockGateController::AppLockGateController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

AppLockGateController::~AppLockGateController() = default;

void AppLockGateController::attach(state::ProviderContainer *container) {
    m_container = container;
    QPointer<AppLockGateController> self(this);
    m_pinEntry = new PinEntryController([self](QString pin) { return unlockWith(self ? self->m_lock : nullptr, pin); },
                                        this);
    if (!container) {
        return;
    }
    m_lock = container->read(appLockControllerProvider);
    connect(m_lock.get(), &AppLockController::stateChanged, this, &AppLockGateController::evaluate);
    m_subscriptions.push_back(container->listen(db::appDatabaseProvider, [this] { evaluate(); }));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
            if (m_lock) {
                m_lock->lock();
            }
        }
    });
    evaluate();
}

void AppLockGateController::setWindow(QWindow *window) {
    if (window == m_window) {
        return;
    }
    QObject::disconnect(m_visibility);
    m_window = window;
    if (window) {
        m_visibility =
            connect(window, &QWindow::visibilityChanged, this, &AppLockGateController::windowStateSeen);
    }
    Q_EMIT windowChanged();
}

void AppLockGateController::windowStateSeen() {
    if (!m_window || !m_lock) {
        return;
    }
    const QWindow::Visibility visibility = m_window->visibility();
    if (visibility == QWindow::Minimized || visibility == QWindow::Hidden) {
        m_lock->lock();
    }
}

void AppLockGateController::evaluate() {
    QString next = u"none"_s;
    if (m_lock) {
        const AppLockState &state = m_lock->state();
        const std::optional<bool> on = m_lock->switchOn();
        // A database that failed to open holds nothing to protect; its error screen stays
        // reachable so the user can retry.
        const bool databaseFailed = m_container && m_container->read(db::appDatabaseProvider).hasError();
        if (on.value_or(true) && !(state.restoring && databaseFailed)) {
            if (state.restoring) {
                next = u"splash"_s;
            } else if (state.hasPin && state.locked) {
                next = u"lock"_s;
            }
        }
    }
    if (next != m_cover) {
        m_cover = next;
        Q_EMIT changed();
    }
}

} // namespace tavix::app_lock
