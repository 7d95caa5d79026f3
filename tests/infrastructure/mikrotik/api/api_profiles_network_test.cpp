/*
 * Exercises the RouterOS API client against a simulated router for hotspot user profiles, hotspot
 * servers and their folders, IP pools, DHCP leases and the WAN port. Each test drives a client
 * call and then checks two things: the command sentences the simulator received, read through
 * sent(), and the rows it now holds, read through sim.menu(). Failure cases use scripted traps and
 * the fixture's error helpers to check both the mapped message and the numeric code.
 */
#include "api_client_fixture.h"

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;

namespace {

// Shared base path, so every check builds its command names like "/add" and "/set" from one prefix
// and reads the same simulated menu.
const QString profilePath = u"/ip/hotspot/user/profile"_s;

// Only the name varies between calls; the rate limit, shared users and session timeout stay fixed
// so that expected sentences can be written out literally.
HotspotProfileSpec spec(const QString &name) {
    HotspotProfileSpec s;
    s.name = name;
    s.rateLimit = u"2M/4M"_s;
    s.sharedUsers = 2;
    s.sessionTimeout = u"1h"_s;
    return s;
}

} // namespace

TEST_F(ApiClientTest, AddsUpdatesAndRemovesProfilesWithTheirFieldsInOrder) {
    await(client().addHotspotProfile(spec(u"1h"_s)));
    // The expected words put shared-users before rate-limit, which is not the order spec() assigns
    // them, so the client fixes its own field order.
    EXPECT_EQ(sent(profilePath + u"/add"_s).value(0),
              (QStringList{profilePath + u"/add"_s, u"=name=1h"_s, u"=shared-users=2"_s, u"=rate-limit=2M/4M"_s,
                           u"=session-timeout=1h"_s}));
    const QStringList names = await(client().getHotspotProfiles());
    // The simulator already holds a "default" profile, so the new one comes second; the same row
    // is why one entry is left after removal.
    EXPECT_EQ(names, (QStringList{u"default"_s, u"1h"_s}));

    // Saved under its own name: no name word; an update resets emptied timeouts.
    await(client().updateHotspotProfile(u"1h"_s, spec(u"1h"_s)));
    // The first two words are the command and the word selecting the row, so mid(2) keeps only the
    // field words.
    const QStringList same = sent(profilePath + u"/set"_s).value(0);
    // The spec leaves the idle and keepalive timeouts empty, and the update sends them as "none"
    // to reset them.
    EXPECT_EQ(same.mid(2), (QStringList{u"=shared-users=2"_s, u"=rate-limit=2M/4M"_s, u"=session-timeout=1h"_s,
                                        u"=idle-timeout=none"_s, u"=keepalive-timeout=none"_s}));
    await(client().updateHotspotProfile(u"1h"_s, spec(u"hour"_s)));
    // With a new name, the name word comes straight after the row selector in the second set
    // sentence.
    EXPECT_EQ(sent(profilePath + u"/set"_s).value(1).value(2), u"=name=hour"_s);

    const QList<HotspotProfileInfo> infos = await(client().getHotspotProfileInfos());
    ASSERT_EQ(infos.size(), 2);
    EXPECT_TRUE(infos.at(0).isDefault);
    EXPECT_EQ(infos.at(1).name, u"hour"_s);
    EXPECT_EQ(infos.at(1).rateLimit, u"2M/4M"_s);

    await(client().removeHotspotProfile(u"hour"_s));
    EXPECT_EQ(sim.menu(profilePath).size(), 1);
}

// Each call looks the profile up first and stops on a miss, so none of the three set or remove
// commands is sent.
TEST_F(ApiClientTest, MissingProfilesAndServerProfilesFailWith404AndWriteNothing) {
    expectRouterError(failure(client().updateHotspotProfile(u"ghost"_s, spec(u"ghost"_s))),
                      u"البروفايل \"ghost\" غير موجود على الراوتر"_s, 404);
    expectRouterError(failure(client().removeHotspotProfile(u"ghost"_s)),
                      u"البروفايل \"ghost\" غير موجود على الراوتر"_s, 404);
    // This call targets the hotspot server profile menu, not the user profile menu, and has its
    // own not-found message.
    expectRouterError(failure(client().setHotspotProfileHtmlDirectory(u"hsprof1"_s, u"tavix"_s)),
                      u"بروفايل خادم الهوتسبوت \"hsprof1\" غير موجود على الراوتر"_s, 404);
    EXPECT_TRUE(sent(profilePath + u"/set"_s).isEmpty());
    EXPECT_TRUE(sent(profilePath + u"/remove"_s).isEmpty());
    EXPECT_TRUE(sent(u"/ip/hotspot/profile/set"_s).isEmpty());

    // A router refusal of a write reaches the caller mapped.
    sim.script(profilePath + u"/add"_s, Behaviour::trapWith(u"invalid value for argument rate-limit"_s));
    // The trap text is passed through behind a fixed prefix and mapped to code 400.
    expectRouterError(failure(client().addHotspotProfile(spec(u"x"_s))),
                      u"الراوتر: invalid value for argument rate-limit"_s, 400);
}

