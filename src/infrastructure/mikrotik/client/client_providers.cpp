/*
 * Builds the router-related providers. The saved connection config is read from the settings store
 * and the router secrets. The application-wide client is picked from the guest state and that
 * config, then wrapped in a LockGuardedMikroTikClient. The hotspot-profile, validity-engine and
 * clock providers read through that client. unwrapClient, isClientLoading and connectionModeLabel
 * look one level through the lock wrapper with dynamic_cast to see which inner client is in use.
 * Transport and certificate pins learned by a real client are written back to settings by detached
 * tasks.
 */
#include "infrastructure/mikrotik/client/client_providers.h"

#include "core/cloud/account.h"
#include "core/security/emergency_lock.h"
#include "core/security/router_secrets.h"
#include "core/settings/settings_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/auto_mikrotik_client.h"
#include "infrastructure/mikrotik/client/lock_guarded_client.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"
#include "infrastructure/mikrotik/demo/fake_mikrotik_client.h"
#include "infrastructure/mikrotik/rest/router_os_rest_client.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

// Reads each setting in turn. Missing keys fall back to an empty host, user "admin", TLS off and
// empty fingerprints. Mode, port and detected mode are fetched as raw optionals and parsed here.
// The detected mode is decoded with the host, matching savingHooks, which encodes it together with
// the host.
QCoro::Task<RouterConnectionConfig> readConfig(std::shared_ptr<settings::SettingsStore> store,
                                               std::shared_ptr<security::RouterSecrets> secrets) {
    RouterConnectionConfig config;
    config.host = co_await store->getOr(u"router.host"_s, QString());
    config.user = co_await store->getOr(u"router.user"_s, u"admin"_s);
    // The password comes from the secrets store, not from the settings store.
    config.password = co_await secrets->readPassword();
    config.tls = co_await store->getBool(u"router.tls"_s, false);
    config.certSha256 = co_await store->getOr(u"router.certSha256"_s, QString());
    config.apiCertSha256 = co_await store->getOr(u"router.apiCertSha256"_s, QString());
    const std::optional<QString> mode = co_await store->get(u"router.connectionMode"_s);
    config.connectionMode = RouterConnectionModes::parse(mode);
    const std::optional<QString> port = co_await store->get(u"router.apiPort"_s);
    config.apiPort = parsePort(port);
    const std::optional<QString> detected = co_await store->get(u"router.detectedMode"_s);
    config.detectedMode = DetectedModeValue::decode(detected, config.host);
    co_return config;
}

// Any failure of the write is caught and only logged with its key. The spawned task therefore
// always completes normally, and a lost save never reaches the hook's caller.
QCoro::Task<> saveSetting(std::shared_ptr<settings::SettingsStore> store, QString key, QString value) {
    std::exception_ptr failure;
    try {
        co_await store->set(key, value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qWarning().noquote() << u"router setting save failed ("_s + key + u"): "_s + errorText(failure);
    }
}

// What the client learns goes into the settings of the router it was built for.
RouterClientHooks savingHooks(const std::shared_ptr<settings::SettingsStore> &store, const QString &host) {
    // Each write is spawned detached, so the hooks return at once without waiting for the store.
    // The lambda holds the store pointer, keeping it alive as long as any hook exists.
    auto save = [store](const QString &key, const QString &value) {
        spawn(saveSetting(store, key, value), u"router setting save"_s);
    };
    RouterClientHooks hooks;
    // The host is captured when the client is built, so the mode is always saved against that
    // router's host, even if the host setting changes later.
    hooks.onModeDetected = [save, host](RouterConnectionMode mode) {
        save(u"router.detectedMode"_s, DetectedModeValue::encode(mode, host));
    };
    hooks.onApiCertPinned = [save](const QString &fingerprint) { save(u"router.apiCertSha256"_s, fingerprint); };
    hooks.onRestCertPinned = [save](const QString &fingerprint) { save(u"router.certSha256"_s, fingerprint); };
    return hooks;
}

// Never completes on its own; ends (with an error nobody sees) once the provider value is gone.
template <typename T> QCoro::Task<T> stayLoading(state::Ref &ref) {
    // The promise is finished only from onDispose, so its future resolves exactly when the
    // provider value is released.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    ref.onDispose([promise] { promise->finish(); });
    // The lambda has no captures and takes the future as a parameter, so the coroutine frame keeps
    // its own copy and does not refer to the temporary lambda after this returns.
    return [](QFuture<void> released) -> QCoro::Task<T> {
        co_await released;
        // Throwing ends the task without inventing a value of T for a provider that is already
        // gone.
        throw StateError(u"superseded"_s);
    }(promise->future());
}

QCoro::Task<QList<HotspotProfileInfo>> profileInfosOf(std::shared_ptr<MikroTikClient> client) {
    co_return co_await client->getHotspotProfileInfos();
}

QCoro::Task<QStringList> namesOf(QCoro::Task<QList<HotspotProfileInfo>> infos) {
    const QList<HotspotProfileInfo> profiles = co_await std::move(infos);
    QStringList names;
    for (const HotspotProfileInfo &profile : profiles) {
        names << profile.name;
    }
    co_return names;
}

template <typename T>
QCoro::Task<std::optional<T>> whenConfigured(QCoro::Task<RouterConnectionConfig> config,
                                             std::shared_ptr<MikroTikClient> client,
                                             QCoro::Task<T> (MikroTikClient::*read)()) {
    // The config is awaited first. An unconfigured router yields nullopt without any router call.
    // Otherwise the member pointer is invoked on the client, and its exceptions pass through.
    const RouterConnectionConfig current = co_await std::move(config);
    if (!current.isConfigured()) {
        co_return std::nullopt;
    }
    T value = co_await ((*client).*read)();
    co_return value;
}

template <typename T> QCoro::Task<std::optional<T>> none() {
    co_return std::nullopt;
}

// The rules of the validity-engine and clock providers: none for guests and routers without a
// host, else the application-wide client's answer.
template <typename T>
QCoro::Task<std::optional<T>> readFromRouter(state::Ref &ref, QCoro::Task<T> (MikroTikClient::*read)()) {
    // The guest check comes first, so guests never watch the config or the client.
    if (ref.watch(cloud::isGuestProvider)) {
        return none<T>();
    }
    // The config is watched so that a change rebuilds this provider. Its value is taken from the
    // container's future, which waits while the config is still loading.
    ref.watch(routerConfigProvider);
    std::shared_ptr<MikroTikClient> client = ref.watch(mikrotikClientProvider);
    return whenConfigured<T>(ref.container().future(routerConfigProvider), std::move(client), read);
}

} // namespace

