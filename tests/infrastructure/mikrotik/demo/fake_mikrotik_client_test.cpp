/*
 * Tests the demo MikroTik client, which answers router calls from in-memory state after a delay
 * measured on a shared test clock. The fixture owns that clock and a client built on it. `await`
 * drives each coroutine to the end by advancing the clock. `failure` turns a thrown exception into
 * a pointer, which `expectError` checks for message and code. Sample users, sessions and profile
 * use appear only after the first full user listing, so several tests list users before asserting.
 * Each test gets a fresh fixture, so no state carries between tests.
 */
#include "infrastructure/mikrotik/demo/fake_mikrotik_client.h"

#include "infrastructure/mikrotik/client_rules.h"
#include "support/clock_wait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::mikrotik;
using namespace tavix::mikrotik::demo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class DemoClientTest : public ::testing::Test {
protected:
    // Runs the task, moving the test clock on in steps of the latency until it ends.
    template <typename T> T await(QCoro::Task<T> task) {
        return test::waitForAdvancing(std::move(task), *clock, FakeMikroTikClient::latency);
    }
    // Returns the exception the task threw, or a null pointer when it completed, so a test can
    // assert on an error without try/catch of its own.
    template <typename T> std::exception_ptr failure(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    // The ASSERT here leaves only this helper on a non-MikroTik or null error. The calling test
    // goes on, with the failure already recorded.
    static void expectError(const std::exception_ptr &error, const QString &message, std::optional<int> code) {
        const MikroTikException *e = asMikroTikException(error);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->message(), message);
        EXPECT_EQ(e->code(), code);
    }
    static QStringList namesOf(const QList<RouterHotspotUser> &users) {
        QStringList names;
        for (const RouterHotspotUser &user : users) {
            names << user.name;
        }
        return names;
    }

    // Declared before `demo` because members are built in declaration order and the client is
    // constructed with this clock.
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>();
    FakeMikroTikClient demo{clock};
};

// At 59 ms the ping must still be pending, and one more millisecond must let it finish. This pins
// the latency at 60 ms of test-clock time, not wall time.
TEST_F(DemoClientTest, EveryOperationWaitsSixtyMillisecondsOfTheClock) {
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await demo.ping();
        done = true;
    };
    auto running = run();
    clock->advance(59ms);
    // Lets any continuation that is already due run, so the negative check below can actually fail
    // if the delay were shorter.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock->advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_TRUE(demo.isDemo());
    EXPECT_EQ(demo.displayName(), u"وضع تجريبي (Demo)"_s);
    // A call made after close still succeeds, as the identity read below shows.
    demo.close();
    EXPECT_EQ(await(demo.getSystemIdentity()), u"Demo-Router"_s);
}

TEST_F(DemoClientTest, SeededUsersAppearOnTheFirstListing) {
    // Before any full listing, only the two base users exist, so the username set lacks the
    // samples.
    const QSet<QString> before = await(demo.getHotspotUsernames());
    EXPECT_EQ(before, (QSet<QString>{u"admin"_s, u"test1"_s}));
    const QList<RouterHotspotUser> users = await(demo.listHotspotUsers());
    EXPECT_EQ(namesOf(users),
              (QStringList{u"admin"_s, u"test1"_s, u"839210000"_s, u"839210731"_s, u"839211462"_s, u"839212193"_s,
                           u"77102000"_s, u"77102017"_s, u"77102034"_s, u"66051234"_s, u"66059876"_s,
                           u"55123321"_s, u"44112233"_s}));
    EXPECT_EQ(users.at(0).profile, u"default"_s);
    // Index 3 holds the second sample: index 0 is admin, 1 is test1 and 2 is the first sample,
    // whose id is `*100`.
    const RouterHotspotUser &second = users.at(3);
    EXPECT_EQ(second.comment, u"DEMO sample 2"_s);
    EXPECT_EQ(second.profile, u"1GB-1D"_s);
    EXPECT_EQ(second.limitUptime, u"1d"_s);
    EXPECT_EQ(second.uptime, u"2h13m"_s);
    EXPECT_EQ(second.bytesOut, 96000000);
    EXPECT_EQ(users.at(2).id, u"*100"_s);
    const qint64 now = clock->now().toSecsSinceEpoch();
    // The continuous sample's expiry is derived from the test clock at listing time minus 3600
    // seconds, so it stays in step with the fixture's clock.
    EXPECT_EQ(users.at(9).comment, u"DEMO continuous ZQV=86400 ZQE="_s + QString::number(now - 3600));
    EXPECT_TRUE(users.at(9).disabled);
    EXPECT_FALSE(users.at(9).limitUptime.has_value());
    EXPECT_EQ(users.at(12).bytesOut, 9663676416LL);
    // Ids stay the same on later reads.
    EXPECT_EQ(await(demo.listHotspotUsers()).at(0).id, users.at(0).id);
}

