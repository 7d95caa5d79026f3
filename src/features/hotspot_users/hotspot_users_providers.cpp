#include "features/hotspot_users/hotspot_users_providers.h"

#include "core/audit/audit_log.h"
#include "core/cloud/app_config.h"
#include "core/db/app_database.h"
#include "core/ids/id_generator.h"
#include "core/security/guest_guard.h"
#include "core/settings/app_preferences.h"
#include "core/settings/settings_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "domain/cards/cards_providers.h"
#include "domain/router_status/system_monitor.h"
#include "features/financials/financials_providers.h"
#include "features/hotspot_users/hotspot_users_service.h"
#include "features/notifications/notification_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"

#include <QPointer>

namespace tavix::hotspot {

std::shared_ptr<HotspotUsersService> buildHotspotUsersService(state::Ref &ref) {
    state::ProviderContainer &container = ref.container();
    HotspotUsersService::Collaborators with;
    with.guard = ref.watch(security::guestGuardProvider);
    with.client = ref.watch(mikrotik::mikrotikClientProvider);
    with.cards = ref.watch(cards::cardsRepositoryProvider);
    with.database = ref.watch(db::dbProvider);
    with.ids = ref.watch(ids::idGeneratorProvider);
    with.audit = ref.watch(audit::auditLogProvider);
    with.clock = ref.watch(appClockProvider);
    with.money = ref.watch(financials::financialsServiceProvider);
    with.notifications = ref.watch(notifications::notificationServiceProvider);
    with.format = [] { return batch::readRouterUserFormat(); };
    // The service can outlive the container (a sync still running while the application or a
    // test ends), so these read through a guarded pointer.
    const QPointer<state::ProviderContainer> guarded(&container);
    with.expiredDeleteDays = [guarded]() -> QCoro::Task<int> {
        if (!guarded) {
            throw StateError(QStringLiteral("التطبيق يُغلق"));
        }
        const std::shared_ptr<settings::AppPreferences> preferences = guarded->read(settings::appPreferencesProvider);
        const int days = co_await preferences->expiredDeleteDays();
        co_return days;
    };
    with.cardSharingDetection = [guarded] {
        if (!guarded) {
            return false;
        }
        const cloud::AppConfig &config = guarded->read(cloud::appConfigProvider);
        return config.loaded && config.feature(QStringLiteral("fraud_detection"));
    };
    return std::make_shared<HotspotUsersService>(std::move(with));
}

QCoro::Task<HotspotUsersSnapshot> buildHotspotUsers(state::Ref &ref) {
    ref.watch(cards::vaultVersionProvider);
    const std::shared_ptr<mikrotik::MikroTikClient> client = ref.watch(mikrotik::mikrotikClientProvider);
    const std::shared_ptr<HotspotUsersService> service = ref.watch(hotspotUsersServiceProvider);
    if (mikrotik::isClientLoading(client)) {
        throw mikrotik::MikroTikException(mikrotik::PendingConfigClient::loadingText);
    }
    const HotspotUsersSnapshot snapshot = co_await service->load(true);
    co_return snapshot;
}

QCoro::Task<QString> buildImportCardPrefix(state::Ref &ref) {
    const std::shared_ptr<settings::SettingsStore> store = ref.watch(settings::settingsStoreProvider);
    try {
        const settings::NetworkIdentity identity = co_await settings::NetworkIdentity::read(store);
        co_return identity.cardPrefix;
    } catch (...) {
        co_return settings::NetworkIdentity().cardPrefix;
    }
}

namespace {
QCoro::Task<router_status::VaultSyncCounts> syncOf(std::shared_ptr<HotspotUsersService> service) {
    const HotspotSyncReport report = co_await service->syncWithVault();
    co_return router_status::VaultSyncCounts{report.active, report.used, report.expired, report.routerDeleted};
}
} // namespace

void installVaultSync(state::ProviderContainer &container) {
    container.overrideWithValue(router_status::vaultSyncJobProvider,
                                router_status::VaultSyncJob([](state::ProviderContainer &current) {
                                    return syncOf(current.read(hotspotUsersServiceProvider));
                                }));
}

} // namespace tavix::hotspot
