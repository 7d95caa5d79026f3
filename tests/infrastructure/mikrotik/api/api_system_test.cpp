/*
 * Tests the client's system operations against the simulated router held by the ApiClientTest
 * fixture: reading resource, identity and clock, turning NTP on, setting the router date from the
 * computer clock, running typed command paths, and rebooting or resetting. Each test scripts
 * router behaviours through sim, calls a client method, and then checks the exact words the client
 * sent with sent() or the mapped error with expectRouterError. Scripts marked once() affect only
 * the next matching command, so later calls in the same test see the normal simulated answer.
 */
#include "api_client_fixture.h"
#include "support/test_clock.h"

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;

namespace {

// Command paths whose sent word lists the NTP and clock tests inspect.
const QString ntpSet = u"/system/ntp/client/set"_s;
const QString clockSet = u"/system/clock/set"_s;

} // namespace

// Adds a client with a fixed injected clock and a helper that edits simulated router state in
// place.
class ApiSystemTest : public ApiClientTest {
protected:
    // A client whose computer clock reads 2026-03-05 14:07:09 local time.
    RouterOsApiClient &clockedClient() {
        // The injected clock makes the date and time the client sends predictable, so the
        // clock-set tests can compare whole command words.
        auto clock = std::make_shared<tavix::test::TestClock>(
            QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::LocalTime));
        RouterOsApiConfig c = config();
        c.clock = clock;
        // The client is kept in m_clocked so the returned reference stays valid for the rest of
        // the test; a second call replaces the first client.
        m_clocked = makeClient(c);
        return *m_clocked;
    }
    // Writes key=value into the first row of the simulated menu, so it assumes that menu already
    // has a row.
    void setRouter(const QString &key, const QString &value, const QString &menu) {
        sim.menu(menu).first().insert(key, value);
    }

private:
    // Owns the client made by clockedClient(); empty until that method is called.
    std::unique_ptr<RouterOsApiClient> m_clocked;
};

TEST_F(ApiSystemTest, ReadsResourceIdentityAndClock) {
    const RouterResource resource = await(client().getSystemResource());
    EXPECT_EQ(resource.version, u"7.14.3 (stable)"_s);
    EXPECT_EQ(resource.totalMemory, 134217728);
    EXPECT_NO_THROW(await(client().ping()));
    EXPECT_EQ(await(client().getSystemIdentity()), u"MikroTik"_s);
    const RouterClock clock = await(client().getSystemClock());
    EXPECT_EQ(clock.date, u"2026-12-15"_s);
    EXPECT_EQ(clock.timeZoneName, u"UTC"_s);
    EXPECT_EQ(clock.ntpEnabled, false);

    // The NTP state is optional; the clock itself is not.
    sim.script(u"/system/ntp/client/print"_s, Behaviour::trapWith(u"no such command prefix"_s).once());
    // With the NTP print trapped, getSystemClock still succeeds and reports the NTP state as
    // unknown rather than false.
    EXPECT_EQ(await(client().getSystemClock()).ntpEnabled, std::nullopt);
    sim.menu(u"/system/clock"_s).clear();
    // With the clock menu empty, the client gets no row back and reports an unexpected reply
    // naming the menu path.
    expectRouterError(failure(client().getSystemClock()), u"رد غير متوقع من الراوتر لـ /system/clock"_s);
    sim.menu(u"/system/resource"_s).clear();
    // ping() reads /system/resource, so emptying that menu makes ping fail with the same
    // unexpected-reply error.
    expectRouterError(failure(client().ping()), u"رد غير متوقع من الراوتر لـ /system/resource"_s);
}

// When NTP is already enabled, ensureNtp returns an empty report and sends only the time-zone
// autodetect command.
TEST_F(ApiSystemTest, NtpAlreadyOnSendsOnlyTheTimeZoneCommand) {
    setRouter(u"enabled"_s, u"true"_s, u"/system/ntp/client"_s);
    EXPECT_EQ(await(client().ensureNtp()), QString());
    EXPECT_EQ(sent(clockSet), (QList<QStringList>{{clockSet, u"=time-zone-autodetect=yes"_s}}));
    EXPECT_TRUE(sent(ntpSet).isEmpty());
}

// The first NTP set uses the servers parameter; after it is refused as unknown, the client retries
// once with server-dns-names and the same comma-joined list.
TEST_F(ApiSystemTest, NtpFallsBackToServerDnsNames) {
    sim.script(ntpSet, Behaviour::trapWith(u"unknown parameter servers"_s).once());
    const QString report = await(client().ensureNtp());
    EXPECT_EQ(report, ClientRules::ntpEnabledReport(ClientRules::ntpServers));
    const QList<QStringList> sets = sent(ntpSet);
    ASSERT_EQ(sets.size(), 2);
    const QString servers = ClientRules::ntpServers.join(u',');
    EXPECT_EQ(sets.at(0), (QStringList{ntpSet, u"=enabled=yes"_s, u"=servers="_s + servers}));
    EXPECT_EQ(sets.at(1), (QStringList{ntpSet, u"=enabled=yes"_s, u"=server-dns-names="_s + servers}));
    EXPECT_EQ(sim.menu(u"/system/ntp/client"_s).first().value(u"enabled"_s), u"yes"_s);

    // Both refused: the failure reaches the caller.
    setRouter(u"enabled"_s, u"false"_s, u"/system/ntp/client"_s);
    // Without once(), every NTP set is trapped, so both forms fail and the error reaches the
    // caller.
    sim.script(ntpSet, Behaviour::trapWith(u"not enough permissions (9)"_s));
    EXPECT_NE(failure(client().ensureNtp()), nullptr);
}

