/*
 * Tests RouterScope, which decides which setting keys belong to a single router and which router
 * is active. The fixture empties the routers table before each test. Its helpers write routers,
 * global settings rows and per-router router_settings rows straight into the database. The tests
 * cover the fixed set of scoped keys and secret key naming, and choosing the active router from a
 * stored choice or from router order. They also cover creating and naming a primary router r1 when
 * none exist, and moving legacy global settings into r1.
 */
#include "core/routers/router_scope.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::routers;
using namespace Qt::StringLiterals;

namespace {

class RouterScopeTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // With no routers left, each test decides exactly which routers exist.
        run(u"DELETE FROM routers"_s);
    }
    void addRouter(const QString &id, int sortOrder, qint64 createdAt) {
        run(u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES(?, ?, ?, ?, ?)"_s,
            db::sqlArgs(id, id, sortOrder, createdAt, createdAt));
    }
    void setGlobal(const QString &key, const QString &value) {
        run(u"INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"_s, db::sqlArgs(key, value));
    }
    void setOwn(const QString &routerId, const QString &key, const QString &value) {
        run(u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES(?, ?, ?)"_s,
            db::sqlArgs(routerId, key, value));
    }
};

} // namespace

TEST(RouterScopeKeys, RouterSpecificKeysAreExactlyTheFixedSet) {
    // Keys match whole. "router" and "router.host.extra" are not scoped even though a scoped key
    // shares their start.
    EXPECT_EQ(RouterScope::scopedKeys().size(), 19);
    for (const char *key :
         {"router.host", "router.password", "router.detectedMode", "network.login_url", "finance.currency",
          "ids.card_prefix", "cards.routerScripts", "hotspot.htmlDirManual"}) {
        EXPECT_TRUE(RouterScope::isScoped(QString::fromLatin1(key))) << key;
    }
    for (const char *key :
         {"router.lastIp", "router.healthAutoFix", "device.active_router", "security.emergency_lock",
          "audit.actor", "cloud.routerSync", "router", "router.host.extra", ""}) {
        EXPECT_FALSE(RouterScope::isScoped(QString::fromLatin1(key))) << key;
    }
    // Router r1 keeps the plain secret key, and every other router gets its id appended.
    EXPECT_EQ(RouterScope::secretKey(u"r1"), u"router.password"_s);
    EXPECT_EQ(RouterScope::secretKey(u"r2"), u"router.password.r2"_s);
}

TEST_F(RouterScopeTest, ActiveRouterIsTheStoredOneOrTheFirstInOrder) {
    addRouter(u"r1"_s, 2, 1);
    addRouter(u"r3"_s, 0, 5);
    addRouter(u"r2"_s, 0, 5);
    addRouter(u"r4"_s, 0, 9);
    struct Case {
        const char *stored;
        QString expected;
    } cases[] = {
        {"r4", u"r4"_s},      // exists
        {"deleted", u"r2"_s}, // sort order, then creation time, then id
        {nullptr, u"r2"_s},   // never chosen
    };
    for (const Case &c : cases) {
        // Clearing settings each round makes sure only this case's stored choice, if any, is seen.
        run(u"DELETE FROM settings"_s);
        if (c.stored) {
            setGlobal(RouterScope::activeRouterKey, QString::fromLatin1(c.stored));
        }
        EXPECT_EQ(test::waitFor(RouterScope::resolveActiveId(db())), c.expected)
            << (c.stored ? c.stored : "-");
    }
    // A stale choice is left for the router list to replace.
    setGlobal(RouterScope::activeRouterKey, u"deleted"_s);
    test::waitFor(RouterScope::resolveActiveId(db()));
    // Resolving does not overwrite the stale id in settings.
    EXPECT_EQ(rows(u"SELECT value FROM settings"_s), QStringList{u"deleted"_s});
}

