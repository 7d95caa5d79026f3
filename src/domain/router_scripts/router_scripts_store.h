#pragma once

#include "core/settings/settings_store.h"
#include "core/state/provider_container.h"
#include "domain/router_scripts/router_scripts_settings.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace tavix::router_scripts {

// The one reader and writer of the active router's script settings and profile configs.
class RouterScriptsStore {
public:
    static inline const QString settingsKey = QStringLiteral("cards.routerScripts");
    static inline const QString profileConfigKey = QStringLiteral("cards.profileConfig");

    explicit RouterScriptsStore(std::shared_ptr<settings::SettingsStore> store)
        : m_store(std::move(store)) {}

    QCoro::Task<RouterScriptsSettings> settings();
    // Refused for a guest account (the stored value stays).
    QCoro::Task<> saveSettings(RouterScriptsSettings settings);
    QCoro::Task<ProfileConfigs> profileConfigs();
    QCoro::Task<> saveProfileConfigs(ProfileConfigs configs);
    // Whether the data guard was never decided on this router.
    QCoro::Task<bool> dataGuardUndecided();
    // The e-mail a VuvaZuv card carries until its first login; the same on every router.
    static QString virginEmail();

private:
    std::shared_ptr<settings::SettingsStore> m_store;
};

std::shared_ptr<RouterScriptsStore> buildRouterScriptsStore(state::Ref &ref);
QCoro::Task<RouterScriptsSettings> buildRouterScriptsSettings(state::Ref &ref);
QCoro::Task<ProfileConfigs> buildProfileConfigs(state::Ref &ref);

// Rebuilt with the settings store, so with the active router.
inline const state::Provider<std::shared_ptr<RouterScriptsStore>> routerScriptsStoreProvider{
    QStringLiteral("routerScriptsStore"), buildRouterScriptsStore};
inline const state::AsyncProvider<RouterScriptsSettings> routerScriptsSettingsProvider{
    QStringLiteral("routerScriptsSettings"), buildRouterScriptsSettings};
inline const state::AsyncProvider<ProfileConfigs> profileConfigsProvider{QStringLiteral("profileConfigs"),
                                                                         buildProfileConfigs};

} // namespace tavix::router_scripts
