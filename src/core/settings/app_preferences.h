#pragma once

#include "core/settings/card_time_mode.h"
#include "core/settings/settings_store.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace tavix::settings {

// The brightness the user chose; stored as "light", "dark" or "system".
enum class ThemeModePreference { light, dark, system };

// Typed preferences over the active router's settings store (its guest rule included). All are
// global except the default card time mode, which belongs to the active router.
class AppPreferences {
public:
    explicit AppPreferences(std::shared_ptr<SettingsStore> store)
        : m_store(std::move(store)) {}

    QCoro::Task<ThemeModePreference> themeMode() const;
    QCoro::Task<> setThemeMode(ThemeModePreference mode) const;
    // Days after which expired cards are deleted: 7 unless a whole number of 0 or more is stored.
    QCoro::Task<int> expiredDeleteDays() const;
    QCoro::Task<> setExpiredDeleteDays(int days) const;
    // The stock level below which a profile counts as low (0 switches the warning off): 20 unless
    // a whole number of 0 or more is stored.
    QCoro::Task<int> lowStockThreshold() const;
    QCoro::Task<> setLowStockThreshold(int count) const;
    QCoro::Task<CardTimeMode> defaultTimeMode() const;
    QCoro::Task<> setDefaultTimeMode(CardTimeMode mode) const;
    // Consent to copying router connections to the cloud; none when the user was never asked.
    QCoro::Task<std::optional<bool>> cloudRouterSync() const;
    QCoro::Task<> setCloudRouterSync(bool consent) const;
    QCoro::Task<bool> autoBackupEnabled() const;
    QCoro::Task<> setAutoBackupEnabled(bool on) const;
    QCoro::Task<bool> routerHealthAutoFix() const;
    QCoro::Task<> setRouterHealthAutoFix(bool on) const;
    QCoro::Task<bool> autoInstallRouterScripts() const;
    QCoro::Task<> setAutoInstallRouterScripts(bool on) const;
    QCoro::Task<bool> onboardingDone() const;
    QCoro::Task<> setOnboardingDone() const;
    // Written only: the automatic local backup switches it off on sign-out.
    QCoro::Task<> setDriveBackupEnabled(bool on) const;

    static ThemeModePreference themeModeFromStored(const std::optional<QString> &stored);
    static QString themeModeToStored(ThemeModePreference mode);

private:
    std::shared_ptr<SettingsStore> m_store;
};

std::shared_ptr<AppPreferences> buildAppPreferences(state::Ref &ref);

// Rebuilt with the settings store, so with the active router. A setter does not refresh the
// providers below: the caller that changes a preference invalidates the matching one.
inline const state::Provider<std::shared_ptr<AppPreferences>> appPreferencesProvider{
    QStringLiteral("appPreferences"), buildAppPreferences};

// One provider per preference that screens watch, each yielding its getter.
template <typename T> using PreferenceGetter = QCoro::Task<T> (AppPreferences::*)() const;

template <typename T, PreferenceGetter<T> getter> QCoro::Task<T> readPreference(state::Ref &ref) {
    return (ref.watch(appPreferencesProvider).get()->*getter)();
}

inline const state::AsyncProvider<int> expiredDeleteDaysProvider{
    QStringLiteral("expiredDeleteDays"), readPreference<int, &AppPreferences::expiredDeleteDays>};
inline const state::AsyncProvider<int> lowStockThresholdProvider{
    QStringLiteral("lowStockThreshold"), readPreference<int, &AppPreferences::lowStockThreshold>};
inline const state::AsyncProvider<CardTimeMode> defaultTimeModeProvider{
    QStringLiteral("defaultTimeMode"), readPreference<CardTimeMode, &AppPreferences::defaultTimeMode>};
inline const state::AsyncProvider<std::optional<bool>> cloudRouterSyncConsentProvider{
    QStringLiteral("cloudRouterSyncConsent"),
    readPreference<std::optional<bool>, &AppPreferences::cloudRouterSync>};
inline const state::AsyncProvider<bool> autoBackupEnabledProvider{
    QStringLiteral("autoBackupEnabled"), readPreference<bool, &AppPreferences::autoBackupEnabled>};
inline const state::AsyncProvider<bool> routerHealthAutoFixProvider{
    QStringLiteral("routerHealthAutoFix"), readPreference<bool, &AppPreferences::routerHealthAutoFix>};
inline const state::AsyncProvider<bool> autoInstallRouterScriptsProvider{
    QStringLiteral("autoInstallRouterScripts"),
    readPreference<bool, &AppPreferences::autoInstallRouterScripts>};
inline const state::AsyncProvider<bool> onboardingDoneProvider{
    QStringLiteral("onboardingDone"), readPreference<bool, &AppPreferences::onboardingDone>};

} // namespace tavix::settings
