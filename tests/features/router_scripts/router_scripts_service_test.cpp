/*
 * Tests `RouterScriptsService` and `RouterScriptsStore` directly against an in-memory router. The
 * tests cover status reporting, installing items, the TTL rule, guest refusal and ready-made
 * hotspot profiles. `service()` builds a new service on each call over the same router, store,
 * audit log and guest guard, so state carries over between calls only through the router, the
 * store and the audit log. `auditRows` renders recent audit events oldest first as
 * `type|id|action`, and `summary` flattens items into `key=label [note]` strings for comparison.
 */
#include "core/audit/audit_log.h"
#include "core/security/guest_guard.h"
#include "core/security/lock_exceptions.h"
#include "core/settings/settings_store.h"
#include "features/router_scripts/ready_profiles.h"
#include "features/router_scripts/router_scripts_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/container_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_scripts;
using tavix::mikrotik::HotspotProfileInfo;
using tavix::mikrotik::MikroTikException;
using tavix::mikrotik::RouterSchedulerInfo;
using tavix::mikrotik::RouterScriptInfo;
using tavix::mikrotik::TtlRuleStatus;
using tavix::mikrotik::VuvazuvMarkers;
using tavix::mikrotik::VuvazuvScripts;
using namespace Qt::StringLiterals;

namespace {

const QString policy = u"read,write,policy,test"_s;

class ServiceTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
    }
    std::shared_ptr<RouterScriptsStore> store() { return read(routerScriptsStoreProvider); }
    RouterScriptsService service(QList<ReadyProfile> catalogue = {}) {
        return RouterScriptsService(router, store(), read(audit::auditLogProvider),
                                    read(security::guestGuardProvider), std::move(catalogue));
    }
    QStringList auditRows() {
        QStringList out;
        // Prepending reverses the order that `recent(20)` returns the events in.
        for (const auto &event : test::waitFor(read(audit::auditLogProvider)->recent(20))) {
            out.prepend(event.entityType + u'|' + event.entityId + u'|' +
                        event.details.value(u"action"_s).toString());
        }
        return out;
    }
    void addScheduler(const QString &name, const QString &onEvent, bool disabled = false) {
        // Each scheduler gets id `*S` plus its name, a `1m` interval and the shared policy.
        router->state.schedulers << RouterSchedulerInfo{u"*S"_s + name, name,   onEvent,
                                                        u"1m"_s,        policy, disabled};
    }
    void addProfile(const QString &name, const QString &onLogin) {
        HotspotProfileInfo p;
        p.name = name;
        p.onLogin = onLogin;
        p.sharedUsers = 1;
        router->state.profiles << p;
    }
    QStringList summary(const QList<ManagedItem> &items) {
        QStringList out;
        for (const auto &item : items) {
            out << item.key() + u'=' + item.stateLabel() +
                       (item.note.isEmpty() ? QString() : u" ["_s + item.note + u']');
        }
        return out;
    }

    std::shared_ptr<mikrotik::test::InMemoryMikroTikClient> router =
        std::make_shared<mikrotik::test::InMemoryMikroTikClient>();
};

} // namespace

