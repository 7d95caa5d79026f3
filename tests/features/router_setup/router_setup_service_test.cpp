// The one-tap setup on the simulated router, through the lock-guarded client as the
// application uses it, and its dashboard card.

#include "core/audit/audit_log.h"
#include "core/security/emergency_lock.h"
#include "features/router_setup/router_setup_card_controller.h"
#include "features/router_setup/router_setup_service.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/lock_guarded_client.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"
#include "features/router_scripts/sim_router.h"
#include "router_sim.h"
#include "support/container_fixture.h"
#include "ui/kit/snack.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_setup;
using namespace Qt::StringLiterals;

namespace {

class OneTapTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        ui_kit::AppSnack::instance().attachHost();
        // The guard gets the lock as a lambda that reads emergencyLockProvider when it is called,
        // not as a value fixed here, so a test can change the lock after set-up.
        std::shared_ptr<mikrotik::MikroTikClient> guarded = std::make_shared<mikrotik::LockGuardedMikroTikClient>(
            router->client, [this] { return read(security::emergencyLockProvider); });
        // Overriding the client provider sends every service that reads the client from the
        // container through the guarded wrapper rather than the raw simulator client.
        container->overrideWithValue(mikrotik::mikrotikClientProvider, guarded);
    }
    void TearDown() override {
        // The router is released before the base teardown, so it goes before anything the base
        // fixture owns, such as the clock it was built with.
        ui_kit::AppSnack::instance().detachHost();
        router.reset();
        ContainerTest::TearDown();
    }
    // Seeds a profile row as if it already existed on the router, with one shared user.
    void addProfile(const QString &name) {
        sim.addRow(u"/ip/hotspot/user/profile"_s, {{u"name"_s, name}, {u"shared-users"_s, u"1"_s}});
    }
    // Runs the setup and appends each step line to steps when a list is given; a null pointer
    // drops the lines. It waits up to 30 s.
    RouterSetupResult run(QStringList *steps = nullptr) {
        StepListener onStep = [steps](const QString &line) {
            if (steps) {
                *steps << line;
            }
        };
        return test::waitFor(read(routerSetupServiceProvider)->run(onStep), std::chrono::seconds(30));
    }
    RouterSetupStatus status() { return test::waitFor(read(routerSetupServiceProvider)->status()); }
    // Rebuilds each profile add the router received as its parameter words. The first word is
    // dropped, then any word not starting with '=' and the on-login script, which is long and
    // checked on the rows instead. For example, a sentence of a command word followed by "=name=1M
    // … =on-login=…" becomes "=name=1M …".
    QStringList profileAdds() {
        QStringList out;
        for (const QStringList &sentence : sim.received(u"/ip/hotspot/user/profile/add"_s)) {
            QStringList words = sentence.mid(1);
            words.removeIf([](const QString &w) { return w.startsWith(u"=on-login="_s) || !w.startsWith(u'='); });
            out << words.join(u' ');
        }
        return out;
    }

    // Declared before sim on purpose: members are initialised in declaration order, and sim binds
    // to router->sim. It stays valid only until TearDown resets router.
    std::unique_ptr<test::SimRouter> router = std::make_unique<test::SimRouter>(clock);
    routersim::RouterSim &sim = router->sim;
};

// FULL and 4M are seeded in lower case. The service matches them whatever their case and reports
// them as FULL and 4M, and it creates only 1M, 2M and 8M.
TEST_F(OneTapTest, ExistingProfilesInAnotherCaseAreKeptAndOnlyTheMissingOnesCreated) {
    // Beside the router's own "default".
    addProfile(u"full"_s);
    addProfile(u"4m"_s);
    // The two counters and the first-login stamp of each profile.
    EXPECT_EQ(status(), (RouterSetupStatus{5, 3, false}));

    QStringList steps;
    const RouterSetupResult result = run(&steps);
    // New profiles come in creation order; existing ones are reported in upper case, not as
    // stored.
    EXPECT_EQ(result.profiles, (QStringList{u"1M"_s, u"2M"_s, u"8M"_s}));
    EXPECT_EQ(result.existingProfiles, (QStringList{u"4M"_s, u"FULL"_s}));
    // This path issues no start card, unlike the factory setup's result.
    EXPECT_TRUE(result.startCardCode.isEmpty());
    // Shared users 1, idle 5m and keepalive 2m, and nothing else; the on-login stamp follows.
    EXPECT_EQ(profileAdds(), (QStringList{u"=name=1M =shared-users=1 =rate-limit=1M/1M =idle-timeout=5m =keepalive-timeout=2m"_s,
                                          u"=name=2M =shared-users=1 =rate-limit=2M/2M =idle-timeout=5m =keepalive-timeout=2m"_s,
                                          u"=name=8M =shared-users=1 =rate-limit=8M/8M =idle-timeout=5m =keepalive-timeout=2m"_s}));
    // Every row carries the stamped script: the router's default, the two seeded profiles and the
    // three new ones.
    for (const mikrotik::TextRow &row : sim.menu(u"/ip/hotspot/user/profile"_s)) {
        EXPECT_TRUE(row.value(u"on-login"_s).startsWith(u"# tavix-vuvazuv-login v1"_s)) << row.value(u"name"_s).toStdString();
    }
    EXPECT_TRUE(result.summary().contains(u"3 بروفايل جديد · 2 بروفايل موجود مسبقاً"_s)) << result.summary().toStdString();
    EXPECT_TRUE(result.scripts.contains(u"فُعّل NTP (time.google.com,pool.ntp.org)"_s)) << result.scripts.join(u'|').toStdString();
    // Installing scripts and counters is the first step, before the profiles are read.
    EXPECT_EQ(steps.first(), u"تثبيت السكربتات والعدّادات"_s);
    EXPECT_TRUE(steps.contains(u"قراءة البروفايلات الموجودة"_s));
    EXPECT_TRUE(steps.contains(u"إنشاء بروفايل 8M"_s));
    // A profile that is already present gets no create step.
    EXPECT_FALSE(steps.contains(u"إنشاء بروفايل FULL"_s));

    // One audit row with what was done.
    const QStringList audit = rows(u"SELECT entity_type, entity_id, details_json FROM audit_log WHERE action = 'admin.router_action' "
                                   "AND details_json LIKE '%\"setup\"%'"_s);
    // The query filters by action and a "setup" mention in the details, and exactly one row must
    // match the run.
    ASSERT_EQ(audit.size(), 1);
    EXPECT_TRUE(audit.first().contains(u"\"profiles\":[\"1M\",\"2M\",\"8M\"]"_s)) << audit.first().toStdString();

    // Run again: nothing left to do.
    const RouterSetupResult again = run();
    // All five profiles now exist, so nothing is created and the summary gives only the existing
    // count.
    EXPECT_TRUE(again.profiles.isEmpty());
    EXPECT_EQ(again.summary(), u"5 بروفايل موجود مسبقاً"_s);
}

