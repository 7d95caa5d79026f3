/*
 * Keeps one radar snapshot fresh for as long as the controller lives. start subscribes to the
 * client and vault providers, so a change in either calls build. build takes a new generation
 * number, drops any pending timer, marks loading and spawns run. run awaits fetchRadar and applies
 * its outcome only if the controller still exists, is not disposed and still holds the same
 * generation. It then arms a single-shot timer that calls build again. The generation counter lets
 * newer builds and dispose silence older runs and timers, and settled waits on changed until
 * loading ends.
 */
#include "features/router_tools/radar_controller.h"

#include "core/utils/app_clock.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

RadarController::RadarController(state::ProviderContainer &container)
    : m_container(&container) {}

RadarController::~RadarController() {
    dispose();
}

void RadarController::start() {
    // Repeated starts, or a start after dispose, add no second pair of subscriptions and no second
    // build.
    if (m_started || m_disposed || !m_container) {
        return;
    }
    m_started = true;
    m_subscriptions.push_back(m_container->listen(mikrotik::mikrotikClientProvider, [this] { build(); }));
    m_subscriptions.push_back(m_container->listen(cards::cardsRepositoryProvider, [this] { build(); }));
    build();
}

void RadarController::invalidate() {
    if (m_started) {
        build();
    }
}

void RadarController::dispose() {
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    // Bumping the generation makes any run still awaiting its fetch return without touching state.
    ++m_generation;
    m_subscriptions.clear();
    dropTimer();
    Q_EMIT changed();
}

bool RadarController::timerPending() const {
    return m_timer && m_timer->isActive();
}

void RadarController::dropTimer() {
    if (m_timer) {
        // Possibly the one whose timeout runs now.
        m_timer->stop();
        // Releasing into deleteLater defers destruction, so the timer object outlives a timeout
        // handler that may still be on the stack.
        m_timer.release()->deleteLater();
    }
}

void RadarController::build() {
    if (m_disposed || !m_container) {
        return;
    }
    // A run spawned by an earlier build sees this newer number when it resumes and drops its
    // result.
    const quint64 generation = ++m_generation;
    dropTimer();
    m_loading = true;
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    std::shared_ptr<cards::CardsRepository> repository = m_container->read(cards::cardsRepositoryProvider);
    std::shared_ptr<AppClock> clock = m_container->read(appClockProvider);
    Q_EMIT changed();
    if (mikrotik::isClientLoading(client)) {
        // The loaded settings bring a new client, and with it the next build.
        return;
    }
    spawn(run(generation, std::move(client), std::move(repository), std::move(clock)), u"radar refresh"_s);
}

QCoro::Task<> RadarController::run(quint64 generation, std::shared_ptr<mikrotik::MikroTikClient> client,
                                   std::shared_ptr<cards::CardsRepository> repository,
                                   std::shared_ptr<AppClock> clock) {
    // Held weakly because the coroutine may resume after the controller is destroyed;
    // weak_from_this works because the screen controller creates this object with make_shared.
    const std::weak_ptr<RadarController> weak = weak_from_this();
    std::optional<RadarData> data;
    std::exception_ptr failure;
    try {
        data = co_await fetchRadar(client, repository, clock);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::shared_ptr<RadarController> self = weak.lock();
    if (!self || self->m_disposed || generation != self->m_generation) {
        co_return;
    }
    // A failed fetch leaves the previous data in place while error is set, so stale data and a
    // failure can show together.
    if (data) {
        self->m_data = std::move(data);
    }
    self->m_error = failure;
    self->m_loading = false;
    // The timer is armed after failures too, so reads keep being retried every refreshDelay.
    self->arm(generation);
    Q_EMIT self->changed();
}

void RadarController::arm(quint64 generation) {
    if (m_disposed || generation != m_generation || !m_container) {
        return;
    }
    m_timer = m_container->read(appClockProvider)->createTimer();
    m_timer->setSingleShot(true);
    // The generation check means a timeout from a superseded timer starts no build.
    connect(m_timer.get(), &ClockTimer::timeout, this, [this, generation] {
        if (generation == m_generation) {
            build();
        }
    });
    m_timer->start(refreshDelay);
}

QCoro::Task<> RadarController::settled() {
    const std::shared_ptr<RadarController> self = shared_from_this();
    // Loops because changed also fires when a build starts. It returns at once when nothing is
    // loading, and the strong reference keeps the controller alive through the wait.
    while (self->m_loading && !self->m_disposed) {
        co_await qCoro(self.get(), &RadarController::changed);
    }
}

} // namespace tavix::router_tools
