#include "api_client_fixture.h"

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;

namespace {

const QString bindingPath = u"/ip/hotspot/ip-binding"_s;
const QString dnsPath = u"/ip/dns/static"_s;
const QString filterPath = u"/ip/firewall/filter"_s;
const QString manglePath = u"/ip/firewall/mangle"_s;

QStringList valuesOf(const QList<TextRow> &rows, const QString &key) {
    QStringList out;
    for (const TextRow &row : rows) {
        out << row.value(key);
    }
    return out;
}

} // namespace

TEST_F(ApiClientTest, BlocksADeviceOnceAndUnblocksIt) {
    await(client().blockDevice(u"aa:bb:cc:dd:ee:ff "_s, u" lost phone "_s));
    await(client().blockDevice(u"AA:BB:CC:DD:EE:FF"_s));
    ASSERT_EQ(sim.menu(bindingPath).size(), 1);
    const TextRow binding = sim.menu(bindingPath).first();
    EXPECT_EQ(binding.value(u"mac-address"_s), u"AA:BB:CC:DD:EE:FF"_s);
    EXPECT_EQ(binding.value(u"type"_s), u"blocked"_s);
    EXPECT_EQ(binding.value(u"comment"_s), u"ZRQ:mac-block lost phone"_s);

    // Blocks made on the router by hand are listed too; other binding types are not.
    sim.addRow(bindingPath, {{u"mac-address"_s, u"11:22:33:44:55:66"_s}, {u"type"_s, u"blocked"_s}});
    sim.addRow(bindingPath, {{u"mac-address"_s, u"11:22:33:44:55:77"_s}, {u"type"_s, u"bypassed"_s}});
    const QList<BlockedDevice> blocked = await(client().listBlockedDevices());
    ASSERT_EQ(blocked.size(), 2);
    EXPECT_EQ(blocked.at(1).macAddress, u"11:22:33:44:55:66"_s);

    await(client().unblockDevice(u"aa:bb:cc:dd:ee:ff"_s));
    EXPECT_EQ(sim.menu(bindingPath).size(), 2);
    expectRouterError(failure(client().blockDevice(u"  "_s)), u"عنوان MAC فارغ"_s);
}

TEST_F(ApiClientTest, BlocksTheBareDomainOfATypedSiteAndListsItOnce) {
    await(client().blockSite(u"https://www.Example.com/path?q=1"_s));
    await(client().blockSite(u"example.com"_s));
    ASSERT_EQ(sim.menu(dnsPath).size(), 1);
    const TextRow entry = sim.menu(dnsPath).first();
    EXPECT_EQ(entry.value(u"regexp"_s), u"(^|\\.)example\\.com$"_s);
    EXPECT_EQ(entry.value(u"address"_s), u"0.0.0.0"_s);
    EXPECT_EQ(entry.value(u"comment"_s), u"ZRQ:site-block:example.com"_s);

    await(client().blockSite(u"ads.net"_s));
    sim.addRow(dnsPath, {{u"name"_s, u"router.lan"_s}, {u"address"_s, u"10.0.0.1"_s}}); // not ours
    EXPECT_EQ(await(client().listBlockedSites()), (QStringList{u"ads.net"_s, u"example.com"_s}));
    await(client().unblockSite(u"WWW.example.com."_s));
    EXPECT_EQ(await(client().listBlockedSites()), QStringList{u"ads.net"_s});
    EXPECT_EQ(sim.menu(dnsPath).size(), 2);

    // No domain: refused before anything is sent.
    const qsizetype before = sim.received().size();
    EXPECT_NE(failure(client().blockSite(u"not a domain; /system reboot"_s)), nullptr);
    EXPECT_EQ(sim.received().size(), before);
}

