#include "features/routers/routers_service.h"

#include "core/routers/active_router.h"
#include "core/security/emergency_lock.h"
#include "core/security/lock_exceptions.h"
#include "core/security/secret_store.h"
#include "domain/cards/cards_providers.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::routers;
using namespace Qt::StringLiterals;

namespace {

class RoutersServiceTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        container->overrideWithValue(security::secretStoreProvider,
                                     std::shared_ptr<security::SecretStore>(secrets));
        account->signInAsOperator();
        for (const auto *provider : std::initializer_list<const state::ProviderBase *>{
                 &activeRouterRevisionProvider, &routersRevisionProvider, &cards::vaultVersionProvider,
                 &cards::financeVersionProvider}) {
            subscriptions.push_back(
                container->listen(*provider, [this, provider] { raised.append(provider->name()); }));
        }
    }

    std::shared_ptr<RoutersService> service() { return read(routersServiceProvider); }
    void addRouter(const QString &id, const QString &name, int sortOrder, qint64 createdAt = 0) {
        run(u"INSERT OR REPLACE INTO routers(id, name, sort_order, created_at, updated_at) VALUES(?, ?, ?, ?, ?)"_s,
            {id, name, sortOrder, createdAt, createdAt});
    }
    void setRouterKey(const QString &router, const QString &key, const QString &value) {
        run(u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES(?, ?, ?)"_s, {router, key, value});
    }
    QString activeSetting() {
        const QStringList r = rows(u"SELECT value FROM settings WHERE key = 'device.active_router'"_s);
        return r.isEmpty() ? QString() : r.first();
    }
    QStringList ids() {
        QStringList out;
        for (const RouterEntry &e : test::waitFor(service()->list())) {
            out.append(e.id);
        }
        return out;
    }
    // The four counters, once each and in order, per change.
    static QStringList counters(int changes) {
        QStringList out;
        for (int i = 0; i < changes; ++i) {
            out << u"activeRouterRevision"_s << u"routersRevision"_s << u"vaultVersion"_s << u"financeVersion"_s;
        }
        return out;
    }

    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::vector<state::Subscription> subscriptions;
    QStringList raised;
};

TEST_F(RoutersServiceTest, ANewDatabaseHasThePrimaryRouterActive) {
    const QList<RouterEntry> routers = test::waitFor(service()->list());
    ASSERT_EQ(routers.size(), 1);
    EXPECT_EQ(routers[0].id, u"r1"_s);
    EXPECT_EQ(routers[0].name, u"الراوتر الرئيسي"_s);
    EXPECT_FALSE(routers[0].configured());
    EXPECT_EQ(test::waitFor(service()->activeId()), u"r1"_s);
    EXPECT_EQ(future(activeRouterProvider)->id, u"r1"_s);
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(RoutersServiceTest, IdsSkipRoutersAndRoutersOfTheSalesLedger) {
    struct Case {
        QStringList routers;
        QStringList sales;
        QString expected;
    };
    const std::vector<Case> cases{
        {{u"r1"_s, u"r5"_s}, {u"r2"_s}, u"r3"_s},
        {{u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s}, {}, u"r5"_s},
        {{u"r1"_s}, {u"r2"_s, u"r3"_s}, u"r4"_s},
        {{u"r1"_s, u"r10"_s}, {}, u"r2"_s},
    };
    for (const Case &c : cases) {
        QStringList taken = c.routers + c.sales;
        EXPECT_EQ(RoutersService::firstFreeId(taken), c.expected) << taken.join(u',').toStdString();
    }
    // The same through add, with the sale's router read from the ledger.
    addRouter(u"r1"_s, u"a"_s, 0);
    addRouter(u"r5"_s, u"e"_s, 1);
    run(u"INSERT INTO transactions(id, type, amount, created_at, router_id) VALUES('t1', 'sale', 5, 0, 'r2')"_s);
    EXPECT_EQ(test::waitFor(service()->add(u"ثالث"_s)), u"r3"_s);
}

TEST_F(RoutersServiceTest, AddingCopiesTheFiveKeysTheActiveRouterHasAndActivatesTheNewRouter) {
    addRouter(u"r1"_s, u"a"_s, 0);
    addRouter(u"r2"_s, u"b"_s, 7);
    for (const QString &key : {u"network.name"_s, u"network.phone"_s, u"ids.card_prefix"_s, u"router.host"_s,
                               u"router.user"_s, u"network.login_url"_s, u"cards.profileConfig"_s}) {
        setRouterKey(u"r2"_s, key, key + u"-v"_s);
    }
    setRouterKey(u"r1"_s, u"finance.currency"_s, u"$"_s); // not the active router
    run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r2')"_s);

    const QString id = test::waitFor(service()->add(u"  فرع  "_s));
    EXPECT_EQ(id, u"r3"_s);
    EXPECT_EQ(rows(u"SELECT key, value FROM router_settings WHERE router_id = 'r3' ORDER BY key"_s),
              (QStringList{u"ids.card_prefix|ids.card_prefix-v"_s, u"network.name|network.name-v"_s,
                           u"network.phone|network.phone-v"_s}));
    EXPECT_EQ(rows(u"SELECT name, sort_order FROM routers WHERE id = 'r3'"_s), QStringList{u"فرع|8"_s});
    EXPECT_EQ(activeSetting(), u"r3"_s);
    const std::optional<RouterEntry> active = future(activeRouterProvider);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->id, u"r3"_s);
    EXPECT_FALSE(active->configured());
    EXPECT_EQ(raised, counters(1));
    EXPECT_EQ(rows(u"SELECT action, entity_type, details_json FROM audit_log"_s),
              QStringList{u"admin.settings_changed|system|{\"name\":\"فرع\",\"router_added\":\"r3\"}"_s});
}

