// The router client contract as the test double keeps it; later clients are held to the same rules.
#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

namespace {

// Builds a hotspot user whose only varying field is the name. The password and profile are fixed,
// so seeding state and building requests stay short.
RouterHotspotUser user(const QString &name) {
    RouterHotspotUser u;
    u.name = name;
    u.password = u"pw"_s;
    u.profile = u"default"_s;
    return u;
}

// Runs the task to completion and returns the message of the MikroTikException it throws, or a
// fixed marker text if it succeeds. Exceptions of any other type are not caught here, so they
// reach gtest as errors rather than as a text mismatch.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        tavix::test::waitFor(std::move(task));
    } catch (const MikroTikException &e) {
        return e.message();
    }
    return u"(no failure)"_s;
}

} // namespace

// Checks the pure helpers. uniqueIds keeps the first occurrence of each id in order and drops
// empty ids, so {*1, "", *2, *1} becomes {*1, *2}. Five items in chunks of 2 give 3 chunks, and an
// empty list gives no chunks at all.
TEST(ClientRules, CleansIdsPathsAndMacs) {
    EXPECT_EQ(ClientRules::uniqueIds({u"*1"_s, u""_s, u"*2"_s, u"*1"_s}), (QStringList{u"*1"_s, u"*2"_s}));
    EXPECT_EQ(ClientRules::chunks(QStringList(5, u"x"_s), 2).size(), 3);
    EXPECT_TRUE(ClientRules::chunks({}, 50).isEmpty());
    // Trailing slashes are trimmed. A path without a leading slash, an empty path, or a path that
    // is only a slash throws instead of being sent.
    EXPECT_EQ(ClientRules::commandPath(u"/system/resource/print//"_s), u"/system/resource/print"_s);
    for (const auto &bad : {u"system/resource/print"_s, u""_s, u"/"_s}) {
        EXPECT_THROW(ClientRules::commandPath(bad), MikroTikException);
    }
    // MAC addresses are trimmed and upper-cased. One that is blank after trimming throws.
    EXPECT_EQ(ClientRules::blockedMac(u" aa:bb:cc:dd:ee:ff "_s), u"AA:BB:CC:DD:EE:FF"_s);
    EXPECT_THROW(ClientRules::blockedMac(u"   "_s), MikroTikException);
    // missingItem builds the not-found exception: code 404 and a message naming both the item kind
    // and the item name.
    const auto missing = ClientRules::missingItem(RouterItemKind::serverProfile, u"hsprof1"_s);
    EXPECT_EQ(missing.message(), u"بروفايل خادم الهوتسبوت \"hsprof1\" غير موجود على الراوتر"_s);
    EXPECT_EQ(missing.code(), 404);
    // The NTP report joins the servers with commas, no spaces, inside parentheses.
    EXPECT_EQ(ClientRules::ntpEnabledReport({u"a.org"_s, u"b.org"_s}), u"فُعّل NTP (a.org,b.org)"_s);
}

// close() may be called twice without harm. After it, every operation fails with closedText,
// unless setWorksAfterClose(true) was set before closing.
TEST(InMemoryMikroTikClient, ClosedClientFailsEveryOperation) {
    test::InMemoryMikroTikClient router;
    router.close();
    router.close();
    EXPECT_EQ(failureOf(router.ping()), ClientRules::closedText);
    EXPECT_EQ(failureOf(router.listHotspotUsers()), ClientRules::closedText);

    test::InMemoryMikroTikClient demo;
    demo.setWorksAfterClose(true);
    demo.close();
    EXPECT_NO_THROW(tavix::test::waitFor(demo.ping()));
}

