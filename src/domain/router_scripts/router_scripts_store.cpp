/*
 * Keeps the active router's script settings and profile configs in the settings store under two
 * keys, parsing on read and serialising on write. The provider builders hand out the store and the
 * parsed values built from it. Parsing never fails, so a missing or damaged value reads as
 * defaults.
 */
#include "domain/router_scripts/router_scripts_store.h"

#include "infrastructure/mikrotik/comment_markers.h"

using namespace Qt::StringLiterals;

namespace tavix::router_scripts {

QCoro::Task<RouterScriptsSettings> RouterScriptsStore::settings() {
    const std::optional<QString> stored = co_await m_store->get(settingsKey);
    co_return RouterScriptsSettings::parse(stored);
}

QCoro::Task<> RouterScriptsStore::saveSettings(RouterScriptsSettings settings) {
    co_await m_store->set(settingsKey, settings.toJsonString());
}

QCoro::Task<ProfileConfigs> RouterScriptsStore::profileConfigs() {
    const std::optional<QString> stored = co_await m_store->get(profileConfigKey);
    co_return ProfileConfigs::parse(stored);
}

QCoro::Task<> RouterScriptsStore::saveProfileConfigs(ProfileConfigs configs) {
    co_await m_store->set(profileConfigKey, configs.toJsonString());
}

QCoro::Task<bool> RouterScriptsStore::dataGuardUndecided() {
    const std::optional<QString> stored = co_await m_store->get(settingsKey);
    // No stored settings means the data guard was never decided.
    if (!stored || stored->trimmed().isEmpty()) {
        co_return true;
    }
    // The raw text is searched instead of parsed; since toJsonString always writes "dataGuard",
    // settings saved through saveSettings always count as decided.
    co_return !stored->contains(u"\"dataGuard\""_s);
}

QString RouterScriptsStore::virginEmail() {
    return mikrotik::VuvazuvMarkers::markerEmail;
}

std::shared_ptr<RouterScriptsStore> buildRouterScriptsStore(state::Ref &ref) {
    return std::make_shared<RouterScriptsStore>(ref.watch(settings::settingsStoreProvider));
}

QCoro::Task<RouterScriptsSettings> buildRouterScriptsSettings(state::Ref &ref) {
    const std::shared_ptr<RouterScriptsStore> store = ref.watch(routerScriptsStoreProvider);
    RouterScriptsSettings settings = co_await store->settings();
    co_return settings;
}

QCoro::Task<ProfileConfigs> buildProfileConfigs(state::Ref &ref) {
    const std::shared_ptr<RouterScriptsStore> store = ref.watch(routerScriptsStoreProvider);
    ProfileConfigs configs = co_await store->profileConfigs();
    co_return configs;
}

} // namespace tavix::router_scripts
