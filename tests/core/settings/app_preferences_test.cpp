#include "core/routers/active_router.h"
#include "core/security/lock_exceptions.h"
#include "core/settings/app_preferences.h"
#include "support/container_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::settings;
using namespace Qt::StringLiterals;

namespace {

class PreferencesTest : public test::ContainerTest {
protected:
    std::shared_ptr<AppPreferences> prefs() { return read(appPreferencesProvider); }
    void store(const QString &key, const std::optional<QString> &value) {
        run(u"DELETE FROM settings WHERE key = ?"_s, db::sqlArgs(key));
        if (value) {
            run(u"INSERT INTO settings(key, value) VALUES(?, ?)"_s, db::sqlArgs(key, *value));
        }
    }
    std::optional<QString> stored(const QString &key) {
        const QStringList values = rows(u"SELECT value FROM settings WHERE key = ?"_s, db::sqlArgs(key));
        return values.isEmpty() ? std::nullopt : std::optional<QString>(values.front());
    }
};

const std::optional<QString> absent;
std::optional<QString> text(const char16_t *value) { return QString::fromUtf16(value); }

} // namespace

TEST_F(PreferencesTest, CountsFallBackToTheirDefaultsAndStoreNoNegatives) {
    struct Case {
        std::optional<QString> stored;
        int days, threshold;
    } cases[] = {
        {absent, 7, 20}, {text(u"abc"), 7, 20}, {text(u"-3"), 7, 20}, {text(u"0"), 0, 0},
        {text(u"12"), 12, 12}, {text(u"1.5"), 7, 20}, {text(u""), 7, 20},
    };
    for (const Case &c : cases) {
        store(u"cards.expiredDeleteDays"_s, c.stored);
        store(u"alerts.low_stock_threshold"_s, c.stored);
        EXPECT_EQ(test::waitFor(prefs()->expiredDeleteDays()), c.days) << c.stored.value_or(u"-"_s).toStdString();
        EXPECT_EQ(test::waitFor(prefs()->lowStockThreshold()), c.threshold) << c.stored.value_or(u"-"_s).toStdString();
    }
    test::waitFor(prefs()->setExpiredDeleteDays(-5));
    test::waitFor(prefs()->setLowStockThreshold(30));
    EXPECT_EQ(stored(u"cards.expiredDeleteDays"_s), text(u"0"));
    EXPECT_EQ(stored(u"alerts.low_stock_threshold"_s), text(u"30"));
    EXPECT_EQ(future(lowStockThresholdProvider), 30);
}

TEST_F(PreferencesTest, ThemeModeAndRouterSyncConsent) {
    struct Theme {
        std::optional<QString> stored;
        ThemeModePreference mode;
    } themes[] = {{text(u"light"), ThemeModePreference::light}, {text(u"dark"), ThemeModePreference::dark},
                  {text(u"Dark"), ThemeModePreference::system}, {text(u"system"), ThemeModePreference::system},
                  {absent, ThemeModePreference::system}};
    for (const Theme &t : themes) {
        store(u"device.theme_mode"_s, t.stored);
        EXPECT_EQ(test::waitFor(prefs()->themeMode()), t.mode) << t.stored.value_or(u"-"_s).toStdString();
    }
    test::waitFor(prefs()->setThemeMode(ThemeModePreference::dark));
    EXPECT_EQ(stored(u"device.theme_mode"_s), text(u"dark"));

    struct Consent {
        std::optional<QString> stored;
        std::optional<bool> consent;
    } consents[] = {{absent, std::nullopt}, {text(u" "), std::nullopt}, {text(u"0"), false},
                    {text(u"yes"), false},  {text(u" 1 "), true},       {text(u"1"), true}};
    for (const Consent &c : consents) {
        store(u"cloud.routerSync"_s, c.stored);
        EXPECT_EQ(test::waitFor(prefs()->cloudRouterSync()), c.consent) << c.stored.value_or(u"-"_s).toStdString();
    }
    test::waitFor(prefs()->setCloudRouterSync(false));
    EXPECT_EQ(stored(u"cloud.routerSync"_s), text(u"0"));
}

TEST_F(PreferencesTest, SwitchesDefaultToOnAndOnboardingToOff) {
    EXPECT_TRUE(future(autoBackupEnabledProvider));
    EXPECT_TRUE(future(routerHealthAutoFixProvider));
    EXPECT_TRUE(future(autoInstallRouterScriptsProvider));
    EXPECT_FALSE(future(onboardingDoneProvider));
    test::waitFor(prefs()->setAutoBackupEnabled(false));
    test::waitFor(prefs()->setRouterHealthAutoFix(false));
    test::waitFor(prefs()->setAutoInstallRouterScripts(false));
    test::waitFor(prefs()->setOnboardingDone());
    test::waitFor(prefs()->setDriveBackupEnabled(false));
    EXPECT_EQ(rows(u"SELECT key, value FROM settings ORDER BY key"_s),
              (QStringList{u"device.auto_backup|0"_s, u"device.drive_backup|0"_s, u"device.onboarding_done|1"_s,
                           u"router.healthAutoFix|0"_s, u"scripts.autoInstall|0"_s}));
    EXPECT_FALSE(test::waitFor(prefs()->autoBackupEnabled()));
    EXPECT_TRUE(test::waitFor(prefs()->onboardingDone()));
}

TEST_F(PreferencesTest, DefaultTimeModeBelongsToTheActiveRouter) {
    run(u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'R2', 1, 5, 5)"_s);
    test::waitFor(prefs()->setDefaultTimeMode(CardTimeMode::Continuous));
    EXPECT_EQ(future(defaultTimeModeProvider), CardTimeMode::Continuous);
    run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r2')"_s);
    container->setState(routers::activeRouterRevisionProvider, 1);
    EXPECT_EQ(future(defaultTimeModeProvider), CardTimeMode::Usage);
    run(u"INSERT INTO router_settings(router_id, key, value) VALUES('r2', 'cards.defaultTimeMode', 'bogus')"_s);
    EXPECT_EQ(test::waitFor(prefs()->defaultTimeMode()), CardTimeMode::Usage);
    EXPECT_EQ(rows(u"SELECT router_id, value FROM router_settings"_s),
              (QStringList{u"r1|continuous"_s, u"r2|bogus"_s}));
}

TEST_F(PreferencesTest, GuestsMayOnlySetTheThemeAndFinishOnboarding) {
    account->signInAsGuest();
    test::waitFor(prefs()->setThemeMode(ThemeModePreference::light));
    test::waitFor(prefs()->setOnboardingDone());
    store(u"cards.expiredDeleteDays"_s, text(u"9"));
    EXPECT_THROW(test::waitFor(prefs()->setExpiredDeleteDays(3)), security::GuestModeException);
    EXPECT_THROW(test::waitFor(prefs()->setDefaultTimeMode(CardTimeMode::Profile)), security::GuestModeException);
    EXPECT_THROW(test::waitFor(prefs()->setAutoBackupEnabled(false)), security::GuestModeException);
    EXPECT_EQ(stored(u"cards.expiredDeleteDays"_s), text(u"9"));
    EXPECT_EQ(stored(u"device.theme_mode"_s), text(u"light"));
    EXPECT_TRUE(rows(u"SELECT * FROM router_settings"_s).isEmpty());
}