TEST_F(ServiceTest, StatusOfABareRouterAndOfOneWithConflicts) {
    // When the TTL read fails, the status leaves the TTL item out, giving two items. The next call
    // succeeds and gives three.
    router->failNext(u"getTtlRuleStatus"_s, std::make_exception_ptr(MikroTikException(u"x"_s)));
    EXPECT_EQ(summary(test::waitFor(service().status())),
              (QStringList{u"validityEngine=غير مثبت"_s, u"dataGuard=غير مثبت"_s}));
    QList<ManagedItem> bare = test::waitFor(service().status());
    ASSERT_EQ(bare.size(), 3);
    EXPECT_EQ(bare[2].title, u"منع مشاركة الإنترنت (قاعدة TTL)"_s);
    // A rule that is not installed cannot be toggled. The validity engine is marked as needed and
    // the rule is not.
    EXPECT_FALSE(bare[2].canToggle);
    EXPECT_TRUE(bare[0].needed);
    EXPECT_FALSE(bare[2].needed);

    // `Mine` runs the same time counter as `Vuvazuv_Time`, so it is reported as a duplicate.
    // `tavix-validity` is reported as conflicting. `Vuvazuv_Data` is disabled, so data guard shows
    // as disabled.
    addScheduler(u"Mine"_s, VuvazuvScripts::timeCounter());
    addScheduler(u"Vuvazuv_Time"_s, VuvazuvScripts::timeCounter());
    addScheduler(u"Vuvazuv_Data"_s, VuvazuvScripts::dataCounter(), true);
    addScheduler(u"tavix-validity"_s, u"/system script run tavix-validity"_s);
    router->state.scripts << RouterScriptInfo{
        u"*1"_s, u"tavix-validity"_s, u"# tavix-validity v8"_s, policy, {}};
    // Profile A has the VuvaZuv login script, b has another script and c has none. They are listed
    // A, b, c rather than in the order they were added.
    addProfile(u"b"_s, u":log info x"_s);
    addProfile(u"A"_s, VuvazuvScripts::onLogin());
    addProfile(u"c"_s, QString());
    // Installed but not all enabled: the rule shows as disabled and can be toggled, and its
    // description lists its interfaces.
    router->state.ttl = TtlRuleStatus{true, false, u"*T"_s, {u"bridge"_s, u"wlan1"_s}};
    const QList<ManagedItem> items = test::waitFor(service().status());
    EXPECT_EQ(
        summary(items),
        (QStringList{u"validityEngine=يحتاج تحديث [Mine — مكرر: Vuvazuv_Time — يتعارض معه: tavix-validity]"_s,
                     u"dataGuard=معطّل [Vuvazuv_Data]"_s, u"vuvazuvLogin:A=مثبت"_s,
                     u"vuvazuvLogin:b=يحتاج تحديث"_s, u"vuvazuvLogin:c=غير مثبت"_s, u"ttlRule=معطّل"_s}));
    // Item 3 is profile b, whose own script stays with the VuvaZuv stamp added before it.
    EXPECT_EQ(items[3].description, u"فيه سكربت آخر: يُضاف ختم VuvaZuv قبله ويبقى سكربته"_s);
    EXPECT_EQ(items[5].description, u"على: bridge، wlan1"_s);
    EXPECT_TRUE(items[5].canToggle);
}

TEST_F(ServiceTest, InstallAppliesTheWholeSetupOnce) {
    addProfile(u"1H"_s, QString());
    const QList<ManagedItem> status = test::waitFor(service().status());
    QStringList heard;
    // Installing the one profile's login item applies the whole setup. It sets the profile script
    // and adds two schedulers, but no TTL rule, and records a single audit row counting 3 changes.
    test::waitFor(service().install(status[2]));
    EXPECT_EQ(router->state.profiles[0].onLogin, VuvazuvScripts::onLogin());
    EXPECT_EQ(router->count(u"putScheduler"_s), 2);
    EXPECT_EQ(router->count(u"setTtlRule"_s), 0);
    EXPECT_EQ(auditRows(), QStringList{u"router|3|vuvazuv-setup"_s});

    // With everything already installed, `installAllItems` returns no steps, never calls back and
    // records nothing.
    const QList<ManagedItem> none =
        test::waitFor(service().installAllItems([&](const ManagedItem &i) { heard << i.title; }));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(auditRows().size(), 1);
    const QList<ManagedItem> after = test::waitFor(service().status());
    EXPECT_EQ(after[0].state, ManagedState::installed);
    EXPECT_EQ(after[2].stateLabel(), u"مثبت"_s);
}

TEST_F(ServiceTest, InstallAllItemsReportsEachStep) {
    QStringList heard;
    // On a bare router with no profiles there are two steps, one per scheduler. The callback hears
    // each step in the order it is returned.
    const QList<ManagedItem> steps =
        test::waitFor(service().installAllItems([&](const ManagedItem &i) { heard << i.title; }));
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(heard, (QStringList{steps[0].title, steps[1].title}));
    EXPECT_EQ(steps[0].title, u"أُضيف عدّاد الزمن (Vuvazuv_Time)"_s);
    EXPECT_TRUE(steps[0].canRemove);
    EXPECT_EQ(steps[0].state, ManagedState::installed);
    EXPECT_EQ(auditRows(), QStringList{u"router|2|vuvazuv-setup"_s});
}

TEST_F(ServiceTest, TtlRuleSwitching) {
    // Installing the rule needs the router's hotspot interfaces. Each switch records its own audit
    // row, and no scheduler is touched.
    router->state.hotspotInterfaces = {u"bridge"_s};
    ManagedItem ttl;
    ttl.kind = ManagedItemKind::ttlRule;
    test::waitFor(service().install(ttl));
    EXPECT_TRUE(router->state.ttl.installed);
    test::waitFor(service().setEnabled(ttl, false));
    EXPECT_FALSE(router->state.ttl.allEnabled);
    test::waitFor(service().setEnabled(ttl, true));
    EXPECT_EQ(auditRows(), (QStringList{u"router|ttlRule|install"_s, u"router|ttlRule|disable"_s,
                                        u"router|ttlRule|enable"_s}));
    EXPECT_EQ(router->count(u"putScheduler"_s), 0);
}