// Adding reports every name in the batch, including one that already exists. The existing user
// keeps its own fields, as the password checks below show.
TEST_F(DemoClientTest, AddingListingAndRemovingUsers) {
    RouterHotspotUser fresh;
    fresh.name = u"card1"_s;
    fresh.password = u"pw1"_s;
    fresh.profile = u"1GB-1D"_s;
    RouterHotspotUser taken;
    taken.name = u"admin"_s;
    taken.password = u"other"_s;
    const QList<RouterHotspotUser> batch{fresh, taken};
    EXPECT_EQ(await(demo.addHotspotUsers(batch)), (QStringList{u"card1"_s, u"admin"_s}));

    const QList<RouterHotspotUser> hidden = await(demo.listHotspotUsers());
    // Passing true includes passwords; the default listing leaves them empty.
    const QList<RouterHotspotUser> shown = await(demo.listHotspotUsers(true));
    // The index taken from one listing is used on the other, which relies on both listings
    // returning users in the same order.
    const qsizetype at = namesOf(shown).indexOf(u"card1"_s);
    EXPECT_TRUE(hidden.at(at).password.isEmpty());
    EXPECT_EQ(shown.at(at).password, u"pw1"_s);
    EXPECT_TRUE(shown.at(0).password.isEmpty()) << "the existing admin was left as it was";

    // A repeated name is reported once: the second `44112233` is neither removed again nor counted
    // as not found.
    const QStringList names{u"44112233"_s, u"nobody"_s, u"44112233"_s};
    const RemoveUsersReport report = await(demo.removeHotspotUsers(names));
    EXPECT_EQ(report.removed, QStringList{u"44112233"_s});
    EXPECT_EQ(report.notFound, QStringList{u"nobody"_s});
    EXPECT_TRUE(report.failed.isEmpty());
}

// Ids are applied in order and the call throws at the first unknown id. The ids before it keep
// their change, so index 2 ends up with the new profile despite the error.
TEST_F(DemoClientTest, UpdatesByIdStopAtTheFirstUnknownId) {
    const QList<RouterHotspotUser> users = await(demo.listHotspotUsers());
    const QString first = *users.at(2).id;
    const QStringList ids{first, u"*FFFF"_s};
    expectError(failure(demo.setHotspotUsersProfile(ids, u"5GB-7D"_s)), u"الراوتر: no such item (*FFFF)"_s, 400);
    EXPECT_EQ(await(demo.listHotspotUsers()).at(2).profile, u"5GB-7D"_s);

    HotspotUserUpdate update;
    update.comment = u"edited"_s;
    await(demo.updateHotspotUser(first, update));
    const RouterHotspotUser edited = await(demo.listHotspotUsers()).at(2);
    EXPECT_EQ(edited.comment, u"edited"_s);
    // The limit uptime follows the profile set earlier. An update that carries only a comment
    // leaves it alone.
    EXPECT_EQ(edited.limitUptime, u"7d"_s);

    await(demo.resetHotspotUserCounters({first}));
    const RouterHotspotUser reset = await(demo.listHotspotUsers()).at(2);
    EXPECT_EQ(reset.uptime, u"0s"_s);
    EXPECT_EQ(reset.bytesIn, 0);
}

