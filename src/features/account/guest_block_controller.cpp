/*
 * Shows the account upgrade sheet through the GuestBlockController placed last, whenever the guest
 * guard reports a refused action or the container's guest upgrade prompt callback runs. Each
 * instance adds itself to a process-wide SheetState when attached and removes itself when
 * destroyed. That shared state also holds the open flag and the last closing time, which decide
 * whether a request is dropped. A request goes from onBlocked or the prompt callback to openSheet,
 * then to the static open coroutine, then to present on the newest listener. present emits
 * showSheet and waits until the view calls sheetClosed or the listener is destroyed.
 */
#include "features/account/guest_block_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "core/utils/shared_task.h"
#include "core/utils/tasks.h"

#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavix::account {

namespace {

// open() compares this with QDateTime::msecsTo on the injected clock, so a test clock controls the
// quiet period.
constexpr qint64 quietMs = 1200;

// Shared by every caller of open() for the whole run.
struct SheetState {
    // True only while open() awaits one present(); this is what turns a concurrent second request
    // into a no-op.
    bool sheetOpen = false;
    // Empty until the first sheet closes, so the first request is never held back by the quiet
    // period.
    std::optional<QDateTime> lastClosedAt;
    // The placed listeners, the latest last; the latest shows the sheet.
    std::vector<GuestBlockController *> listeners;
};

SheetState &sheetState() {
    // A function-local static, created on first use and shared by every controller and by the
    // static open(), whichever container each one was attached to.
    static SheetState state;
    return state;
}

} // namespace

GuestBlockController::GuestBlockController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

GuestBlockController::GuestBlockController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

GuestBlockController::~GuestBlockController() {
    // Unregisters before anything else, so later requests go to the previously placed listener, if
    // there is one.
    std::vector<GuestBlockController *> &listeners = sheetState().listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
    if (m_shown) {
        // A sheet that goes with its listener counts as closed.
        std::exchange(m_shown, nullptr)->complete();
    }
    if (m_container) {
        // Leaves a no-op callback in the container, so the prompt provider no longer routes to
        // this listener.
        m_container->setState(cloud::guestUpgradePromptProvider, std::function<void()>([] {}));
    }
}

void GuestBlockController::attach(state::ProviderContainer *container) {
    m_container = container;
    // Without a container the system clock is used, so the quiet period then follows real time.
    m_clock = container ? container->read(appClockProvider) : AppClock::system();
    // Appended last, so the most recently attached listener is the one open() presents through.
    sheetState().listeners.push_back(this);
    // The refused action's text is ignored; every refusal leads to the same sheet.
    m_subscription = security::BlockedActions::listen([this](const QString &) { onBlocked(); });
    if (container) {
        // The callback is stored in the container and can outlive this object, so it holds a
        // QPointer and does nothing once the listener is gone.
        QPointer<GuestBlockController> self(this);
        container->setState(cloud::guestUpgradePromptProvider, std::function<void()>([self] {
                                if (self) {
                                    self->openSheet();
                                }
                            }));
    }
}

void GuestBlockController::setView(QQuickItem *view) {
    if (m_view != view) {
        m_view = view;
        Q_EMIT viewChanged();
    }
}

void GuestBlockController::onBlocked() {
    // After the next frame, so that the refusing screen has settled first.
    QQuickWindow *window = m_view ? m_view->window() : nullptr;
    if (!window) {
        // With no view or window, the sheet is deferred to the next event-loop turn instead of
        // waiting for a frame.
        QTimer::singleShot(0, this, &GuestBlockController::openSheet);
        return;
    }
    // The connection handle is shared with the lambda so that the lambda can disconnect itself
    // after the first swapped frame, making this a one-shot wait.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, connection] {
            QObject::disconnect(*connection);
            openSheet();
        },
        Qt::QueuedConnection);
    // Requests a frame, so frameSwapped fires even when nothing else is redrawing.
    window->update();
}

void GuestBlockController::openSheet() {
    spawn(open(m_clock), u"guest upgrade sheet"_s);
}

QCoro::Task<> GuestBlockController::open(std::shared_ptr<AppClock> clock) {
    SheetState &state = sheetState();
    if (state.sheetOpen) {
        co_return;
    }
    // Example: closing at 10:00:00.000 and a new request at 10:00:01.000 gives 1000 ms, which is
    // under 1200, so nothing opens; a request at 10:00:01.300 opens.
    if (state.lastClosedAt && state.lastClosedAt->msecsTo(clock->now()) < quietMs) {
        co_return;
    }
    // Set before the await, so requests arriving while the sheet is up return at once.
    state.sheetOpen = true;
    // The exception is held rather than rethrown inside catch, so the flag is cleared and the
    // closing time is noted on both success and failure.
    std::exception_ptr failure;
    try {
        if (state.listeners.empty()) {
            throw StateError(u"no guest listener is placed to show the account sheet"_s);
        }
        // Only the newest listener presents; older ones stay registered and take over when it is
        // destroyed.
        co_await state.listeners.back()->present();
    } catch (...) {
        failure = std::current_exception();
    }
    state.sheetOpen = false;
    state.lastClosedAt = clock->now();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> GuestBlockController::present() {
    // The completion outlives this listener: its destructor completes it.
    auto shown = std::make_shared<detail::CompletionSignal>();
    // Stored before the emit, so a view that closes inside its showSheet handler finds the signal
    // in sheetClosed.
    m_shown = shown;
    Q_EMIT showSheet();
    // If sheetClosed or the destructor already cleared m_shown during the emit, completion has
    // already fired and awaiting it would never resume, so the wait is skipped.
    if (m_shown == shown) {
        co_await qCoro(shown.get(), &detail::CompletionSignal::completed);
    }
}

void GuestBlockController::sheetClosed() {
    // Only the first call after showSheet completes the wait; repeated or unsolicited calls do
    // nothing.
    if (m_shown) {
        std::exchange(m_shown, nullptr)->complete();
    }
}

bool GuestBlockController::sheetOpen() {
    return sheetState().sheetOpen;
}
std::optional<QDateTime> GuestBlockController::lastClosedAt() {
    return sheetState().lastClosedAt;
}
void GuestBlockController::resetForTests() {
    // The listener list is left untouched; listeners leave it only through their destructors.
    SheetState &state = sheetState();
    state.sheetOpen = false;
    state.lastClosedAt.reset();
}

} // namespace tavix::account