TEST_F(ServiceTest, GuestsAreRefusedBeforeAnythingIsRead) {
    account->signInAsGuest();
    ManagedItem ttl;
    ttl.kind = ManagedItemKind::ttlRule;
    // All four operations throw before any router call, so `calls` stays empty.
    EXPECT_THROW(test::waitFor(service().installAllItems()), security::GuestModeException);
    EXPECT_THROW(test::waitFor(service().install(ttl)), security::GuestModeException);
    EXPECT_THROW(test::waitFor(service().setEnabled(ttl, true)), security::GuestModeException);
    EXPECT_THROW(test::waitFor(service().installReadyProfiles()), security::GuestModeException);
    EXPECT_TRUE(router->calls.isEmpty());
}

TEST_F(ServiceTest, ReadyProfilesAreAddedAndEmptyConfigsFilled) {
    const QList<ReadyProfile> catalogue{{u"1H"_s, 3600, std::nullopt, u"ساعة"_s},
                                        {u"1D"_s, 86400, std::nullopt, u"يوم"_s},
                                        {u"5GB"_s, std::nullopt, 5.0, u"باقة"_s}};
    // 1D already exists on the router, and 5GB already has a price-only config.
    addProfile(u"1D"_s, QString());
    ProfileConfigs start = ProfileConfigs().withConfig(
        u"5GB"_s, ProfileAppConfig{std::nullopt, std::nullopt, ProfileLoginScript::none, 20});
    test::waitFor(store()->saveProfileConfigs(start));

    const QList<ReadyProfileResult> results = test::waitFor(service(catalogue).installReadyProfiles());
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0], (ReadyProfileResult{u"1H"_s, ReadyProfileAction::created, u"ساعة"_s}));
    EXPECT_EQ(results[1].action, ReadyProfileAction::existed);
    EXPECT_EQ(actionLabel(results[1].action), u"موجود مسبقاً"_s);
    const HotspotProfileInfo &added = router->state.profiles.last();
    EXPECT_EQ(added.name, u"5GB"_s);
    EXPECT_EQ(added.onLogin, VuvazuvScripts::onLogin());
    EXPECT_EQ(added.keepaliveTimeout, u"2m"_s);
    EXPECT_EQ(added.macCookieTimeout, u"3d"_s);
    EXPECT_EQ(added.addMacCookie, true);
    EXPECT_EQ(added.sharedUsers, 1);

    const ProfileConfigs configs = test::waitFor(store()->profileConfigs());
    // Empty configs are filled with validity and the `vuvazuv` script, even for the 1D profile
    // that already existed. 5GB keeps its price-only config. The audit row counts the two profiles
    // created.
    EXPECT_EQ(
        configs.toJsonString(),
        u"{\"5GB\":{\"price\":20},\"1H\":{\"validity\":3600,\"script\":\"vuvazuv\"},\"1D\":{\"validity\":86400,\"script\":\"vuvazuv\"}}"_s);
    EXPECT_EQ(auditRows(), QStringList{u"router|2|ready-profiles"_s});

    // Everything in place: nothing added, nothing saved, no record.
    const int calls = router->count(u"addHotspotProfile"_s);
    test::waitFor(service(catalogue).installReadyProfiles());
    EXPECT_EQ(router->count(u"addHotspotProfile"_s), calls);
    EXPECT_EQ(auditRows().size(), 1);
}