// The four seeded sessions grow their byte counters on every read. Disabling a user removes its
// session immediately, and the refresh call below restores the seeded set.
TEST_F(DemoClientTest, SessionsMoveOnEveryReadAndDisablingAUserDropsItsSession) {
    const QList<ActiveHotspotUser> first = await(demo.getActiveUsers());
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first.at(0).user, u"839210000"_s);
    EXPECT_EQ(first.at(0).loginBy, u"mac-cookie"_s);
    EXPECT_EQ(first.at(3).address, u"10.5.50.23"_s);
    EXPECT_GE(first.at(0).bytesIn, 12000000);
    // The first read's counter lies in [12000000, 12400000), so the growth per read is bounded and
    // predictable.
    EXPECT_LT(first.at(0).bytesIn, 12000000 + 400000);
    const QList<ActiveHotspotUser> second = await(demo.getActiveUsers());
    EXPECT_GE(second.at(0).bytesIn, first.at(0).bytesIn);

    const QList<RouterHotspotUser> users = await(demo.listHotspotUsers());
    // Index 2 is user 839210000, the owner of the first session, so after disabling it the next
    // session moves to the front.
    await(demo.setHotspotUsersDisabled({*users.at(2).id}, true));
    const QList<ActiveHotspotUser> left = await(demo.getActiveUsers());
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left.at(0).user, u"839210731"_s);

    const RouterRefreshReport report = await(demo.refreshRouter(true, true, false, true));
    EXPECT_EQ(report.sessions, 3);
    EXPECT_EQ(report.connections, 340);
    EXPECT_EQ(report.cookies, 0);
    EXPECT_TRUE(report.dnsFlushed);
    EXPECT_EQ(await(demo.getActiveUsers()).size(), 4) << "the seeded sessions come back";
}

// A second client on the same clock must report identical figures at every step, so the values
// depend on call count and clock, not on randomness.
TEST_F(DemoClientTest, FiguresRepeatForAFreshClientAndTheMinuteCounterWraps) {
    FakeMikroTikClient other(clock);
    QList<qint64> loads;
    for (int i = 1; i <= 61; ++i) {
        const RouterResource mine = await(demo.getSystemResource());
        const RouterResource theirs = await(other.getSystemResource());
        EXPECT_EQ(mine, theirs);
        EXPECT_GE(mine.cpuLoad, 1);
        EXPECT_LE(mine.cpuLoad, 99);
        EXPECT_LE(mine.freeMemory, 173435456);
        EXPECT_GT(mine.freeMemory, 173435456 - 20000000);
        // The minute field is the call number modulo 60. Call 1 shows `3d14h1m`, call 60 shows
        // `3d14h0m` and call 61 wraps to `3d14h1m`.
        EXPECT_EQ(mine.uptime, u"3d14h"_s + QString::number(i % 60) + u'm');
        loads << mine.cpuLoad;
    }
    // More than five distinct loads over 61 reads shows the CPU figure actually varies.
    EXPECT_GT(QSet<qint64>(loads.cbegin(), loads.cend()).size(), 5);
}

TEST_F(DemoClientTest, ProfilesFollowTheirUsers) {
    await(demo.removeHotspotProfile(u"1GB-1D"_s)); // no sample record exists yet
    // This listing seeds the samples, which put 5GB-7D and UNLIMITED-30D in use.
    await(demo.listHotspotUsers());
    expectError(failure(demo.removeHotspotProfile(u"5GB-7D"_s)), u"الراوتر: profile is in use"_s, 400);
    expectError(failure(demo.removeHotspotProfile(u"UNLIMITED-30D"_s)), u"الراوتر: profile is in use"_s, 400);
    expectError(failure(demo.removeHotspotProfile(u"nope"_s)), u"البروفايل \"nope\" غير موجود على الراوتر"_s, 404);

    HotspotProfileSpec spec;
    spec.name = u"3GB-3D"_s;
    spec.rateLimit = u"2M/2M"_s;
    spec.sharedUsers = 2;
    spec.onLogin = u":log info x"_s;
    await(demo.addHotspotProfile(spec));
    // A duplicate add fails with no code attached.
    expectError(failure(demo.addHotspotProfile(spec)), u"البروفايل 3GB-3D موجود مسبقاً"_s, std::nullopt);
    const QList<HotspotProfileInfo> infos = await(demo.getHotspotProfileInfos());
    // New profiles are appended after the existing ones.
    ASSERT_EQ(infos.last().name, u"3GB-3D"_s);
    EXPECT_EQ(infos.last().sharedUsers, 2);
    EXPECT_EQ(infos.last().onLogin, u":log info x"_s);
    await(demo.removeHotspotProfile(u"3GB-3D"_s));
    EXPECT_FALSE(await(demo.getHotspotProfiles()).contains(u"3GB-3D"_s));
    for (const HotspotProfileInfo &info : await(demo.getHotspotProfileInfos())) {
        EXPECT_NE(info.name, u"3GB-3D"_s) << "its on-login script went with it";
    }
}

