#include "core/settings/app_preferences.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::settings {

namespace {
const QString themeKey = u"device.theme_mode"_s;
const QString deleteDaysKey = u"cards.expiredDeleteDays"_s;
const QString lowStockKey = u"alerts.low_stock_threshold"_s;
const QString timeModeKey = u"cards.defaultTimeMode"_s;
const QString routerSyncKey = u"cloud.routerSync"_s;
const QString autoBackupKey = u"device.auto_backup"_s;
const QString healthAutoFixKey = u"router.healthAutoFix"_s;
const QString autoInstallKey = u"scripts.autoInstall"_s;
const QString onboardingKey = u"device.onboarding_done"_s;
const QString driveBackupKey = u"device.drive_backup"_s;

// A whole number of 0 or more, else the default.
QCoro::Task<int> countOr(std::shared_ptr<SettingsStore> store, QString key, int fallback) {
    const std::optional<QString> stored = co_await store->get(key);
    bool ok = false;
    const int value = stored ? stored->toInt(&ok) : 0;
    co_return ok &&value >= 0 ? value : fallback;
}

QCoro::Task<> setCount(std::shared_ptr<SettingsStore> store, QString key, int value) {
    return store->set(std::move(key), QString::number(std::max(value, 0)));
}
} // namespace

ThemeModePreference AppPreferences::themeModeFromStored(const std::optional<QString> &stored) {
    if (stored == u"light"_s) {
        return ThemeModePreference::light;
    }
    if (stored == u"dark"_s) {
        return ThemeModePreference::dark;
    }
    return ThemeModePreference::system;
}

QString AppPreferences::themeModeToStored(ThemeModePreference mode) {
    switch (mode) {
    case ThemeModePreference::light:
        return u"light"_s;
    case ThemeModePreference::dark:
        return u"dark"_s;
    case ThemeModePreference::system:
        break;
    }
    return u"system"_s;
}

QCoro::Task<ThemeModePreference> AppPreferences::themeMode() const {
    const std::optional<QString> stored = co_await m_store->get(themeKey);
    co_return themeModeFromStored(stored);
}

QCoro::Task<> AppPreferences::setThemeMode(ThemeModePreference mode) const {
    return m_store->set(themeKey, themeModeToStored(mode));
}

QCoro::Task<int> AppPreferences::expiredDeleteDays() const {
    return countOr(m_store, deleteDaysKey, 7);
}
QCoro::Task<> AppPreferences::setExpiredDeleteDays(int days) const {
    return setCount(m_store, deleteDaysKey, days);
}
QCoro::Task<int> AppPreferences::lowStockThreshold() const {
    return countOr(m_store, lowStockKey, 20);
}
QCoro::Task<> AppPreferences::setLowStockThreshold(int count) const {
    return setCount(m_store, lowStockKey, count);
}

QCoro::Task<CardTimeMode> AppPreferences::defaultTimeMode() const {
    const std::optional<QString> stored = co_await m_store->get(timeModeKey);
    co_return card_time_mode::fromName(stored.value_or(QString()));
}

QCoro::Task<> AppPreferences::setDefaultTimeMode(CardTimeMode mode) const {
    return m_store->set(timeModeKey, card_time_mode::name(mode));
}

QCoro::Task<std::optional<bool>> AppPreferences::cloudRouterSync() const {
    const std::optional<QString> stored = co_await m_store->get(routerSyncKey);
    const QString text = stored.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        co_return std::nullopt;
    }
    co_return text == u"1";
}

QCoro::Task<> AppPreferences::setCloudRouterSync(bool consent) const {
    return m_store->setBool(routerSyncKey, consent);
}
QCoro::Task<bool> AppPreferences::autoBackupEnabled() const {
    return m_store->getBool(autoBackupKey, true);
}
QCoro::Task<> AppPreferences::setAutoBackupEnabled(bool on) const {
    return m_store->setBool(autoBackupKey, on);
}
QCoro::Task<bool> AppPreferences::routerHealthAutoFix() const {
    return m_store->getBool(healthAutoFixKey, true);
}
QCoro::Task<> AppPreferences::setRouterHealthAutoFix(bool on) const {
    return m_store->setBool(healthAutoFixKey, on);
}
QCoro::Task<bool> AppPreferences::autoInstallRouterScripts() const {
    return m_store->getBool(autoInstallKey, true);
}
QCoro::Task<> AppPreferences::setAutoInstallRouterScripts(bool on) const {
    return m_store->setBool(autoInstallKey, on);
}
QCoro::Task<bool> AppPreferences::onboardingDone() const {
    return m_store->getBool(onboardingKey, false);
}
QCoro::Task<> AppPreferences::setOnboardingDone() const {
    return m_store->setBool(onboardingKey, true);
}
QCoro::Task<> AppPreferences::setDriveBackupEnabled(bool on) const {
    return m_store->setBool(driveBackupKey, on);
}

std::shared_ptr<AppPreferences> buildAppPreferences(state::Ref &ref) {
    return std::make_shared<AppPreferences>(ref.watch(settingsStoreProvider));
}

} // namespace tavix::settings