TEST_F(ApiClientTest, CutsTheInternetAheadOfEveryRuleAndRestoresIt) {
    // An empty filter table: the rule is added without place-before.
    await(client().setInternetBlocked(true));
    EXPECT_EQ(sent(filterPath + u"/add"_s).value(0),
              (QStringList{filterPath + u"/add"_s, u"=chain=forward"_s, u"=action=drop"_s,
                           u"=comment=ZRQ:internet-cut"_s}));
    EXPECT_TRUE(await(client().internetBlocked()));
    await(client().setInternetBlocked(true));
    EXPECT_EQ(sent(filterPath + u"/add"_s).size(), 1);

    await(client().setInternetBlocked(false));
    EXPECT_FALSE(await(client().internetBlocked()));

    // Other rules: the drop goes before the first one; a disabled own rule is enabled instead.
    const QString first = sim.addRow(filterPath, {{u"chain"_s, u"input"_s}, {u"action"_s, u"accept"_s}});
    await(client().setInternetBlocked(true));
    EXPECT_EQ(sent(filterPath + u"/add"_s).value(1).last(), u"=place-before="_s + first);
    sim.menu(filterPath).last().insert(u"disabled"_s, u"true"_s);
    EXPECT_FALSE(await(client().internetBlocked()));
    await(client().setInternetBlocked(true));
    EXPECT_EQ(sent(filterPath + u"/add"_s).size(), 2);
    EXPECT_EQ(sent(filterPath + u"/set"_s).value(0).last(), u"=disabled=no"_s);

    // Restoring removes disabled own rules too, and nothing else.
    sim.addRow(filterPath, {{u"comment"_s, u"ZRQ:internet-cut"_s}, {u"disabled"_s, u"true"_s}});
    await(client().setInternetBlocked(false));
    EXPECT_EQ(valuesOf(sim.menu(filterPath), u".id"_s), QStringList{first});
}

TEST_F(ApiClientTest, TtlRuleCoversEveryHotspotInterfaceOnce) {
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs1"_s}, {u"interface"_s, u"bridge"_s}});
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs2"_s}, {u"interface"_s, u"wlan1"_s}});
    const QString covered = sim.addRow(manglePath, {{u"comment"_s, u"ZRQ:anti-tethering-ttl"_s},
                                                    {u"out-interface"_s, u"wlan1"_s},
                                                    {u"disabled"_s, u"true"_s}});
    sim.addRow(manglePath, {{u"comment"_s, u"ZRQ:anti-tethering-ttl"_s}}); // no interface: removed
    sim.addRow(manglePath, {{u"comment"_s, u"someone else's"_s}, {u"out-interface"_s, u"bridge"_s}});

    const TtlRuleStatus on = await(client().setTtlRule(true));
    EXPECT_TRUE(on.installed);
    EXPECT_TRUE(on.allEnabled);
    EXPECT_EQ(on.firstId, covered);
    EXPECT_EQ(on.outInterfaces, (QStringList{u"wlan1"_s, u"bridge"_s}));
    EXPECT_EQ(sent(manglePath + u"/remove"_s).size(), 1);
    EXPECT_EQ(sent(manglePath + u"/set"_s),
              (QList<QStringList>{{manglePath + u"/set"_s, u"=.id="_s + covered, u"=disabled=no"_s}}));
    EXPECT_EQ(sent(manglePath + u"/add"_s),
              (QList<QStringList>{{manglePath + u"/add"_s, u"=chain=postrouting"_s, u"=action=change-ttl"_s,
                                   u"=new-ttl=set:1"_s, u"=out-interface=bridge"_s, u"=passthrough=no"_s,
                                   u"=comment=ZRQ:anti-tethering-ttl"_s}}));
    EXPECT_EQ(sim.menu(manglePath).size(), 3);

    const TtlRuleStatus off = await(client().setTtlRule(false));
    EXPECT_TRUE(off.installed);
    EXPECT_FALSE(off.allEnabled);
    EXPECT_EQ(sent(manglePath + u"/set"_s).size(), 3);
}