TEST_F(RoutersServiceTest, AReusedIdStartsWithoutThePasswordItsLastRouterLeft) {
    addRouter(u"r1"_s, u"a"_s, 0);
    secrets->set(u"router.password.r2"_s, u"old-host-secret"_s);
    EXPECT_EQ(test::waitFor(service()->add(u"جديد"_s)), u"r2"_s);
    EXPECT_EQ(secrets->value(u"router.password.r2"_s), std::nullopt);
}

TEST_F(RoutersServiceTest, NamesAreValidatedAfterTrimming) {
    struct Case {
        QString name;
        std::optional<QString> problem;
    };
    const std::vector<Case> cases{
        {QString(40, u'س'), std::nullopt},
        {u"  "_s + QString(40, u'س') + u" "_s, std::nullopt},
        {QString(41, u'س'), u"الاسم أطول من 40 حرفاً"_s},
        {u"   "_s, u"أدخل اسم الراوتر"_s},
        {QString(), u"أدخل اسم الراوتر"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RoutersService::validateName(c.name), c.problem) << c.name.size();
    }
    try {
        test::waitFor(service()->rename(u"r1"_s, QString(41, u'x')));
        FAIL() << "a long name was accepted";
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.message(), u"الاسم أطول من 40 حرفاً"_s);
    }
    test::waitFor(service()->rename(u"r1"_s, u" المكتب "_s));
    EXPECT_EQ(rows(u"SELECT name FROM routers WHERE id = 'r1'"_s), QStringList{u"المكتب"_s});
    EXPECT_EQ(raised, counters(1));
    EXPECT_TRUE(rows(u"SELECT * FROM audit_log"_s).isEmpty());
}

