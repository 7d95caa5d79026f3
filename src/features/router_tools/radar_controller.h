#pragma once

#include "core/state/provider_container.h"
#include "features/router_tools/radar_data.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace tavix {
class ClockTimer;
}

namespace tavix::router_tools {

// The radar's self-refreshing read of the active router. It lives as long as the screen that
// made it: each build reads the router once, and only after it has finished is the next build
// armed, 6 s later, so reads never overlap and nothing polls once the controller is disposed. A
// new client or vault (another router, new settings, guest mode) starts a build at once; while
// the client still loads its settings the controller waits without a timer. A build that a
// newer one superseded drops its result and arms nothing. A failed build keeps the last data.
class RadarController : public QObject, public std::enable_shared_from_this<RadarController> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshDelay{6000};

    explicit RadarController(state::ProviderContainer &container);
    ~RadarController() override;

    // Starts the first build and follows the client and the vault.
    void start();
    // A new build at once; the pending timer goes.
    void invalidate();
    // Waits for the build under way (a failure shows in error()).
    QCoro::Task<> settled();
    void dispose();

    const std::optional<RadarData> &data() const { return m_data; }
    // The failure of the last finished build; none after a good one.
    std::exception_ptr error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool disposed() const { return m_disposed; }
    quint64 generation() const { return m_generation; }
    bool timerPending() const;

Q_SIGNALS:
    void changed();

private:
    void build();
    void dropTimer();
    void arm(quint64 generation);
    QCoro::Task<> run(quint64 generation, std::shared_ptr<mikrotik::MikroTikClient> client,
                      std::shared_ptr<cards::CardsRepository> repository, std::shared_ptr<AppClock> clock);

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::unique_ptr<ClockTimer> m_timer;
    std::optional<RadarData> m_data;
    std::exception_ptr m_error;
    bool m_loading = true;
    bool m_disposed = false;
    bool m_started = false;
    quint64 m_generation = 0;
};

} // namespace tavix::router_tools