QCoro::Task<RouterConnectionConfig> buildRouterConfig(state::Ref &ref) {
    return readConfig(ref.watch(settings::settingsStoreProvider), ref.watch(security::routerSecretsProvider));
}

std::shared_ptr<MikroTikClient> buildMikroTikClient(state::Ref &ref) {
    const std::shared_ptr<security::EmergencyLock> lock = ref.watch(security::emergencyLockProvider);
    const std::shared_ptr<AppClock> clock = ref.watch(appClockProvider);
    std::shared_ptr<MikroTikClient> inner;
    if (ref.watch(cloud::isGuestProvider)) {
        inner = std::make_shared<demo::FakeMikroTikClient>(clock);
    } else {
        const state::AsyncValue<RouterConnectionConfig> &config = ref.watch(routerConfigProvider);
        // A failed config gives a pending client carrying that error. A null error pointer is
        // replaced by a generic AppException, so the pending client always has an error to report.
        if (config.hasError()) {
            std::exception_ptr error = config.error();
            inner = std::make_shared<PendingConfigClient>(
                error ? error : std::make_exception_ptr(AppException(u"config"_s)));
        } else if (!config.hasData() || !config.value()) {
            inner = std::make_shared<PendingConfigClient>();
        } else if (!config.value()->isConfigured()) {
            inner = std::make_shared<demo::FakeMikroTikClient>(clock);
        } else {
            // The store is read here, not watched; only the host and the hooks depend on it.
            inner = createRouterClient(*config.value(),
                                       savingHooks(ref.read(settings::settingsStoreProvider), config.value()->host));
        }
    }
    // Only the inner client is closed on dispose. The wrapper's lock getter returns the lock
    // watched at build time.
    ref.onDispose([inner] { inner->close(); });
    return std::make_shared<LockGuardedMikroTikClient>(inner, [lock] { return lock; });
}

std::shared_ptr<MikroTikClient> unwrapClient(const std::shared_ptr<MikroTikClient> &client) {
    if (const auto *guarded = dynamic_cast<const LockGuardedMikroTikClient *>(client.get())) {
        return guarded->inner();
    }
    return client;
}

bool isClientLoading(const std::shared_ptr<MikroTikClient> &client) {
    // A pending client that holds an error is not loading, so dependants see its failure instead
    // of waiting.
    const auto *pending = dynamic_cast<const PendingConfigClient *>(unwrapClient(client).get());
    return pending && pending->isLoading();
}

std::optional<QString> connectionModeLabel(const std::shared_ptr<MikroTikClient> &client) {
    const std::shared_ptr<MikroTikClient> inner = unwrapClient(client);
    // Fake and pending clients, and an automatic client that has not settled on a mode yet, all
    // give nullopt.
    if (dynamic_cast<const api::RouterOsApiClient *>(inner.get())) {
        return RouterConnectionModes::label(RouterConnectionMode::api);
    }
    if (dynamic_cast<const rest::RouterOsRestClient *>(inner.get())) {
        return RouterConnectionModes::label(RouterConnectionMode::rest);
    }
    if (const auto *automatic = dynamic_cast<const AutoMikroTikClient *>(inner.get())) {
        if (const auto mode = automatic->currentMode()) {
            return RouterConnectionModes::label(*mode);
        }
    }
    return std::nullopt;
}

QCoro::Task<QList<HotspotProfileInfo>> buildHotspotProfileInfos(state::Ref &ref) {
    std::shared_ptr<MikroTikClient> client = ref.watch(mikrotikClientProvider);
    // While the settings load, the provider stays loading instead of asking the pending client for
    // profiles.
    if (isClientLoading(client)) {
        return stayLoading<QList<HotspotProfileInfo>>(ref);
    }
    return profileInfosOf(std::move(client));
}

QCoro::Task<QStringList> buildHotspotProfiles(state::Ref &ref) {
    // Watching rebuilds the names whenever the infos provider changes. The names keep the infos'
    // order, and an empty list gives an empty list.
    ref.watch(hotspotProfileInfosProvider);
    return namesOf(ref.container().future(hotspotProfileInfosProvider));
}

QCoro::Task<std::optional<ValidityEngineStatus>> buildValidityEngineStatus(state::Ref &ref) {
    return readFromRouter<ValidityEngineStatus>(ref, &MikroTikClient::getValidityEngineStatus);
}

QCoro::Task<std::optional<RouterClock>> buildRouterClock(state::Ref &ref) {
    return readFromRouter<RouterClock>(ref, &MikroTikClient::getSystemClock);
}

} // namespace tavix::mikrotik