TEST_F(ServiceTest, TheReadyMadeCatalogueOnARouterWithSomeOfIt) {
    // The catalogue: fifteen time profiles, then ten data profiles.
    QStringList names;
    for (const ReadyProfile &entry : ReadyProfiles::all()) {
        names << entry.name;
    }
    EXPECT_EQ(names.join(u' '), u"1H 2H 3H 4H 5H 6H 7H 8H 9H 10H 11H 12H 24 7D HGD "
                                 "1Giga 2Giga 3Giga 4Giga 5Giga 6Giga 7Giga 8Giga 9Giga 10Giga"_s);
    // Entries 0–14 are time profiles. 12H is 43200 s and 7D is 604800 s, while 10Giga carries 10
    // GB and no validity.
    EXPECT_EQ(ReadyProfiles::time().size(), 15);
    EXPECT_EQ(ReadyProfiles::all()[11], (ReadyProfile{u"12H"_s, 43200, std::nullopt, {}}));
    EXPECT_EQ(ReadyProfiles::all()[13].validitySeconds, 604800);
    EXPECT_EQ(ReadyProfiles::all()[24], (ReadyProfile{u"10Giga"_s, std::nullopt, 10.0, {}}));

    // "1h" is not "1H"; 5Giga's price-only config stays; HGD exists and still gets no config.
    addProfile(u"1h"_s, QString());
    addProfile(u"HGD"_s, QString());
    addProfile(u"5Giga"_s, QString());
    test::waitFor(store()->saveProfileConfigs(ProfileConfigs().withConfig(
        u"5Giga"_s, ProfileAppConfig{std::nullopt, std::nullopt, ProfileLoginScript::none, 20})));

    const QList<ReadyProfileResult> results =
        test::waitFor(service(ReadyProfiles::all()).installReadyProfiles());
    ASSERT_EQ(results.size(), 25);
    EXPECT_EQ(results[0].action, ReadyProfileAction::created);
    EXPECT_EQ(results[14], (ReadyProfileResult{u"HGD"_s, ReadyProfileAction::existed,
                                               ReadyProfiles::all()[14].note}));
    EXPECT_TRUE(results[14].note.startsWith(u"غير محدّد"_s));
    EXPECT_EQ(results[19].action, ReadyProfileAction::existed);
    EXPECT_EQ(router->count(u"addHotspotProfile"_s), 23);
    const ProfileConfigs configs = test::waitFor(store()->profileConfigs());
    // HGD has neither validity nor data, so it gets no config. 6Giga gets its data size, and `24`
    // gets 86400 s.
    EXPECT_FALSE(configs.toJsonString().contains(u"HGD"_s));
    EXPECT_EQ(configs.of(u"5Giga"_s).price, 20);
    EXPECT_EQ(configs.of(u"6Giga"_s).dataGb, 6.0);
    EXPECT_EQ(configs.of(u"24"_s).validity, 86400);
    EXPECT_EQ(auditRows(), QStringList{u"router|23|ready-profiles"_s});

    // The service the application builds carries the whole catalogue.
    container->overrideWithValue(mikrotik::mikrotikClientProvider,
                                 std::shared_ptr<mikrotik::MikroTikClient>(router));
    EXPECT_EQ(test::waitFor(read(routerScriptsServiceProvider)->installReadyProfiles()).size(), 25);
}

TEST_F(ServiceTest, ReadyProfilesStopAtAFailureWithoutSavingOrRecording) {
    const QList<ReadyProfile> catalogue{{u"1H"_s, 3600, std::nullopt, {}}, {u"2H"_s, 7200, std::nullopt, {}}};
    // Only the first `addHotspotProfile` call throws.
    router->failNext(u"addHotspotProfile"_s, std::make_exception_ptr(MikroTikException(u"رفض"_s)), 1);
    router->state.profiles.clear();
    auto svc = service(catalogue);
    // The first add fails: nothing saved, no record.
    EXPECT_THROW(test::waitFor(svc.installReadyProfiles()), MikroTikException);
    EXPECT_TRUE(test::waitFor(store()->profileConfigs()).entries().isEmpty());
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(ServiceTest, StoreReadsAndWritesTheActiveRoutersValues) {
    // `dataGuardUndecided` stays true only until any settings are saved. The row is stored under
    // the active router's id and the key `cards.routerScripts`.
    EXPECT_TRUE(test::waitFor(store()->dataGuardUndecided()));
    test::waitFor(store()->saveSettings(RouterScriptsSettings()));
    EXPECT_FALSE(test::waitFor(store()->dataGuardUndecided()));
    EXPECT_EQ(rows(u"SELECT router_id, key FROM router_settings"_s),
              QStringList{u"r1|cards.routerScripts"_s});
    RouterScriptsSettings s;
    s.expiredNote = true;
    test::waitFor(store()->saveSettings(s));
    EXPECT_EQ(future(routerScriptsSettingsProvider), s);
    EXPECT_EQ(RouterScriptsStore::virginEmail(), VuvazuvMarkers::markerEmail);

    // A guest's save throws, and the previously stored settings remain.
    account->signInAsGuest();
    EXPECT_THROW(test::waitFor(store()->saveSettings(RouterScriptsSettings())), security::GuestModeException);
    EXPECT_EQ(test::waitFor(store()->settings()), s);
}