TEST_F(ApiClientTest, TtlRuleWithoutHotspotFailsWithTheHintAfterRemovingRulesWithoutInterface) {
    sim.addRow(manglePath, {{u"comment"_s, u"ZRQ:anti-tethering-ttl"_s}});
    expectRouterError(failure(client().setTtlRule(true)), ClientRules::noHotspotForTtlText);
    EXPECT_TRUE(sim.menu(manglePath).isEmpty());
    EXPECT_EQ(await(client().getTtlRuleStatus()), TtlRuleStatus{});
}

TEST_F(ApiClientTest, RefreshReportsEveryStepAndGoesOnAfterAFailure) {
    for (int i = 0; i < 3; ++i) {
        sim.addRow(u"/ip/hotspot/cookie"_s, {{u"mac-address"_s, u"AA:00:00:00:00:0"_s + QString::number(i)}});
    }
    for (int i = 0; i < 2; ++i) {
        sim.addRow(u"/ip/hotspot/active"_s, {{u"user"_s, u"u"_s + QString::number(i)}});
    }
    for (int i = 0; i < 130; ++i) {
        sim.addRow(u"/ip/firewall/connection"_s, {{u"protocol"_s, u"tcp"_s}});
    }
    // The third removal chunk of the connection table is refused, after 100 entries.
    sim.script(u"/ip/firewall/connection/remove"_s, Behaviour::trapWith(u"not enough permissions (9)"_s).afterFirst(2));

    const RouterRefreshReport report = await(client().refreshRouter(true, true, true, true));
    EXPECT_EQ(report.cookies, 3);
    EXPECT_EQ(report.sessions, 2);
    EXPECT_TRUE(report.dnsFlushed);
    EXPECT_EQ(report.connections, 100);
    const QString refusal =
        u"صلاحيات مستخدم الراوتر لا تكفي لهذه العملية — أضف لمجموعته read, write, api (و policy, test للصلاحية المتواصلة)"_s;
    EXPECT_EQ(report.errors, QStringList{u"جدول الاتصالات: "_s + refusal + u" (حُذف 100 قبل التوقف)"_s});
    EXPECT_EQ(sim.menu(u"/ip/firewall/connection"_s).size(), 30);

    // Order: cookies, sessions, DNS, connections; a failed DNS flush is a line, not a failure.
    const QStringList order{u"/ip/hotspot/cookie/print"_s, u"/ip/hotspot/cookie/remove"_s,
                            u"/ip/hotspot/active/print"_s, u"/ip/hotspot/active/remove"_s,
                            u"/ip/dns/cache/flush"_s, u"/ip/firewall/connection/print"_s};
    QStringList seen;
    for (const QStringList &words : sim.received()) {
        if (!words.first().startsWith(u"/login"_s) && !seen.contains(words.first())) {
            seen << words.first();
        }
    }
    EXPECT_EQ(seen.mid(0, 6), order);

    sim.script(u"/ip/dns/cache/flush"_s, Behaviour::trapWith(u"busy"_s));
    const RouterRefreshReport dnsOnly = await(client().refreshRouter(false, false, false, true));
    EXPECT_FALSE(dnsOnly.dnsFlushed);
    EXPECT_EQ(dnsOnly.errors, QStringList{u"ذاكرة DNS: الراوتر: busy"_s});
}

TEST_F(ApiClientTest, BlockingWritesAreNeverSentTwice) {
    sim.script(bindingPath + u"/add"_s, Behaviour::dropConnection().once());
    expectRouterError(failure(client().blockDevice(u"AA:BB:CC:DD:EE:FF"_s)),
                      u"انقطع الاتصال بالراوتر (127.0.0.1) — أعد المحاولة"_s);
    EXPECT_EQ(sent(bindingPath + u"/add"_s).size(), 1);
    // The read before it is sent again, silently.
    sim.script(filterPath + u"/print"_s, Behaviour::dropConnection().once());
    EXPECT_FALSE(await(client().internetBlocked()));
    EXPECT_EQ(sent(filterPath + u"/print"_s).size(), 2);
}