// The NTP set is trapped by the simulator. The failure becomes the last scripts line and is also
// sent as a step. Profile creation still goes on, and all five are created because the fresh
// simulator has only default.
TEST_F(OneTapTest, AFailedNtpIsListedAndTheProfilesAreStillCreated) {
    sim.script(u"/system/ntp/client/set"_s, routersim::Behaviour::trapWith(u"failure: not allowed by device-mode"_s));
    QStringList steps;
    const RouterSetupResult result = run(&steps);
    EXPECT_EQ(result.profiles.size(), 5);
    ASSERT_FALSE(result.scripts.isEmpty());
    EXPECT_TRUE(result.scripts.last().startsWith(u"تعذّر تفعيل NTP: "_s)) << result.scripts.last().toStdString();
    EXPECT_TRUE(steps.contains(result.scripts.last()));
}

// The pill counts 3 scripts or counters and 5 profiles. After the run the card hides even though
// no mangle rule exists, so the TTL rule is never counted as missing.
TEST_F(OneTapTest, TheCardHidesOnceNothingIsMissingAndNeverCountsTheTtlRule) {
    RouterSetupCardController card(*container);
    // Waits for the first status to arrive; until then the pill is empty.
    ASSERT_TRUE(test::waitUntil([&] { return card.pillText() != QString(); }));
    EXPECT_TRUE(card.shown());
    EXPECT_EQ(card.pillText(), u"ينقص: 3 سكربت/عدّاد و5 بروفايل"_s);
    // A signed-in operator gets true here; the guest case further down gets false.
    EXPECT_TRUE(card.tap());

    QStringList subtitles;
    // Records the subtitle on each changed signal, so texts that appear only during the run can
    // still be checked.
    QObject::connect(&card, &RouterSetupCardController::changed, [&] { subtitles << card.subtitle(); });
    test::waitFor(card.runSetup(), std::chrono::seconds(30));
    EXPECT_TRUE(subtitles.contains(u"جارٍ التجهيز…"_s));
    EXPECT_TRUE(subtitles.contains(u"إنشاء بروفايل FULL"_s));
    EXPECT_FALSE(card.running());
    EXPECT_TRUE(ui_kit::AppSnack::instance().message().startsWith(u"تمت برمجة الراوتر — "_s))
        << ui_kit::AppSnack::instance().message().toStdString();

    // The TTL rule is not on the router, and the card still goes.
    EXPECT_TRUE(sim.menu(u"/ip/firewall/mangle"_s).isEmpty());
    // The card hides only after the status is read again, so the test waits instead of checking at
    // once.
    ASSERT_TRUE(test::waitUntil([&] { return !card.shown(); }));
    EXPECT_EQ(status(), (RouterSetupStatus{0, 0, false}));
}

TEST_F(OneTapTest, ARouterThatFailsToAnswerShowsTheCardWithoutAPill) {
    // A trapped profile print gives zero counts with the failure flag set, so the card stays shown
    // with an empty pill instead of counts.
    sim.script(u"/ip/hotspot/user/profile/print"_s, routersim::Behaviour::trapWith(u"failure: broken"_s));
    EXPECT_EQ(status(), (RouterSetupStatus{0, 0, true}));
    RouterSetupCardController card(*container);
    // The card is checked only once the status provider holds data, not while it is still loading.
    ASSERT_TRUE(test::waitUntil([&] { return container->read(routerSetupStatusProvider).hasData(); }));
    EXPECT_TRUE(card.shown());
    EXPECT_EQ(card.pillText(), QString());

    // A guest gets the account prompt, and no dialog.
    account->signInAsGuest();
    // For a guest tap() returns false and asks for an account exactly once.
    EXPECT_FALSE(card.tap());
    EXPECT_EQ(account->prompts, 1);
}

} // namespace