// With a router date of year 1970, ensureNtp sends the time-zone command and then the computer's
// date and time. The ISO form is trapped, so a third set retries in the month-name form.
TEST_F(ApiSystemTest, AnImplausibleRouterDateIsSetFromTheComputerClock) {
    setRouter(u"date"_s, u"jan/01/1970"_s, u"/system/clock"_s);
    setRouter(u"enabled"_s, u"true"_s, u"/system/ntp/client"_s);
    // withWord limits the trap to sets that carry the ISO date word, so the time-zone command and
    // the month-name retry both go through.
    sim.script(clockSet, Behaviour::trapWith(u"invalid value for argument date"_s).withWord(u"=date=2026-03-05"_s));
    EXPECT_EQ(await(clockedClient().ensureNtp()), QString());
    const QList<QStringList> sets = sent(clockSet);
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets.at(1), (QStringList{clockSet, u"=date=2026-03-05"_s, u"=time=14:07:09"_s}));
    EXPECT_EQ(sets.at(2), (QStringList{clockSet, u"=date=mar/05/2026"_s, u"=time=14:07:09"_s}));

    // A plausible year is left alone.
    sim.clearReceived();
    setRouter(u"date"_s, u"2025-06-01"_s, u"/system/clock"_s);
    await(client().ensureNtp());
    // With a plausible year, only the time-zone command is sent.
    EXPECT_EQ(sent(clockSet).size(), 1);
}

// runCommandPath trims surrounding blanks and a trailing slash before sending, and turns params
// into =key=value words.
TEST_F(ApiSystemTest, TypedCommandsArePathsAndOnlyReadsAreSentAgain) {
    const QList<TextRow> rows = await(client().runCommandPath(u"  /system/identity/print/ "_s));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(u"name"_s), u"MikroTik"_s);
    EXPECT_EQ(sent(u"/system/identity/print"_s).size(), 1);

    const TextRow params{{u"name"_s, u"edge"_s}};
    EXPECT_TRUE(await(client().runCommandPath(u"/system/identity/set"_s, params)).isEmpty());
    EXPECT_EQ(sent(u"/system/identity/set"_s).value(0),
              (QStringList{u"/system/identity/set"_s, u"=name=edge"_s}));

    const qsizetype before = sim.received().size();
    // A path without a leading slash, or a blank one, is rejected before anything is sent, which
    // the unchanged received count checks.
    for (const auto &bad : {u"ip/address/print"_s, u"  "_s}) {
        expectRouterError(failure(client().runCommandPath(bad)),
                          u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s);
    }
    EXPECT_EQ(sim.received().size(), before);

    // A lost connection: the read is sent again, the write never.
    sim.script(u"/ip/address/print"_s, Behaviour::dropConnection().once());
    // A print is a read, so after the dropped connection it is sent again and succeeds, which
    // gives two sends.
    EXPECT_NO_THROW(await(client().runCommandPath(u"/ip/address/print"_s)));
    EXPECT_EQ(sent(u"/ip/address/print"_s).size(), 2);
    sim.script(u"/ip/address/add"_s, Behaviour::dropConnection().once());
    const TextRow address{{u"address"_s, u"10.0.0.1/24"_s}, {u"interface"_s, u"ether2"_s}};
    // An add is a write, so the lost connection is reported and the command is sent only once.
    expectRouterError(failure(client().runCommandPath(u"/ip/address/add"_s, address)),
                      u"انقطع الاتصال بالراوتر (127.0.0.1) — أعد المحاولة"_s);
    EXPECT_EQ(sent(u"/ip/address/add"_s).size(), 1);

    sim.script(u"/ip/address/remove"_s, Behaviour::trapWith(u"no such item"_s));
    // A trap from the router becomes a 400 error whose message prefixes the router's text.
    expectRouterError(failure(client().runCommandPath(u"/ip/address/remove"_s)), u"الراوتر: no such item"_s, 400);
    EXPECT_TRUE(RouterOsApiClient::isReadCommand(u"/interface/monitor"_s));
    EXPECT_FALSE(RouterOsApiClient::isReadCommand(u"/system/reboot"_s));
}

// For reboot, a dropped connection counts as success and the command is not resent. A trap still
// fails, here as 403 for missing permissions.
TEST_F(ApiSystemTest, ARouterGoingAwayCountsAsDoneButARefusalDoesNot) {
    sim.script(u"/system/reboot"_s, Behaviour::dropConnection().once());
    EXPECT_NO_THROW(await(client().rebootRouter()));
    EXPECT_EQ(sent(u"/system/reboot"_s).size(), 1);
    sim.script(u"/system/reboot"_s, Behaviour::trapWith(u"not enough permissions (9)"_s).once());
    const std::exception_ptr refused = failure(client().rebootRouter());
    ASSERT_NE(asMikroTikException(refused), nullptr);
    EXPECT_EQ(asMikroTikException(refused)->code(), 403);

    // A fatal reply to reset-configuration counts as the router going away, so resetAndRun
    // succeeds.
    sim.script(u"/system/reset-configuration"_s, Behaviour::fatalWith(u"rebooting"_s).once());
    EXPECT_NO_THROW(await(client().resetAndRun(u"tavix-setup.rsc"_s)));
    EXPECT_EQ(sent(u"/system/reset-configuration"_s).value(0),
              (QStringList{u"/system/reset-configuration"_s, u"=no-defaults=yes"_s, u"=keep-users=yes"_s,
                           u"=skip-backup=yes"_s, u"=run-after-reset=tavix-setup.rsc"_s}));
}
