/*
 * Tests the theme mode store on the app database through the container fixture: no store exists
 * until the database opens, a stored 'device.theme_mode' row is then loaded into the controller,
 * and set() writes the lower-case mode name to the settings table, also after a guest sign-in.
 */
#include "ui/theme/theme_mode.h"
#include "core/db/app_database.h"
#include "support/container_fixture.h"

#include <QCoroSignal>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::theme;
using namespace Qt::StringLiterals;

namespace {

class StoredThemeMode : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // After holdAppDatabase the store provider reads null until openAppDatabase is called, as
        // the first test checks.
        holdAppDatabase();
    }
    QStringList storedMode() { return rows(u"SELECT value FROM settings WHERE key = 'device.theme_mode'"_s); }
    std::shared_ptr<ThemeModeController> controller() { return read(themeModeProvider); }
};

} // namespace

TEST_F(StoredThemeMode, NoStoreUntilTheDatabaseIsOpenThenTheStoredModeLoads) {
    // The row exists before the store does, yet the controller reports System until the store
    // appears and its load finishes.
    run(u"INSERT INTO settings(key, value) VALUES('device.theme_mode', 'dark')"_s);
    EXPECT_EQ(read(themeModeStoreProvider), nullptr);
    EXPECT_EQ(controller()->mode(), ThemeMode::System);

    openAppDatabase();
    ASSERT_TRUE(test::waitUntil([&] { return read(themeModeStoreProvider) != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return !controller()->loading(); }));
    EXPECT_EQ(controller()->mode(), ThemeMode::Dark);
}

TEST_F(StoredThemeMode, AChoiceIsSavedUnderItsKeyAlsoForAGuest) {
    openAppDatabase();
    ASSERT_TRUE(test::waitUntil([&] { return read(themeModeStoreProvider) != nullptr; }));
    test::waitFor(controller()->set(ThemeMode::Light));
    EXPECT_EQ(storedMode(), QStringList{u"light"_s});

    // After signing in as a guest the same key is overwritten, leaving one row.
    account->signInAsGuest();
    test::waitFor(controller()->set(ThemeMode::Dark));
    EXPECT_EQ(storedMode(), QStringList{u"dark"_s});
}
