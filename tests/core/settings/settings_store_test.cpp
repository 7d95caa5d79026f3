#include "core/routers/active_router.h"
#include "core/security/lock_exceptions.h"
#include "core/settings/app_preferences.h"
#include "core/settings/settings_store.h"
#include "support/container_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::settings;
using namespace Qt::StringLiterals;

namespace {

class SettingsTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        run(u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'R2', 1, 2, 2)"_s);
    }
    void activate(const QString &routerId) {
        run(u"INSERT OR REPLACE INTO settings(key, value) VALUES('device.active_router', ?)"_s, db::sqlArgs(routerId));
        container->setState(routers::activeRouterRevisionProvider, read(routers::activeRouterRevisionProvider) + 1);
    }
    std::shared_ptr<SettingsStore> store() { return read(settingsStoreProvider); }
    std::shared_ptr<SettingsStore> storeOf(const QString &routerId) { return SettingsStore::forRouter(db(), routerId); }
};

std::optional<QString> text(const char16_t *value) { return QString::fromUtf16(value); }

} // namespace

TEST_F(SettingsTest, RouterKeysGoToTheActiveRoutersRowsOnly) {
    activate(u"r2"_s);
    EXPECT_EQ(test::waitFor(store()->routerId()), u"r2"_s);
    test::waitFor(store()->set(u"network.name"_s, u"North"_s));
    test::waitFor(store()->set(u"alerts.low_stock_threshold"_s, u"5"_s));
    EXPECT_EQ(rows(u"SELECT router_id, key, value FROM router_settings"_s), QStringList{u"r2|network.name|North"_s});
    EXPECT_EQ(rows(u"SELECT key, value FROM settings WHERE key <> 'device.active_router'"_s),
              QStringList{u"alerts.low_stock_threshold|5"_s});
    EXPECT_EQ(test::waitFor(storeOf(u"r1"_s)->get(u"network.name"_s)), std::nullopt);
    EXPECT_EQ(test::waitFor(storeOf(u"r2"_s)->get(u"network.name"_s)), text(u"North"));

    // No fallback to a global row of a router key.
    run(u"INSERT INTO settings(key, value) VALUES('router.host', '10.0.0.1')"_s);
    EXPECT_EQ(test::waitFor(store()->get(u"router.host"_s)), std::nullopt);

    test::waitFor(store()->remove(u"network.name"_s));
    EXPECT_TRUE(rows(u"SELECT * FROM router_settings"_s).isEmpty());
}

TEST_F(SettingsTest, AStoreKeepsItsRouterWhenTheActiveRouterChanges) {
    std::shared_ptr<SettingsStore> before = store();
    EXPECT_EQ(test::waitFor(before->routerId()), u"r1"_s);
    activate(u"r2"_s);
    std::shared_ptr<SettingsStore> after = store();
    EXPECT_NE(before.get(), after.get());
    test::waitFor(before->set(u"ids.card_prefix"_s, u"AA"_s));
    test::waitFor(after->set(u"ids.card_prefix"_s, u"BB"_s));
    EXPECT_EQ(rows(u"SELECT router_id, value FROM router_settings ORDER BY router_id"_s),
              (QStringList{u"r1|AA"_s, u"r2|BB"_s}));
}

TEST_F(SettingsTest, AllMergesGlobalAndOwnKeys) {
    run(u"INSERT INTO settings(key, value) VALUES('alerts.low_stock_threshold', '5'), ('network.name', 'Old')"_s);
    run(u"INSERT INTO router_settings(router_id, key, value) VALUES('r1', 'network.name', 'New'), "
        "('r2', 'network.phone', '0100')"_s);
    const std::map<QString, QString> all = test::waitFor(storeOf(u"r1"_s)->all());
    EXPECT_EQ(all, (std::map<QString, QString>{{u"alerts.low_stock_threshold"_s, u"5"_s}, {u"network.name"_s, u"New"_s}}));
}

TEST_F(SettingsTest, BooleansAreTrueOnlyForOne) {
    struct Case {
        const char16_t *stored;
        bool fallback, expected;
    } cases[] = {
        {u"1", false, true}, {u"0", true, false}, {u"true", true, false},
        {u"yes", true, false}, {u"", true, false}, {nullptr, true, true}, {nullptr, false, false},
    };
    for (const Case &c : cases) {
        run(u"DELETE FROM settings WHERE key = 'scripts.autoInstall'"_s);
        if (c.stored) {
            test::waitFor(store()->set(u"scripts.autoInstall"_s, QString::fromUtf16(c.stored)));
        }
        EXPECT_EQ(test::waitFor(store()->getBool(u"scripts.autoInstall"_s, c.fallback)), c.expected)
            << (c.stored ? QString::fromUtf16(c.stored).toStdString() : "absent");
    }
    test::waitFor(store()->setBool(u"router.tls"_s, true));
    EXPECT_EQ(rows(u"SELECT value FROM router_settings WHERE key = 'router.tls'"_s), QStringList{u"1"_s});
}

