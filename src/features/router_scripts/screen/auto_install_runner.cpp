#include "features/router_scripts/screen/auto_install_runner.h"

#include "core/settings/app_preferences.h"
#include "core/utils/app_exception.h"
#include "features/router_scripts/router_scripts_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavix::router_scripts {

runners::RunnerSchedule AutoInstallRunner::defaultSchedule() {
    return {u"AutoInstallRunner"_s, runners::RunnerSchedule::Kind::afterConnect, delay, std::chrono::milliseconds(0)};
}

AutoInstallRunner::AutoInstallRunner(state::ProviderContainer &container, QObject *parent)
    : BackgroundRunner(defaultSchedule(), autoInstallTurn, container, parent) {}

QCoro::Task<bool> autoInstallTurn(runners::RunnerTurn turn) {
    state::ProviderContainer *container = turn.container();
    if (!container) {
        co_return false;
    }
    const std::shared_ptr<mikrotik::MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    if (client->isDemo()) {
        co_return false;
    }
    // The router is not marked while the preference is off: switching it on installs it at the
    // next poll.
    const std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
    const bool wanted = co_await preferences->autoInstallRouterScripts();
    if (turn.stopped() || !wanted) {
        co_return false;
    }
    try {
        co_await client->ensureNtp();
    } catch (...) {
        qWarning().noquote() << u"auto install runner (clock/ntp): "_s + describeException(std::current_exception());
    }
    if (turn.stopped()) {
        co_return false;
    }
    const std::shared_ptr<RouterScriptsService> service = turn.container()->read(routerScriptsServiceProvider);
    co_await service->installAllItems();
    if (turn.stopped()) {
        co_return false;
    }
    co_await service->installReadyProfiles();
    co_return true;
}

} // namespace tavix::router_scripts