TEST_F(RoutersServiceTest, DeletingFollowsTheRulesOfTheOnlyTheActiveAndThePrimaryRouter) {
    // The only router.
    try {
        test::waitFor(service()->deleteRouter(u"r1"_s, secrets));
        FAIL() << "the only router was deleted";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), u"لا يمكن حذف الراوتر الوحيد"_s);
    }
    addRouter(u"r2"_s, u"b"_s, 1, 10);
    addRouter(u"r3"_s, u"c"_s, 1, 5);
    // An unknown id: nothing happens.
    test::waitFor(service()->deleteRouter(u"r9"_s, secrets));
    EXPECT_TRUE(raised.isEmpty());

    // An inactive router: the active one stays.
    run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r2')"_s);
    test::waitFor(service()->deleteRouter(u"r3"_s, secrets));
    EXPECT_EQ(activeSetting(), u"r2"_s);
    EXPECT_EQ(ids(), (QStringList{u"r1"_s, u"r2"_s}));

    // The active primary router, with data: the next router becomes active and a fresh r1 returns.
    setRouterKey(u"r1"_s, u"router.host"_s, u"10.0.0.1"_s);
    run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r1') "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s);
    run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, router_id) "
        "VALUES('B1', 0, 0, 'p', 't', '{}', 'r1')"_s);
    run(u"INSERT INTO pending_router_removals(router_id, username, created_at) VALUES('r1', 'u1', 0)"_s);
    secrets->set(u"router.password"_s, u"pw"_s);
    raised.clear();
    test::waitFor(service()->deleteRouter(u"r1"_s, secrets));
    EXPECT_EQ(activeSetting(), u"r2"_s);
    EXPECT_EQ(secrets->value(u"router.password"_s), std::nullopt);
    EXPECT_TRUE(rows(u"SELECT id FROM batches"_s).isEmpty());
    EXPECT_TRUE(rows(u"SELECT username FROM pending_router_removals"_s).isEmpty());
    EXPECT_EQ(raised, counters(1));
    const QList<RouterEntry> after = test::waitFor(service()->list());
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].id, u"r1"_s);
    EXPECT_FALSE(after[0].configured());
    EXPECT_EQ(rows(u"SELECT details_json FROM audit_log ORDER BY id DESC LIMIT 1"_s),
              QStringList{u"{\"batches\":1,\"name\":\"الراوتر الرئيسي\",\"router_deleted\":\"r1\"}"_s});
}

TEST_F(RoutersServiceTest, AStaleActiveSettingFallsBackToTheFirstRouterWithoutRewritingIt) {
    addRouter(u"r1"_s, u"a"_s, 3);
    addRouter(u"r4"_s, u"d"_s, 1);
    run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r7')"_s);
    EXPECT_EQ(test::waitFor(service()->activeId()), u"r4"_s);
    EXPECT_EQ(future(activeRouterProvider)->id, u"r4"_s);
    EXPECT_EQ(activeSetting(), u"r7"_s);
    try {
        test::waitFor(service()->setActive(u"r7"_s));
        FAIL() << "a missing router became active";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), u"الراوتر غير موجود"_s);
    }
    EXPECT_TRUE(raised.isEmpty());
    test::waitFor(service()->setActive(u"r1"_s));
    EXPECT_EQ(activeSetting(), u"r1"_s);
    EXPECT_EQ(raised, counters(1));
}

TEST_F(RoutersServiceTest, ABoardIsWrittenOnlyWhenItChanges) {
    test::waitFor(service()->recordBoard(u"r1"_s, u" hAP ax2 "_s));
    EXPECT_EQ(raised, counters(1));
    test::waitFor(service()->recordBoard(u"r1"_s, u"hAP ax2"_s));
    test::waitFor(service()->recordBoard(u"r1"_s, u"  "_s));
    EXPECT_EQ(raised, counters(1));
    EXPECT_EQ(future(routersListProvider).first().board, u"hAP ax2"_s);
}

TEST_F(RoutersServiceTest, GuestsAndTheEmergencyLockAreRefusedBeforeAnythingChanges) {
    addRouter(u"r2"_s, u"b"_s, 1);
    account->signInAsGuest();
    for (auto attempt : std::vector<std::function<QCoro::Task<>()>>{
             [this]() -> QCoro::Task<> { co_await service()->add(u"x"_s); },
             [this] { return service()->rename(u"r2"_s, u"x"_s); },
             [this] { return service()->deleteRouter(u"r2"_s, secrets); },
             [this] { return service()->setActive(u"r2"_s); }}) {
        EXPECT_THROW(test::waitFor(attempt()), security::GuestModeException);
    }
    account->signInAsOperator();
    test::waitFor(read(security::emergencyLockProvider)->lock(u"اختبار"_s));
    EXPECT_THROW(test::waitFor(service()->deleteRouter(u"r2"_s, secrets)), security::EmergencyLockedException);
    EXPECT_EQ(ids(), (QStringList{u"r1"_s, u"r2"_s}));
    EXPECT_TRUE(raised.isEmpty());
}

} // namespace