TEST_F(SettingsTest, GuestsMayOnlyChangeTheThemeAndFinishOnboarding) {
    account->signInAsGuest();
    test::waitFor(store()->set(u"device.theme_mode"_s, u"dark"_s));
    test::waitFor(store()->set(u"device.onboarding_done"_s, u"1"_s));
    const QStringList before = rows(u"SELECT key, value FROM settings ORDER BY key"_s);

    std::vector<QString> announced;
    auto listening = security::BlockedActions::listen([&](const QString &action) { announced.push_back(action); });
    EXPECT_THROW(test::waitFor(store()->set(u"network.name"_s, u"x"_s)), security::GuestModeException);
    EXPECT_THROW(test::waitFor(store()->set(u"audit.actor"_s, u"x"_s)), security::GuestModeException);
    EXPECT_THROW(test::waitFor(store()->remove(u"device.auto_backup"_s)),
                 security::GuestModeException);
    ASSERT_TRUE(test::waitUntil([&] { return announced.size() == 3; }));
    EXPECT_EQ(announced.front(), u"حفظ الإعدادات"_s);
    EXPECT_EQ(rows(u"SELECT key, value FROM settings ORDER BY key"_s), before);
    EXPECT_TRUE(rows(u"SELECT * FROM router_settings"_s).isEmpty());
    EXPECT_TRUE(store()->guestMode());
    // Reads always work, and a store of another router never refuses.
    EXPECT_EQ(test::waitFor(store()->get(u"device.theme_mode"_s)), text(u"dark"));
    test::waitFor(storeOf(u"r2"_s)->set(u"network.name"_s, u"background"_s));
}

TEST_F(SettingsTest, ViewScopeIsEveryRouterForGuestsAndWhenAllAreShown) {
    activate(u"r2"_s);
    EXPECT_EQ(future(routers::routerViewScopeProvider), std::optional<QString>(u"r2"_s));
    container->setState(routers::showAllRoutersProvider, true);
    EXPECT_EQ(future(routers::routerViewScopeProvider), std::nullopt);
    container->setState(routers::showAllRoutersProvider, false);
    account->signInAsGuest();
    EXPECT_EQ(future(routers::routerViewScopeProvider), std::nullopt);
    account->signOut();
    EXPECT_EQ(future(routers::routerViewScopeProvider), std::optional<QString>(u"r2"_s));
}

TEST_F(SettingsTest, NetworkIdentityReadsTheActiveRoutersKeysWithDefaults) {
    EXPECT_EQ(future(networkIdentityProvider), NetworkIdentity{});
    EXPECT_EQ(NetworkIdentity{}.currency, u"ج"_s);
    EXPECT_EQ(NetworkIdentity{}.cardPrefix, u"MO"_s);
    activate(u"r2"_s);
    test::waitFor(store()->set(u"network.name"_s, u"شبكة"_s));
    test::waitFor(store()->set(u"finance.currency"_s, u"$"_s));
    container->invalidate(networkIdentityProvider);
    const NetworkIdentity identity = future(networkIdentityProvider);
    EXPECT_EQ(identity.networkName, u"شبكة"_s);
    EXPECT_EQ(identity.currency, u"$"_s);
    EXPECT_EQ(identity.cardPrefix, u"MO"_s);
}

TEST_F(SettingsTest, AnUnresolvableRouterFailsOnlyRouterKeys) {
    auto failing = []() -> QCoro::Task<QString> {
        throw db::DatabaseException(1, 1, u"disk I/O error"_s);
        co_return QString();
    };
    auto broken = SettingsStore::create(db(), nullptr, SharedTask<QString>(failing));
    EXPECT_THROW(test::waitFor(broken->get(u"network.name"_s)), db::DatabaseException);
    EXPECT_THROW(test::waitFor(broken->set(u"router.host"_s, u"h"_s)), db::DatabaseException);
    test::waitFor(broken->set(u"alerts.low_stock_threshold"_s, u"3"_s));
    EXPECT_EQ(test::waitFor(broken->get(u"alerts.low_stock_threshold"_s)), text(u"3"));
}