// Three servers share one profile; hs3 has no disabled field, and two servers use the same
// interface.
TEST_F(ApiClientTest, ReadsHotspotServersWithTheirFoldersAndInterfacesOnce) {
    sim.addRow(u"/ip/hotspot/profile"_s, {{u"name"_s, u"hsprof1"_s}, {u"html-directory"_s, u"flash/hotspot"_s}});
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs1"_s}, {u"profile"_s, u"hsprof1"_s}, {u"interface"_s, u"bridge"_s},
                                  {u"disabled"_s, u"false"_s}});
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs2"_s}, {u"profile"_s, u"hsprof1"_s}, {u"interface"_s, u"bridge"_s},
                                  {u"disabled"_s, u"true"_s}});
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs3"_s}, {u"profile"_s, u"hsprof1"_s}, {u"interface"_s, u"wlan1"_s}});

    const QList<HotspotServerDir> dirs = await(client().getHotspotServerDirs());
    ASSERT_EQ(dirs.size(), 3);
    // Each server entry carries the html-directory of the profile it points to, joined from the
    // profile menu.
    EXPECT_EQ(dirs.at(0).htmlDirectory, u"flash/hotspot"_s);
    EXPECT_TRUE(dirs.at(1).disabled);
    // bridge appears on two servers but is listed once, in first-seen order.
    EXPECT_EQ(await(client().getHotspotInterfaces()), (QStringList{u"bridge"_s, u"wlan1"_s}));

    await(client().setHotspotProfileHtmlDirectory(u"hsprof1"_s, u"flash/tavix"_s));
    // The write lands on the profile row itself.
    EXPECT_EQ(sim.menu(u"/ip/hotspot/profile"_s).first().value(u"html-directory"_s), u"flash/tavix"_s);
}

TEST_F(ApiClientTest, ReadsPoolsLeasesAndTheWanPort) {
    sim.addRow(u"/ip/pool"_s, {{u"name"_s, u"hs-pool"_s}});
    sim.addRow(u"/ip/dhcp-server/lease"_s, {{u"address"_s, u"10.5.50.9"_s}, {u"mac-address"_s, u"AA:BB:CC:00:11:22"_s},
                                            {u"host-name"_s, u"phone"_s}, {u"status"_s, u"bound"_s}});
    EXPECT_EQ(await(client().getIpPools()), QStringList{u"hs-pool"_s});
    const QList<DhcpLease> leases = await(client().getDhcpLeases());
    ASSERT_EQ(leases.size(), 1);
    EXPECT_EQ(leases.first().hostName, u"phone"_s);

    // No ether1: not found, and the DHCP client is not read.
    EXPECT_EQ(await(client().wanStatus()), WanStatus{});
    // Without an ether1 interface the client returns an empty status before reading the DHCP
    // client menu.
    EXPECT_TRUE(sent(u"/ip/dhcp-client/print"_s).isEmpty());

    sim.addRow(u"/interface"_s, {{u"name"_s, u"ether1"_s}, {u"running"_s, u"true"_s}});
    sim.addRow(u"/ip/dhcp-client"_s, {{u"interface"_s, u"ether1"_s}, {u"status"_s, u"searching"_s}});
    sim.addRow(u"/ip/dhcp-client"_s, {{u"interface"_s, u"ether2"_s}, {u"status"_s, u"bound"_s}});
    sim.addRow(u"/ip/dhcp-client"_s,
               {{u"interface"_s, u"ether1"_s}, {u"status"_s, u"bound"_s}, {u"address"_s, u"100.64.1.2/24"_s}});
    // The ether2 row is ignored, and of the two ether1 rows the status takes the bound one
    // together with its address.
    EXPECT_EQ(await(client().wanStatus()), (WanStatus{true, true, u"bound"_s, u"100.64.1.2/24"_s}));

    // A refused DHCP-client read leaves only the port's own state.
    sim.script(u"/ip/dhcp-client/print"_s, Behaviour::trapWith(u"not enough permissions (9)"_s));
    // The interface part of the status survives; the DHCP status and address stay empty when their
    // read is refused.
    EXPECT_EQ(await(client().wanStatus()), (WanStatus{true, true, QString(), QString()}));
}
