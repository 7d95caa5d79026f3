/*
 * Runs the router's quick actions behind a question. Each invokable spawns a coroutine that builds
 * an Action and hands its operation to run(). run() refuses while another action is busy, asks
 * over the host item, and marks the action's key busy. It then shows success or the error text in
 * a snack and clears busy. A toggle chooses cut or restore from the last read state, and rereads
 * the state after the action ran. A shared alive flag, cleared in the destructor, keeps coroutines
 * from touching a destroyed controller.
 */
#include "features/router_tools/quick_controls_controller.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "ui/kit/snack.h"
#include "ui/kit/window_dialog.h"

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

QuickControlsController::QuickControlsController(QObject *parent)
    : QuickControlsController(*state::viewContainer(), parent) {}

QuickControlsController::QuickControlsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {}

QuickControlsController::~QuickControlsController() {
    *m_alive = false;
}

// Emits only on a real change.
void QuickControlsController::setHost(QQuickItem *host) {
    if (host != m_host) {
        m_host = host;
        Q_EMIT changed();
    }
}

QString QuickControlsController::internetPill() const {
    return blocked() ? u"مقطوع الآن"_s : u"يعمل"_s;
}

QString QuickControlsController::internetButton() const {
    return blocked() ? u"إعادة الإنترنت العام"_s : u"قطع الإنترنت العام"_s;
}

// Only the first call reads the state.
void QuickControlsController::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    spawn(refreshInternet(), u"quick controls: internet state"_s);
}

// A failed read keeps the previous state but still ends loading, so the toggle becomes usable with
// the state unknown, which blocked() treats as not cut.
QCoro::Task<> QuickControlsController::refreshInternet() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        co_return;
    }
    std::shared_ptr<mikrotik::MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    std::optional<bool> state;
    try {
        state = co_await client->internetBlocked();
    } catch (...) {
        // The state stays as it was.
    }
    if (!*alive) {
        co_return;
    }
    if (state) {
        m_blocked = state;
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<bool> QuickControlsController::run(Action action, std::function<QCoro::Task<>()> operation) {
    const std::shared_ptr<bool> alive = m_alive;
    // busy is checked before the question and again after it, since another action may have
    // started while the dialog was open.
    if (!m_busy.isEmpty()) {
        co_return false;
    }
    ui_kit::Confirmation question{action.title, action.text, action.confirm, action.danger};
    const bool go = co_await ui_kit::confirmOver(m_host, std::move(question));
    if (!*alive || !go || !m_busy.isEmpty()) {
        co_return false;
    }
    m_busy = action.key;
    Q_EMIT changed();
    try {
        co_await operation();
        if (*alive) {
            ui_kit::AppSnack::instance().show(u"تم: "_s + action.label, ui_kit::SnackKind::Success);
        }
    } catch (...) {
        if (*alive) {
            ui_kit::AppSnack::instance().show(userErrorText(std::current_exception()), ui_kit::SnackKind::Error);
        }
    }
    if (*alive) {
        m_busy.clear();
        Q_EMIT changed();
    }
    // True once the operation ran, even if it failed. False when refused, declined, or the
    // controller was destroyed.
    co_return *alive;
}

void QuickControlsController::toggleInternet() {
    spawn(runToggleInternet(), u"quick controls: internet"_s);
}
void QuickControlsController::dropAll() {
    spawn(runDropAll(), u"quick controls: drop all"_s);
}
void QuickControlsController::reboot() {
    spawn(runReboot(), u"quick controls: reboot"_s);
}

QCoro::Task<> QuickControlsController::runToggleInternet() {
    const std::shared_ptr<bool> alive = m_alive;
    // Nothing happens while the first state read is pending, because the toggle's direction
    // depends on it.
    if (!m_container || m_loading) {
        co_return;
    }
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    // The direction is fixed before the question; an unknown state counts as not cut, so the
    // action cuts.
    const bool cut = !blocked();
    Action action = cut ? Action{u"internet"_s, u"قطع الإنترنت العام"_s, u"قطع الإنترنت العام"_s,
                                 u"سيُقطع الإنترنت عن كل المتصلين (تبقى إدارة الراوتر والتطبيق تعمل). متابعة؟"_s,
                                 u"قطع الإنترنت"_s, true}
                        : Action{u"internet"_s, u"إعادة الإنترنت العام"_s, u"إعادة الإنترنت العام"_s,
                                 u"ستعود شبكة الإنترنت لكل المتصلين. متابعة؟"_s, u"إعادة الإنترنت"_s, false};
    const std::function<QCoro::Task<>()> operation = [client, cut] { return client->setInternetBlocked(cut); };
    const bool ran = co_await run(std::move(action), operation);
    // The state is reread after any run that reached the operation, including a failed one.
    if (ran && *alive) {
        co_await refreshInternet();
    }
}

// Dropping sessions and rebooting leave no state to reread; they only pass through run().
QCoro::Task<> QuickControlsController::runDropAll() {
    if (!m_container) {
        co_return;
    }
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    const std::function<QCoro::Task<>()> operation = [client] { return client->dropAllActive(); };
    Action action{u"drop"_s, u"فصل كل المتصلين"_s, u"فصل كل المتصلين"_s,
                  u"سيُفصل كل مستخدمي الهوتسبوت النشطين الآن (يستطيعون الدخول مجدداً). متابعة؟"_s, u"فصل الكل"_s, true};
    co_await run(std::move(action), operation);
}

QCoro::Task<> QuickControlsController::runReboot() {
    if (!m_container) {
        co_return;
    }
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    const std::function<QCoro::Task<>()> operation = [client] { return client->rebootRouter(); };
    Action action{u"reboot"_s, u"إرسال أمر إعادة التشغيل"_s, u"إعادة تشغيل الراوتر"_s,
                  u"سيُعاد تشغيل الراوتر وينقطع كل المتصلين لدقيقة أو أكثر. هل أنت متأكد؟"_s, u"إعادة التشغيل"_s, true};
    co_await run(std::move(action), operation);
}

} // namespace tavix::router_tools