TEST_F(RouterScopeTest, WithoutRoutersThePrimaryIsCreatedAndChosen) {
    setGlobal(RouterScope::activeRouterKey, u"r7"_s);
    // With no routers, r1 is created with sort order 0 and returned, even though r7 was stored.
    // The stored value is left as it was.
    EXPECT_EQ(test::waitFor(RouterScope::resolveActiveId(db())), u"r1"_s);
    EXPECT_EQ(rows(u"SELECT id, sort_order FROM routers"_s), QStringList{u"r1|0"_s});
    EXPECT_EQ(rows(u"SELECT value FROM settings WHERE key = 'device.active_router'"_s), QStringList{u"r7"_s});
}

TEST_F(RouterScopeTest, PrimaryRouterIsNamedAfterItsNetworkOrHost) {
    struct Case {
        const char *description;
        std::vector<std::pair<QString, QString>> global;
        std::vector<std::pair<QString, QString>> own;
        QString name;
    } cases[] = {
        {"host when the network name is blank",
         {{u"network.name"_s, u"  "_s}, {u"router.host"_s, u"192.168.88.1"_s}},
         {},
         u"192.168.88.1"_s},
        {"network name, trimmed",
         {{u"network.name"_s, u" مقهى النور "_s}, {u"router.host"_s, u"h"_s}},
         {},
         u"مقهى النور"_s},
        {"both blank", {{u"network.name"_s, u""_s}, {u"router.host"_s, u" "_s}}, {}, u"الراوتر الرئيسي"_s},
        {"nothing stored", {}, {}, u"الراوتر الرئيسي"_s},
        {"own row wins over the global one",
         {{u"network.name"_s, u"Global"_s}},
         {{u"network.name"_s, u"Own"_s}},
         u"Own"_s},
        {"a blank own row does not fall through",
         {{u"network.name"_s, u"Global"_s}},
         {{u"network.name"_s, u""_s}},
         u"الراوتر الرئيسي"_s},
    };
    for (const Case &c : cases) {
        run(u"DELETE FROM routers"_s);
        run(u"DELETE FROM settings"_s);
        for (const auto &[key, value] : c.global) {
            setGlobal(key, value);
        }
        // A router_settings row needs its router; add it with the foreign keys briefly off.
        run(u"PRAGMA foreign_keys = OFF"_s);
        for (const auto &[key, value] : c.own) {
            setOwn(u"r1"_s, key, value);
        }
        run(u"PRAGMA foreign_keys = ON"_s);
        // ensurePrimary reports true when it created r1, and false on the second call once r1
        // exists.
        EXPECT_TRUE(test::waitFor(RouterScope::ensurePrimary(db()))) << c.description;
        EXPECT_EQ(test::waitFor(RouterScope::nameOf(db(), u"r1"_s)), std::optional<QString>(c.name))
            << c.description;
        EXPECT_FALSE(test::waitFor(RouterScope::ensurePrimary(db()))) << c.description;
        run(u"DELETE FROM router_settings"_s);
    }
    // An unknown router id gives nullopt, not an empty name.
    EXPECT_EQ(test::waitFor(RouterScope::nameOf(db(), u"r9"_s)), std::nullopt);
}

TEST_F(RouterScopeTest, LegacySettingsMoveToThePrimaryRouterWhoseOwnValuesWin) {
    addRouter(u"r1"_s, 0, 1);
    setGlobal(u"network.name"_s, u"old"_s);
    setGlobal(u"router.host"_s, u"10.0.0.1"_s);
    setGlobal(u"alerts.low_stock_threshold"_s, u"5"_s);
    setOwn(u"r1"_s, u"network.name"_s, u"new"_s);
    // Scoped global keys move into r1's router_settings and are removed from settings. r1's own
    // network.name is kept over the global one. The unscoped alert threshold stays global.
    test::waitFor(RouterScope::moveLegacySettings(db()));
    EXPECT_EQ(rows(u"SELECT router_id, key, value FROM router_settings ORDER BY key"_s),
              (QStringList{u"r1|network.name|new"_s, u"r1|router.host|10.0.0.1"_s}));
    EXPECT_EQ(rows(u"SELECT key, value FROM settings"_s), QStringList{u"alerts.low_stock_threshold|5"_s});
}