// Requests with nothing to do complete without recording a call. This covers empty name lists, an
// empty removal list, an update with no fields, and a disable request whose only id is empty.
TEST(InMemoryMikroTikClient, EmptyRequestsSendNothing) {
    test::InMemoryMikroTikClient router;
    EXPECT_TRUE(tavix::test::waitFor(router.getHotspotUsersByNames({})).isEmpty());
    EXPECT_TRUE(tavix::test::waitFor(router.getScripts({})).isEmpty());
    EXPECT_TRUE(tavix::test::waitFor(router.getSchedulers({})).isEmpty());
    const auto report = tavix::test::waitFor(router.removeHotspotUsers({}));
    EXPECT_TRUE(report.removed.isEmpty() && report.notFound.isEmpty() && report.failed.isEmpty());
    tavix::test::waitFor(router.updateHotspotUser(u"*1"_s, {}));
    tavix::test::waitFor(router.setHotspotUsersDisabled({u""_s}, true));
    EXPECT_TRUE(router.calls.isEmpty());
}

// Adding a name that already exists is not an error. Both names come back, and the store stays at
// 2 users, so "old" is not duplicated.
TEST(InMemoryMikroTikClient, AddsAndRemovesUsersWithReports) {
    test::InMemoryMikroTikClient router;
    router.state.users << user(u"old"_s);
    EXPECT_EQ(tavix::test::waitFor(router.addHotspotUsers({user(u"a"_s), user(u"old"_s)})),
              (QStringList{u"a"_s, u"old"_s}));
    EXPECT_EQ(router.state.users.size(), 2);

    // An injected failure on the first single add surfaces as PartialAddException. It keeps the
    // original code 400 and an empty added list, since nothing went through before the failure.
    router.failNext(u"addHotspotUser"_s, std::make_exception_ptr(MikroTikException(u"رفض"_s, 400)));
    try {
        tavix::test::waitFor(router.addHotspotUsers({user(u"b"_s)}));
        FAIL();
    } catch (const PartialAddException &e) {
        EXPECT_TRUE(e.added().isEmpty());
        EXPECT_EQ(e.code(), 400);
    }

    // Worked numbers: the request has 63 names, with "a" twice, plus "ghost" and u0..u59. After
    // de-duplication 62 remain; "ghost" goes to notFound, and 61 are found. Those 61 split into
    // chunks of 50 and 11. The first chunk fails, so 50 are failed, 11 are removed, and firstError
    // keeps the injected message.
    QStringList many{u"a"_s, u"ghost"_s, u"a"_s};
    for (int i = 0; i < 60; ++i) {
        router.state.users << user(u"u"_s + QString::number(i));
        many << u"u"_s + QString::number(i);
    }
    router.failNext(u"removeHotspotUsersChunk"_s, std::make_exception_ptr(MikroTikException(u"انقطع"_s)));
    const auto report = tavix::test::waitFor(router.removeHotspotUsers(many));
    EXPECT_EQ(report.notFound, QStringList{u"ghost"_s});
    EXPECT_EQ(report.failed.size(), 50);
    EXPECT_EQ(report.removed.size(), 11);
    ASSERT_TRUE(report.firstError);
    EXPECT_EQ(report.firstError->message(), u"انقطع"_s);
    EXPECT_FALSE(report.ok());
}

// With 20 ms of latency, all three tasks are created before any is awaited. A maxInFlight of 3
// shows the client runs them concurrently rather than one after another.
TEST(InMemoryMikroTikClient, ManyOperationsInFlightAtOnce) {
    test::InMemoryMikroTikClient router;
    router.setLatency(std::chrono::milliseconds(20));
    auto both = [&]() -> QCoro::Task<int> {
        auto identity = router.getSystemIdentity();
        auto users = router.listHotspotUsers();
        auto resource = router.getSystemResource();
        co_await identity;
        co_await users;
        co_await resource;
        co_return router.maxInFlight();
    };
    EXPECT_EQ(tavix::test::waitFor(both()), 3);
}