TEST_F(DemoClientTest, BackupsAndTheExportSimulation) {
    // A name without the `.backup` suffix gets it appended; a name that already ends with it is
    // kept as is. A password makes the stored content the encrypted marker read back below.
    await(demo.saveSystemBackup(u"daily"_s));
    await(demo.saveSystemBackup(u"secure.backup"_s, u"pw"_s));
    const QList<RouterFileInfo> files = await(demo.listFiles());
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).name, u"daily.backup"_s);
    EXPECT_EQ(files.at(0).type, u"backup"_s);
    EXPECT_EQ(files.at(0).size, 13);
    EXPECT_EQ(files.at(1).name, u"secure.backup"_s);
    EXPECT_EQ(await(demo.readTextFile(u"secure.backup"_s)), u"BINARY-BACKUP-ENC"_s);

    struct Case {
        QString source;
        std::optional<QString> file;
    };
    const QList<Case> cases{
        {u"/export file=cfg"_s, u"cfg.rsc"_s},
        {u":delay 1s\n/export compact show-sensitive file=\"cfg2.rsc\"\n:log info done"_s, u"cfg2.rsc"_s},
        {u":log info nothing"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        // Builds names s0, s1 and s2 from each case's index in the list, by pointer difference.
        const QString name = u"s"_s + QString::number(&c - cases.data());
        await(demo.putScript(RouterScriptSpec{name, c.source, u"read"_s, QString()}));
        const qsizetype before = await(demo.listFiles()).size();
        await(demo.runScript(name));
        const QList<RouterFileInfo> after = await(demo.listFiles());
        // An `/export ... file=` line anywhere in the script creates one file. A bare name gains
        // `.rsc`, and a quoted name loses its quotes. A script without an export adds no file.
        if (c.file) {
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.last().name, *c.file);
            EXPECT_EQ(after.last().size, 183);
            EXPECT_EQ(await(demo.readTextFile(*c.file)), FakeMikroTikClient::exportText());
        } else {
            EXPECT_EQ(after.size(), before);
        }
        // Every run writes exactly one log line of the form `<name>: run`, whether or not it
        // exported.
        EXPECT_EQ(await(demo.getLogs({name + u": run"_s}, 10)).size(), 1);
    }
    expectError(failure(demo.readTextFile(u"missing.txt"_s)), u"الملف \"missing.txt\" غير موجود على الراوتر"_s, 404);
    // The exported file is 183 bytes, so a 100-byte read limit fails.
    expectError(failure(demo.readTextFile(u"cfg.rsc"_s, 100)), u"الملف أكبر من المسموح"_s, std::nullopt);
    expectError(failure(demo.runScript(u"ghost"_s)), u"السكربت \"ghost\" غير موجود على الراوتر"_s, 404);
}

// The status reports no script until ensureValidityEngine installs one at version 8 with its
// scheduler enabled. Replacing the script with text of its own leaves the installed version empty.
TEST_F(DemoClientTest, ValidityEngineStatus) {
    EXPECT_FALSE(await(demo.getValidityEngineStatus()).scriptPresent);
    await(demo.ensureValidityEngine());
    ValidityEngineStatus status = await(demo.getValidityEngineStatus());
    EXPECT_EQ(status.installedVersion, 8);
    EXPECT_TRUE(status.schedulerEnabled);
    await(demo.setSchedulerDisabled(ValidityEngine::name, true));
    EXPECT_FALSE(await(demo.getValidityEngineStatus()).schedulerEnabled);
    await(demo.removeScript(ValidityEngine::name));
    EXPECT_FALSE(await(demo.getValidityEngineStatus()).scriptPresent);
    await(demo.putScript(RouterScriptSpec{ValidityEngine::name, u":log info old"_s, ValidityEngine::policy, QString()}));
    EXPECT_FALSE(await(demo.getValidityEngineStatus()).installedVersion.has_value());
    expectError(failure(demo.setSchedulerDisabled(u"ghost"_s, true)), u"المجدول \"ghost\" غير موجود على الراوتر"_s,
                404);
}

