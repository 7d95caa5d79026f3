// The clock and NTP, blocking, the anti-tethering rule, refresh, remote access and typed
// commands over REST, against the REST side of the simulated router.

#include "infrastructure/mikrotik/api/api_client_fixture.h"
#include "rest_client_fixture.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

using namespace tavix;
using namespace tavix::mikrotik;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;

namespace {

QJsonObject bodyOf(const RestRequest &request) {
    return QJsonDocument::fromJson(request.body).object();
}

QByteArray refusal(const QString &detail) {
    return QJsonDocument(QJsonObject{{u"error"_s, 400}, {u"message"_s, u"Bad Request"_s}, {u"detail"_s, detail}})
        .toJson(QJsonDocument::Compact);
}

const QString ntpServerList = u"time.google.com,pool.ntp.org"_s;

class RestSystemTest : public RestClientTest {
protected:
    RestSystemTest() {
        RouterOsRestConfig c = config();
        c.clock = std::make_shared<tavix::test::TestClock>(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        resetClient(c);
    }

    // Rows of a menu that only need an id.
    QStringList addRows(const QString &path, int count) {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            ids << sim.addRow(path, {{u"comment"_s, QString::number(i)}});
        }
        return ids;
    }
    TextRow &routerClock() { return sim.menu(u"/system/clock"_s).first(); }
    TextRow &ntpClient() { return sim.menu(u"/system/ntp/client"_s).first(); }
    QList<RestRequest> writes() const {
        QList<RestRequest> out;
        for (const RestRequest &request : server.requests()) {
            if (request.method != "GET") {
                out << request;
            }
        }
        return out;
    }
};

// ---- clock and NTP ----

TEST_F(RestSystemTest, ARouterStuckIn1970GetsTheComputersTimeAndNtp) {
    routerClock().insert(u"date"_s, u"jan/01/1970"_s);
    routerClock().insert(u"time"_s, u"00:03:10"_s);

    EXPECT_EQ(await(client().ensureNtp()), ClientRules::ntpEnabledReport(ClientRules::ntpServers));

    EXPECT_EQ(routerClock().value(u"date"_s), u"2024-03-05"_s);
    EXPECT_EQ(routerClock().value(u"time"_s), u"07:08:09"_s);
    EXPECT_EQ(routerClock().value(u"time-zone-autodetect"_s), u"yes"_s);
    EXPECT_EQ(ntpClient().value(u"enabled"_s), u"true"_s);
    EXPECT_EQ(ntpClient().value(u"servers"_s), ntpServerList);
    // Time zone, one date form, NTP.
    EXPECT_EQ(server.requests("POST", u"/system/clock/set"_s).size(), 2);
    EXPECT_EQ(server.requests("POST", u"/system/ntp/client/set"_s).size(), 1);
}

TEST_F(RestSystemTest, RefusedWritesFallBackToTheOtherForms) {
    routerClock().insert(u"date"_s, u"1970-01-01"_s);
    // The time-zone request and the first date form are refused.
    server.script(u"/system/clock/set"_s, RestBehaviour::replyWith(400, refusal(u"unknown parameter"_s)).limit(2));
    server.script(u"/system/ntp/client/set"_s, RestBehaviour::replyWith(400, refusal(u"unknown parameter servers"_s)).once());

    EXPECT_EQ(await(client().ensureNtp()), ClientRules::ntpEnabledReport(ClientRules::ntpServers));

    EXPECT_EQ(routerClock().value(u"date"_s), u"mar/05/2024"_s);
    EXPECT_EQ(routerClock().value(u"time"_s), u"07:08:09"_s);
    const QList<RestRequest> ntpWrites = server.requests("POST", u"/system/ntp/client/set"_s);
    ASSERT_EQ(ntpWrites.size(), 2);
    EXPECT_EQ(bodyOf(ntpWrites.at(0)), (QJsonObject{{u"enabled"_s, u"true"_s}, {u"servers"_s, ntpServerList}}));
    EXPECT_EQ(bodyOf(ntpWrites.at(1)), (QJsonObject{{u"enabled"_s, u"true"_s}, {u"server-dns-names"_s, ntpServerList}}));
    EXPECT_EQ(ntpClient().value(u"enabled"_s), u"true"_s);

    // Both ways refused: the second refusal reaches the caller.
    ntpClient().insert(u"enabled"_s, u"false"_s);
    server.script(u"/system/ntp/client/set"_s, RestBehaviour::replyWith(400, refusal(u"no"_s)).limit(2));
    expectRouterError(failure(client().ensureNtp()), u"الراوتر: Bad Request no (400)"_s, 400);
}

TEST_F(RestSystemTest, TheClockIsWrittenOnlyWhenItsYearIsImplausible) {
    struct Case {
        QString date;
        bool ntpOn;
        int clockWrites; // the time-zone request plus the date writes
        bool ntpWritten;
    };
    const QList<Case> cases{
        {u"jan/02/2024"_s, false, 1, true},
        {u"2031-07-30"_s, true, 1, false},
        {u"1970-01-01"_s, true, 2, false},
        {u"jan/01/2100"_s, true, 2, false},
        {QString(), true, 1, false}, // nothing to judge: left alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toStdString());
        server.clearRequests();
        routerClock().insert(u"date"_s, c.date);
        ntpClient().insert(u"enabled"_s, c.ntpOn ? u"true"_s : u"false"_s);

        const QString report = await(client().ensureNtp());

        EXPECT_EQ(report.isEmpty(), c.ntpOn);
        EXPECT_EQ(server.requests("POST", u"/system/clock/set"_s).size(), c.clockWrites);
        EXPECT_EQ(bodyOf(server.requests("POST", u"/system/clock/set"_s).first()),
                  (QJsonObject{{u"time-zone-autodetect"_s, u"yes"_s}}));
        EXPECT_EQ(server.requests("GET", u"/system/clock"_s).size(), 1);
        EXPECT_EQ(server.requests("POST", u"/system/ntp/client/set"_s).isEmpty(), !c.ntpWritten);
        if (c.clockWrites == 1) {
            EXPECT_EQ(routerClock().value(u"date"_s), c.date);
        }
    }
}

TEST_F(RestSystemTest, TheClockIsShownWithoutAnUnreadableNtpClient) {
    routerClock() = {{u".id"_s, u"*1"_s},
                     {u"date"_s, u"2025-01-09"_s},
                     {u"time"_s, u"12:30:00"_s},
                     {u"gmt-offset"_s, u"+03:00"_s},
                     {u"time-zone-name"_s, u"Asia/Baghdad"_s}};
    ntpClient().insert(u"enabled"_s, u"true"_s);
    EXPECT_EQ(await(client().getSystemClock()).ntpEnabled, std::optional<bool>(true));

    for (const RestBehaviour &behaviour : {RestBehaviour::replyWith(403, refusal(u"not allowed"_s)),
                                           RestBehaviour::replyWith(200, "[]")}) {
        server.clearScripts();
        server.script(u"/system/ntp/client"_s, behaviour);
        const RouterClock clock = await(client().getSystemClock());
        EXPECT_EQ(clock.date, u"2025-01-09"_s);
        EXPECT_EQ(clock.time, u"12:30:00"_s);
        EXPECT_EQ(clock.gmtOffset, u"+03:00"_s);
        EXPECT_EQ(clock.timeZoneName, u"Asia/Baghdad"_s);
        EXPECT_FALSE(clock.ntpEnabled.has_value());
    }

    server.script(u"/system/clock"_s, RestBehaviour::replyWith(403, refusal(u"not allowed"_s)));
    EXPECT_NE(failure(client().getSystemClock()), nullptr) << "the clock itself must be readable";
}

TEST_F(RestSystemTest, SingletonsThatAreNoObjectAreUnexpected) {
    for (const QString &path : {u"/system/resource"_s, u"/system/identity"_s, u"/system/clock"_s}) {
        server.script(path, RestBehaviour::replyWith(200, "[]"));
    }
    const QString unexpected = u"رد غير متوقع من الراوتر لـ "_s;
    expectRouterError(failure(client().ping()), unexpected + u"/system/resource"_s);
    expectRouterError(failure(client().getSystemResource()), unexpected + u"/system/resource"_s);
    expectRouterError(failure(client().getSystemIdentity()), unexpected + u"/system/identity"_s);
    expectRouterError(failure(client().getSystemClock()), unexpected + u"/system/clock"_s);

    // ensureNtp passes on only a failed read of the NTP client.
    server.script(u"/system/ntp/client"_s, RestBehaviour::replyWith(200, "[]"));
    expectRouterError(failure(client().ensureNtp()), unexpected + u"/system/ntp/client"_s);
}

TEST_F(RestSystemTest, AnEmptyResourceOrClockIsUnexpectedToo) {
    for (const QString &path : {u"/system/resource"_s, u"/system/clock"_s}) {
        server.script(path, RestBehaviour::replyWith(200, "{}"));
    }
    const QString unexpected = u"رد غير متوقع من الراوتر لـ "_s;
    expectRouterError(failure(client().getSystemResource()), unexpected + u"/system/resource"_s);
    expectRouterError(failure(client().getSystemClock()), unexpected + u"/system/clock"_s);
}

// ---- blocking ----

TEST_F(RestSystemTest, DevicesAreMatchedByTrimmedUpperCaseMac) {
    const QString path = u"/ip/hotspot/ip-binding"_s;
    const QString blocked = sim.addRow(path, {{u"mac-address"_s, u"AA:BB:CC:DD:EE:FF"_s}, {u"type"_s, u"blocked"_s}});
    sim.addRow(path, {{u"mac-address"_s, u"11:22:33:44:55:66"_s}, {u"type"_s, u"bypassed"_s}});
    // A block by address only, made on the router by hand.
    sim.addRow(path, {{u"address"_s, u"10.5.50.9"_s}, {u"type"_s, u"blocked"_s}});

    await(client().blockDevice(u"  aa:bb:cc:dd:ee:ff "_s, u"x"_s));
    EXPECT_TRUE(server.requests("PUT", path).isEmpty()) << "already blocked";

    await(client().blockDevice(u" 11:22:33:44:55:66"_s, u"  جهاز مشارك "_s));
    const QList<RestRequest> adds = server.requests("PUT", path);
    ASSERT_EQ(adds.size(), 1) << "a bypass binding is no block";
    EXPECT_EQ(bodyOf(adds.first()), (QJsonObject{{u"mac-address"_s, u"11:22:33:44:55:66"_s},
                                                 {u"type"_s, u"blocked"_s},
                                                 {u"comment"_s, u"ZRQ:mac-block جهاز مشارك"_s}}));

    expectRouterError(failure(client().unblockDevice(u"   "_s)), ClientRules::emptyMacText);
    EXPECT_TRUE(server.requests("DELETE", path + u'/' + blocked).isEmpty());
    EXPECT_EQ(sim.menu(path).size(), 4) << "an empty MAC removes nothing";

    await(client().unblockDevice(u"aa:bb:cc:dd:ee:ff  "_s));
    EXPECT_EQ(server.requests("DELETE", path + u'/' + blocked).size(), 1);
    EXPECT_EQ(sim.menu(path).size(), 3);
}

TEST_F(RestSystemTest, BlockedSitesAreListedOnceAndSorted) {
    const QString path = u"/ip/dns/static"_s;
    QStringList ids;
    for (const QString &comment : {u"ZRQ:site-block:youtube.com"_s, u"ZRQ:site-block:facebook.com"_s,
                                   u"ZRQ:site-block:youtube.com"_s, u"ZRQ:site-block:"_s, u"my own entry"_s}) {
        ids << sim.addRow(path, {{u"name"_s, u"x"_s}, {u"address"_s, u"0.0.0.0"_s}, {u"comment"_s, comment}});
    }
    EXPECT_EQ(await(client().listBlockedSites()), (QStringList{u"facebook.com"_s, u"youtube.com"_s}));

    await(client().unblockSite(u"https://www.YouTube.com/watch"_s));
    QStringList deleted;
    for (const RestRequest &request : server.requests()) {
        if (request.method == "DELETE") {
            deleted << request.path;
        }
    }
    EXPECT_EQ(deleted, (QStringList{path + u'/' + ids.at(0), path + u'/' + ids.at(2)}));
    EXPECT_EQ(await(client().listBlockedSites()), (QStringList{u"facebook.com"_s}));

    server.clearRequests();
    await(client().blockSite(u"FACEBOOK.com."_s));
    EXPECT_TRUE(server.requests("PUT", path).isEmpty()) << "already blocked";
    await(client().blockSite(u"news.example.org"_s));
    const QList<RestRequest> adds = server.requests("PUT", path);
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(bodyOf(adds.first()), (QJsonObject{{u"regexp"_s, u"(^|\\.)news\\.example\\.org$"_s},
                                                 {u"address"_s, u"0.0.0.0"_s},
                                                 {u"comment"_s, u"ZRQ:site-block:news.example.org"_s}}));

    server.clearRequests();
    EXPECT_NE(failure(client().blockSite(u"not a domain"_s)), nullptr);
    EXPECT_TRUE(server.requests().isEmpty()) << "an invalid domain never reaches the router";
}

TEST_F(RestSystemTest, TheInternetCutAddsOneRuleOnTopOrEnablesItsOwn) {
    const QString path = u"/ip/firewall/filter"_s;
    struct Case {
        const char *name;
        QList<TextRow> rules;
        QString placeBefore; // of the added rule; none added when "-"
        QStringList enabled; // ids switched on
    };
    const TextRow foreign{{u"chain"_s, u"input"_s}, {u"action"_s, u"accept"_s}};
    const TextRow ownOff{{u"chain"_s, u"forward"_s}, {u"comment"_s, u"ZRQ:internet-cut"_s}, {u"disabled"_s, u"true"_s}};
    const TextRow ownOn{{u"chain"_s, u"forward"_s}, {u"comment"_s, u"ZRQ:internet-cut"_s}, {u"disabled"_s, u"false"_s}};
    const TextRow lookalike{{u"chain"_s, u"forward"_s}, {u"comment"_s, u"ZRQ:internet-cut old"_s}, {u"disabled"_s, u"true"_s}};
    const QList<Case> cases{
        {"empty filter list", {}, QString(), {}},
        {"other rules only", {foreign, lookalike}, u"first"_s, {}},
        {"own rule disabled", {foreign, ownOff}, u"-"_s, {u"second"_s}},
        {"own rule enabled", {ownOff, ownOn}, u"-"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.menu(path).clear();
        server.clearRequests();
        QStringList ids;
        for (const TextRow &rule : c.rules) {
            ids << sim.addRow(path, rule);
        }

        await(client().setInternetBlocked(true));

        const QList<RestRequest> adds = server.requests("PUT", path);
        if (c.placeBefore == u"-"_s) {
            EXPECT_TRUE(adds.isEmpty());
        } else {
            ASSERT_EQ(adds.size(), 1);
            QJsonObject expected{{u"chain"_s, u"forward"_s}, {u"action"_s, u"drop"_s}, {u"comment"_s, u"ZRQ:internet-cut"_s}};
            if (c.placeBefore == u"first"_s) {
                expected.insert(u"place-before"_s, ids.first());
            }
            EXPECT_EQ(bodyOf(adds.first()), expected);
        }
        QStringList patched;
        for (const RestRequest &request : writes()) {
            if (request.method == "PATCH") {
                EXPECT_EQ(bodyOf(request), (QJsonObject{{u"disabled"_s, u"false"_s}}));
                patched << request.path.section(u'/', -1);
            }
        }
        QStringList expectedPatched;
        for (const QString &which : c.enabled) {
            expectedPatched << (which == u"second"_s ? ids.at(1) : ids.first());
        }
        EXPECT_EQ(patched, expectedPatched);
        EXPECT_TRUE(await(client().internetBlocked()));

        // A second switch-on changes nothing.
        server.clearRequests();
        await(client().setInternetBlocked(true));
        EXPECT_TRUE(writes().isEmpty());
    }

    // Switching off removes every own rule, enabled or not, and nothing else.
    sim.menu(path).clear();
    for (const TextRow &rule : {foreign, ownOff, ownOn, lookalike}) {
        sim.addRow(path, rule);
    }
    await(client().setInternetBlocked(false));
    EXPECT_EQ(sim.menu(path).size(), 2);
    EXPECT_FALSE(await(client().internetBlocked()));
}

TEST_F(RestSystemTest, TheTtlRuleCoversEveryHotspotInterfaceAndIsNeverDeletedWhenSwitchedOff) {
    const QString mangle = u"/ip/firewall/mangle"_s;
    const QString ttl = u"ZRQ:anti-tethering-ttl"_s;
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs1"_s}, {u"interface"_s, u"bridge-a"_s}});
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs2"_s}, {u"interface"_s, u"ether-b"_s}});
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs3"_s}, {u"interface"_s, u"bridge-a"_s}});
    const QString foreign = sim.addRow(mangle, {{u"chain"_s, u"prerouting"_s}, {u"action"_s, u"mark-packet"_s}});
    const QString ruleA = sim.addRow(
        mangle, {{u"chain"_s, u"postrouting"_s}, {u"out-interface"_s, u"bridge-a"_s}, {u"comment"_s, ttl}, {u"disabled"_s, u"true"_s}});
    const QString stray = sim.addRow(mangle, {{u"chain"_s, u"postrouting"_s}, {u"comment"_s, ttl}});
    // A rule for an interface that no longer has a hotspot stays as it is.
    const QString ruleOld = sim.addRow(
        mangle, {{u"chain"_s, u"postrouting"_s}, {u"out-interface"_s, u"wlan-old"_s}, {u"comment"_s, ttl}, {u"disabled"_s, u"false"_s}});

    TtlRuleStatus status = await(client().setTtlRule(true));

    EXPECT_EQ(server.requests("DELETE", mangle + u'/' + stray).size(), 1);
    const QList<RestRequest> enables = server.requests("PATCH", mangle + u'/' + ruleA);
    ASSERT_EQ(enables.size(), 1);
    EXPECT_EQ(bodyOf(enables.first()), (QJsonObject{{u"disabled"_s, u"false"_s}}));
    EXPECT_TRUE(server.requests("PATCH", mangle + u'/' + ruleOld).isEmpty());
    const QList<RestRequest> adds = server.requests("PUT", mangle);
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(bodyOf(adds.first()), (QJsonObject{{u"chain"_s, u"postrouting"_s},
                                                 {u"action"_s, u"change-ttl"_s},
                                                 {u"new-ttl"_s, u"set:1"_s},
                                                 {u"out-interface"_s, u"ether-b"_s},
                                                 {u"passthrough"_s, u"no"_s},
                                                 {u"comment"_s, ttl}}));
    EXPECT_TRUE(status.installed);
    EXPECT_TRUE(status.allEnabled);
    EXPECT_EQ(status.firstId, ruleA);
    EXPECT_EQ(status.outInterfaces, (QStringList{u"bridge-a"_s, u"wlan-old"_s, u"ether-b"_s}));

    server.clearRequests();
    status = await(client().setTtlRule(true));
    EXPECT_TRUE(writes().isEmpty()) << "switching on twice changes nothing";

    status = await(client().setTtlRule(false));
    QStringList disabled;
    for (const RestRequest &request : writes()) {
        EXPECT_EQ(request.method, "PATCH");
        EXPECT_EQ(bodyOf(request), (QJsonObject{{u"disabled"_s, u"true"_s}}));
        disabled << request.path.section(u'/', -1);
    }
    EXPECT_EQ(disabled.size(), 3);
    EXPECT_EQ(sim.menu(mangle).size(), 4) << "the foreign rule and the three own rules stay";
    EXPECT_EQ(sim.menu(mangle).first().value(u".id"_s), foreign);
    EXPECT_TRUE(status.installed);
    EXPECT_FALSE(status.allEnabled);
    EXPECT_EQ(status.outInterfaces.size(), 3);

    server.clearRequests();
    await(client().setTtlRule(false));
    EXPECT_TRUE(writes().isEmpty()) << "nothing left to disable";
}

// ---- refresh ----

TEST_F(RestSystemTest, ARefusedDnsFlushStopsNoOtherStep) {
    addRows(u"/ip/hotspot/cookie"_s, 2);
    addRows(u"/ip/hotspot/active"_s, 3);
    addRows(u"/ip/firewall/connection"_s, 4);
    server.script(u"/ip/dns/cache/flush"_s, RestBehaviour::replyWith(400, refusal(u"not permitted"_s)));

    const RouterRefreshReport report = await(client().refreshRouter(true, true, true, true));

    EXPECT_EQ(report.cookies, 2);
    EXPECT_EQ(report.sessions, 3);
    EXPECT_EQ(report.connections, 4);
    EXPECT_FALSE(report.dnsFlushed);
    ASSERT_EQ(report.errors.size(), 1);
    EXPECT_TRUE(report.errors.first().startsWith(u"ذاكرة DNS: "_s)) << report.errors.first().toStdString();
    EXPECT_TRUE(sim.menu(u"/ip/hotspot/cookie"_s).isEmpty());
    EXPECT_TRUE(sim.menu(u"/ip/hotspot/active"_s).isEmpty());
    EXPECT_TRUE(sim.menu(u"/ip/firewall/connection"_s).isEmpty());

    // Cookies, sessions, DNS, connections: in that order.
    QStringList order;
    for (const RestRequest &request : server.requests()) {
        const QString menu = request.method == "DELETE" ? request.path.section(u'/', 0, -2) : request.path;
        if (order.isEmpty() || order.last() != menu) {
            order << menu;
        }
    }
    EXPECT_EQ(order, (QStringList{u"/ip/hotspot/cookie"_s, u"/ip/hotspot/active"_s, u"/ip/dns/cache/flush"_s,
                                  u"/ip/firewall/connection"_s}));
}

TEST_F(RestSystemTest, AFailedStepCountsWhatWasRemovedBeforeIt) {
    const QStringList ids = addRows(u"/ip/firewall/connection"_s, 4);
    addRows(u"/ip/hotspot/active"_s, 1);
    server.script(u"/ip/firewall/connection/"_s + ids.at(2), RestBehaviour::replyWith(400, refusal(u"busy"_s)));
    server.script(u"/ip/hotspot/active"_s, RestBehaviour::replyWith(403, refusal(u"no"_s)).forMethod("GET"));

    const RouterRefreshReport report = await(client().refreshRouter(true, true, false, false));

    EXPECT_EQ(report.sessions, 0);
    EXPECT_EQ(report.connections, 2);
    EXPECT_EQ(report.errors,
              (QStringList{u"الجلسات النشطة: صلاحيات مستخدم الراوتر لا تكفي لهذه العملية (يحتاج read,write,api,rest-api) (403)"_s,
                           u"جدول الاتصالات: الراوتر: Bad Request busy (400) (حُذف 2 قبل التوقف)"_s}));
    EXPECT_EQ(sim.menu(u"/ip/firewall/connection"_s).size(), 2);
    EXPECT_TRUE(server.requests("POST", u"/ip/dns/cache/flush"_s).isEmpty());
    EXPECT_TRUE(server.requests("GET", u"/ip/hotspot/cookie"_s).isEmpty());
}

// ---- remote access and the administrator's MAC ----

TEST_F(RestSystemTest, RemoteAccessIsReadFromEveryMenuThatAnswers) {
    sim.menu(u"/ip/cloud"_s).first().insert(u"dns-name"_s, u"abc123.sn.mynetname.net"_s);
    sim.menu(u"/ip/cloud"_s).first().insert(u"public-address"_s, u"203.0.113.7"_s);
    sim.menu(u"/system/resource"_s).first().insert(u"architecture-name"_s, u"arm64"_s);
    for (const QString &address : {u"192.168.88.1/24"_s, QString(), u"10.0.0.1/8"_s}) {
        sim.addRow(u"/ip/address"_s, {{u"address"_s, address}});
    }
    for (const QString &name : {u"tavix-api"_s, u"operator"_s, u"tavix-2"_s}) {
        sim.addRow(u"/user"_s, {{u"name"_s, name}});
    }
    // No "api-ssl" service on this router.
    QList<TextRow> &services = sim.menu(u"/ip/service"_s);
    services.removeIf([](const TextRow &row) { return row.value(u"name"_s) == u"api-ssl"_s; });

    RemoteAccessStatus status = await(client().getRemoteAccess());
    EXPECT_EQ(status.dnsName, u"abc123.sn.mynetname.net"_s);
    EXPECT_EQ(status.publicAddress, u"203.0.113.7"_s);
    EXPECT_EQ(status.version, sim.menu(u"/system/resource"_s).first().value(u"version"_s));
    EXPECT_EQ(status.architecture, u"arm64"_s);
    EXPECT_EQ(status.routerAddresses, (QStringList{u"192.168.88.1"_s, u"10.0.0.1"_s}));
    EXPECT_FALSE(status.apiSslEnabled);
    EXPECT_EQ(status.apiSslPort, 8729);
    EXPECT_TRUE(status.apiEnabled);
    EXPECT_EQ(status.apiUser, u"tavix-2"_s);

    services << TextRow{{u"name"_s, u"api-ssl"_s}, {u"port"_s, u"9443"_s}, {u"disabled"_s, u"false"_s}};
    status = await(client().getRemoteAccess());
    EXPECT_TRUE(status.apiSslEnabled);
    EXPECT_EQ(status.apiSslPort, 9443);

    // Nothing answers: the defaults, no error.
    server.script(u"*"_s, RestBehaviour::replyWith(500, refusal(u"down"_s)));
    status = await(client().getRemoteAccess());
    EXPECT_TRUE(status.version.isEmpty());
    EXPECT_TRUE(status.dnsName.isEmpty());
    EXPECT_TRUE(status.routerAddresses.isEmpty());
    EXPECT_FALSE(status.apiSslEnabled);
    EXPECT_EQ(status.apiSslPort, 8729);
    EXPECT_FALSE(status.apiEnabled);
    EXPECT_TRUE(status.apiUser.isEmpty());
}

TEST_F(RestSystemTest, TheAdministratorsMacComesFromTheNewestSessionWithAnArpEntry) {
    EXPECT_EQ(await(client().adminMacAddress()), std::nullopt) << "no session of the login user";

    const QString active = u"/user/active"_s;
    sim.addRow(active, {{u"name"_s, restUser}, {u"address"_s, u"192.168.88.20"_s}, {u"via"_s, u"api"_s}});
    sim.addRow(active, {{u"name"_s, u"operator"_s}, {u"address"_s, u"192.168.88.30"_s}, {u"via"_s, u"rest"_s}});
    sim.addRow(active, {{u"name"_s, restUser}, {u"address"_s, u"192.168.88.21"_s}, {u"via"_s, u"winbox"_s}});
    sim.addRow(active, {{u"name"_s, restUser}, {u"address"_s, QString()}, {u"via"_s, u"console"_s}});
    sim.addRow(u"/ip/arp"_s, {{u"address"_s, u"192.168.88.21"_s}});
    sim.addRow(u"/ip/arp"_s, {{u"address"_s, u"192.168.88.20"_s}, {u"mac-address"_s, u"DC:2C:6E:01:02:03"_s}});
    sim.addRow(u"/ip/arp"_s, {{u"address"_s, u"192.168.88.30"_s}, {u"mac-address"_s, u"00:00:00:00:00:30"_s}});

    EXPECT_EQ(await(client().adminMacAddress()), std::optional<QString>(u"DC:2C:6E:01:02:03"_s));
    QStringList queries;
    for (const RestRequest &request : server.requests("GET", u"/ip/arp"_s)) {
        queries << request.query;
    }
    EXPECT_EQ(queries, (QStringList{u"address=192.168.88.21&.proplist=address,mac-address"_s,
                                    u"address=192.168.88.20&.proplist=address,mac-address"_s}));
}

// ---- typed commands, reset and reboot ----

TEST_F(RestSystemTest, TypedCommandsAreRoutedByTheirVerb) {
    sim.onCommand(u"/system/device-mode/update"_s, [](const TextRow &, const QStringList &) {
        return QList<QStringList>{{u"!done"_s}};
    });
    seedUsers(u"u"_s, 2);
    struct Case {
        QString path;
        std::optional<TextRow> params;
        QByteArray method;
        QString sentPath; // after /rest
        QString query;
        std::optional<QJsonObject> body; // none: no body sent
        int rows;
    };
    const QList<Case> cases{
        {u"/ip/hotspot/user/print"_s, TextRow{{u".proplist"_s, u"name"_s}}, "GET", u"/ip/hotspot/user"_s,
         u".proplist=name"_s, std::nullopt, 2},
        {u"/ip/hotspot/user/print"_s, TextRow{{u"name"_s, u"u 1&x"_s}}, "GET", u"/ip/hotspot/user"_s,
         u"name=u+1%26x"_s, std::nullopt, 0},
        {u" /system/identity/getall "_s, std::nullopt, "GET", u"/system/identity"_s, QString(), std::nullopt, 1},
        {u"/ip/dns/cache/flush/"_s, std::nullopt, "POST", u"/ip/dns/cache/flush"_s, QString(), QJsonObject(), 0},
        {u"/system/device-mode/update"_s, TextRow{{u"mode"_s, u"advanced"_s}}, "POST",
         u"/system/device-mode/update"_s, QString(), QJsonObject{{u"mode"_s, u"advanced"_s}}, 0},
        {u"/ip/hotspot/user/add"_s, TextRow{{u"name"_s, u"new"_s}, {u"password"_s, u"1"_s}}, "PUT",
         u"/ip/hotspot/user"_s, QString(), QJsonObject{{u"name"_s, u"new"_s}, {u"password"_s, u"1"_s}}, 1},
        {u"/system/resource"_s, std::nullopt, "GET", u"/system/resource"_s, QString(), std::nullopt, 1},
        {u"/system//"_s, std::nullopt, "GET", u"/system"_s, QString(), std::nullopt, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        server.clearRequests();
        std::exception_ptr error;
        QList<TextRow> rows;
        try {
            rows = await(client().runCommandPath(c.path, c.params));
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_EQ(server.requests().size(), 1);
        const RestRequest &sent = server.requests().first();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.path, c.sentPath);
        EXPECT_EQ(sent.query, c.query);
        if (c.body) {
            EXPECT_EQ(bodyOf(sent), *c.body);
        } else {
            EXPECT_TRUE(sent.body.isEmpty());
        }
        if (c.rows < 0) {
            EXPECT_NE(error, nullptr) << "the router's refusal is passed on";
        } else {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(rows.size(), c.rows);
        }
    }

    for (const QString &bad : {u"system/resource"_s, QString(), u"   "_s}) {
        expectRouterError(failure(client().runCommandPath(bad)), u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s);
    }
    for (const QString &bad : {u"/"_s, u"/ip/../user/print"_s, u"/ip/hotspot/user/print?x=1"_s}) {
        expectRouterError(failure(client().runCommandPath(bad)), RouterOsRestClient::badPathText);
    }
    EXPECT_EQ(server.requests().size(), 1) << "a malformed path never reaches the router";
}

TEST_F(RestSystemTest, TypedCommandRepliesBecomeTextRows) {
    struct Case {
        QByteArray reply;
        QList<TextRow> rows;
    };
    const QList<Case> cases{
        {R"({"cpu-load":7,"load":0.5,"x":null,"on":true})",
         {{{u"cpu-load"_s, u"7"_s}, {u"load"_s, u"0.5"_s}, {u"x"_s, QString()}, {u"on"_s, u"true"_s}}}},
        {R"([{"name":"a"},3,{"name":"b"}])", {{{u"name"_s, u"a"_s}}, {{u"name"_s, u"b"_s}}}},
        {"42", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        server.clearScripts();
        server.script(u"/system/resource"_s, RestBehaviour::replyWith(200, c.reply));
        EXPECT_EQ(await(client().runCommandPath(u"/system/resource/print"_s)), c.rows);
    }
}

TEST_F(RestSystemTest, AResetSendsItsScriptAndARefusalIsNoSuccess) {
    await(client().resetAndRun(u"tavix-restore.rsc"_s));
    const QList<RestRequest> resets = server.requests("POST", u"/system/reset-configuration"_s);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(bodyOf(resets.first()), (QJsonObject{{u"no-defaults"_s, u"yes"_s},
                                                   {u"keep-users"_s, u"yes"_s},
                                                   {u"skip-backup"_s, u"yes"_s},
                                                   {u"run-after-reset"_s, u"tavix-restore.rsc"_s}}));
    EXPECT_TRUE(server.requests("POST", u"/system/reboot"_s).isEmpty());

    server.script(u"/system/reset-configuration"_s, RestBehaviour::closeConnection().once());
    await(client().resetAndRun(u"x.rsc"_s)); // the router went away: done

    server.script(u"*"_s, RestBehaviour::replyWith(400, refusal(u"not allowed"_s)));
    expectRouterError(failure(client().resetAndRun(u"x.rsc"_s)), u"الراوتر: Bad Request not allowed (400)"_s, 400);
    expectRouterError(failure(client().rebootRouter()), u"الراوتر: Bad Request not allowed (400)"_s, 400);
}

} // namespace