// Running an absent script or toggling an absent scheduler fails with a not-found message.
// Removing an absent script succeeds silently.
TEST(InMemoryMikroTikClient, KeepsLookupAndBlockingRules) {
    test::InMemoryMikroTikClient router;
    EXPECT_EQ(failureOf(router.runScript(u"nope"_s)), u"السكربت \"nope\" غير موجود على الراوتر"_s);
    EXPECT_EQ(failureOf(router.setSchedulerDisabled(u"nope"_s, true)),
              u"المجدول \"nope\" غير موجود على الراوتر"_s);
    EXPECT_NO_THROW(tavix::test::waitFor(router.removeScript(u"nope"_s)));
    EXPECT_EQ(failureOf(router.runCommandPath(u"system/resource/print"_s)),
              u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s);
    EXPECT_EQ(failureOf(router.blockDevice(u"  "_s)), ClientRules::emptyMacText);

    // Blocking the same MAC again in a different case changes nothing. One entry stays, and its
    // comment keeps the first call's trimmed label after the fixed prefix.
    tavix::test::waitFor(router.blockDevice(u"aa:bb:cc:dd:ee:ff"_s, u" لابتوب "_s));
    tavix::test::waitFor(router.blockDevice(u"AA:BB:CC:DD:EE:FF"_s));
    ASSERT_EQ(router.state.blockedDevices.size(), 1);
    EXPECT_EQ(router.state.blockedDevices[0].comment, u"ZRQ:mac-block لابتوب"_s);
    // Both calls reduce to the same lower-case bare host, with no scheme, path or www, so only one
    // site is listed.
    tavix::test::waitFor(router.blockSite(u"https://www.YouTube.com/watch"_s));
    tavix::test::waitFor(router.blockSite(u"youtube.com"_s));
    EXPECT_EQ(tavix::test::waitFor(router.listBlockedSites()), QStringList{u"youtube.com"_s});
}

// About 5000 repetitions of Arabic text are stored as UTF-8 bytes and must read back identical. A
// reader that truncates the file or splits multi-byte characters would fail here.
TEST(InMemoryMikroTikClient, ReadsFilesAndInstallsTheValidityEngine) {
    test::InMemoryMikroTikClient router;
    const QString arabic = QString(u"مرحبا بالعالم "_s).repeated(5000);
    router.state.files << test::InMemoryMikroTikClient::File{u"notes.txt"_s, u".txt file"_s, arabic.toUtf8()};
    EXPECT_EQ(tavix::test::waitFor(router.readTextFile(u"notes.txt"_s)), arabic);
    try {
        tavix::test::waitFor(router.readTextFile(u"missing.txt"_s));
        FAIL();
    } catch (const MikroTikException &e) {
        EXPECT_EQ(e.code(), 404);
        EXPECT_EQ(e.message(), u"الملف \"missing.txt\" غير موجود على الراوتر"_s);
    }

    // ensureValidityEngine installs engine version 8, with a sufficient script policy and an
    // enabled scheduler that matches.
    tavix::test::waitFor(router.ensureValidityEngine());
    const auto status = tavix::test::waitFor(router.getValidityEngineStatus());
    EXPECT_EQ(status.installedVersion, 8);
    EXPECT_TRUE(status.scriptPolicySufficient && status.schedulerEnabled && status.schedulerMatches);

    // A 403 from putScript is turned into a permission message. A connection timeout instead
    // passes through with its own text unchanged.
    router.failNext(u"putScript"_s, std::make_exception_ptr(MikroTikException(u"x"_s, 403)));
    EXPECT_TRUE(failureOf(router.ensureValidityEngine()).startsWith(u"مستخدم الراوتر لا يملك صلاحية"_s));
    router.failNext(u"putScript"_s, std::make_exception_ptr(
                                        RouterConnectException(RouterConnectFailure::timeout, u"مهلة"_s)));
    EXPECT_EQ(failureOf(router.ensureValidityEngine()), u"مهلة"_s);

    // The first ensureNtp turns NTP on and reports the two servers. The second call finds it
    // already on and returns an empty string.
    EXPECT_EQ(tavix::test::waitFor(router.ensureNtp()), u"فُعّل NTP (time.google.com,pool.ntp.org)"_s);
    EXPECT_EQ(tavix::test::waitFor(router.ensureNtp()), u""_s);
}