TEST_F(DemoClientTest, CommandPaths) {
    // A path without a leading slash, or only spaces, is rejected before any router work.
    for (const QString &bad : {u"system/resource/print"_s, u"   "_s}) {
        expectError(failure(demo.runCommandPath(bad)), u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s,
                    std::nullopt);
    }
    // A trailing slash is accepted. This is the first successful resource read in this test, hence
    // minute 1 in the uptime.
    const QList<TextRow> resource = await(demo.runCommandPath(u"/system/resource/print/"_s));
    ASSERT_EQ(resource.size(), 1);
    EXPECT_EQ(resource.first().value(u"architecture-name"_s), u"arm"_s);
    EXPECT_EQ(resource.first().value(u"uptime"_s), u"3d14h1m"_s);

    TextRow params{{u"name"_s, u"x"_s}, {u"password"_s, u"y"_s}};
    // Commands with no demo model are answered with an echo of the path and parameters but do not
    // change state. The user listing below still has only the seeded 13 rows.
    const QList<TextRow> added = await(demo.runCommandPath(u"/ip/hotspot/user/add"_s, params));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().value(u"message"_s), u"وضع تجريبي: نُفّذ /ip/hotspot/user/add"_s);
    EXPECT_EQ(added.first().value(u"params"_s), u"{name: x, password: y}"_s);
    const QList<TextRow> users = await(demo.runCommandPath(u"/ip/hotspot/user/print"_s));
    EXPECT_EQ(users.size(), 13) << "the listing seeds the samples and the add changed nothing";
    EXPECT_EQ(users.at(12).value(u"disabled"_s), u"true"_s);
    EXPECT_EQ(await(demo.runCommandPath(u"/interface"_s)).size(), 3);
}

TEST_F(DemoClientTest, BlockingAndRemoteAccess) {
    // Addresses are trimmed and compared without regard to case, so the second call blocks the
    // same device and only one entry results. The stored comment is the fixed tag, not the label
    // passed in.
    await(demo.blockDevice(u" aa:bb:cc:dd:ee:ff "_s, u" lobby "_s));
    await(demo.blockDevice(u"AA:BB:CC:DD:EE:FF"_s));
    const QList<BlockedDevice> blocked = await(demo.listBlockedDevices());
    ASSERT_EQ(blocked.size(), 1);
    EXPECT_EQ(blocked.first().comment, u"ZRQ:mac-block"_s);
    expectError(failure(demo.blockDevice(u"  "_s)), ClientRules::emptyMacText, std::nullopt);

    await(demo.blockSite(u"https://www.Example.com/path?x=1"_s));
    await(demo.blockSite(u"abc.org"_s));
    EXPECT_EQ(await(demo.listBlockedSites()), (QStringList{u"abc.org"_s, u"example.com"_s}));
    await(demo.unblockSite(u"example.com"_s));
    EXPECT_EQ(await(demo.listBlockedSites()), QStringList{u"abc.org"_s});

    EXPECT_TRUE(await(demo.setTtlRule(true)).allEnabled);
    // The returned setup carries a 13-character password and the same status that getRemoteAccess
    // reports afterwards.
    const RemoteAccessSetup setup = await(demo.enableRemoteAccess(true));
    EXPECT_EQ(setup.apiUser, u"tavix-api"_s);
    EXPECT_EQ(setup.password.size(), 13);
    EXPECT_EQ(setup.status, await(demo.getRemoteAccess()));
    EXPECT_EQ(setup.status.routerAddresses, QStringList{u"10.10.10.1"_s});
}

} // namespace
