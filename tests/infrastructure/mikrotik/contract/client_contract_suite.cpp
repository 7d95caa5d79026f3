// The rules every MikroTikClient keeps, run against each implementation on a fresh router: the
// API and REST clients over the simulated router on 127.0.0.1, the in-memory test router and the
// demonstration router. Another client joins by adding a ContractTarget below; where a client
// differs on purpose, the difference is a field of its target.
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/demo/fake_mikrotik_client.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "infrastructure/mikrotik/rest/router_os_rest_client.h"
#include "rest_server.h"
#include "router_sim.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

namespace {

// A client on a fresh router, and whatever keeps that router alive.
class ContractRouter {
public:
    // Pairs a client with whatever keeps its router running. Destroying the ContractRouter ends
    // both, so each test gets and releases its own router.
    virtual ~ContractRouter() = default;
    // The returned reference is valid only while this ContractRouter lives.
    virtual MikroTikClient &client() = 0;
};

// Starts the simulator with a fixed login on a local port and points the API client at that port.
// A failed listen is recorded as a test failure, but the client is still built.
class ApiRouter final : public ContractRouter {
public:
    ApiRouter() {
        sim.setLogin(u"admin"_s, u"secret"_s);
        EXPECT_TRUE(sim.listen());
        api::RouterOsApiConfig c;
        c.host = u"127.0.0.1"_s;
        c.user = u"admin"_s;
        c.password = u"secret"_s;
        c.port = sim.port();
        m_client = std::make_unique<api::RouterOsApiClient>(c);
    }
    MikroTikClient &client() override { return *m_client; }

private:
    // Declared before m_client, so the simulator is destroyed after the client that talks to it.
    tavix::routersim::RouterSim sim;
    std::unique_ptr<api::RouterOsApiClient> m_client;
};

// Same setup as ApiRouter, but through a REST server wrapped around the simulator. The server's
// port goes into host as host:port.
class RestRouter final : public ContractRouter {
public:
    RestRouter() {
        sim.setLogin(u"admin"_s, u"secret"_s);
        EXPECT_TRUE(server.listen());
        rest::RouterOsRestConfig c;
        c.host = u"127.0.0.1:"_s + QString::number(server.port());
        c.user = u"admin"_s;
        c.password = u"secret"_s;
        m_client = std::make_unique<rest::RouterOsRestClient>(c);
    }
    MikroTikClient &client() override { return *m_client; }

private:
    tavix::routersim::RouterSim sim;
    // Initialized from sim, which is declared above it. sim is therefore constructed before the
    // server and outlives it.
    tavix::routersim::RestServer server{sim};
    std::unique_ptr<rest::RouterOsRestClient> m_client;
};

// Needs no external router, because the in-memory client keeps its own state.
class InMemoryRouter final : public ContractRouter {
public:
    MikroTikClient &client() override { return m_client; }

private:
    test::InMemoryMikroTikClient m_client;
};

class DemoRouter final : public ContractRouter {
public:
    MikroTikClient &client() override { return m_client; }

private:
    demo::FakeMikroTikClient m_client;
};

// One client under test. name labels test output, and make is called once per test, so every test
// starts on a fresh router. Each flag defaults to the strict behaviour; a target clears only the
// flags where it differs.
struct ContractTarget {
    const char *name;
    std::function<std::unique_ptr<ContractRouter>()> make;
    // What the demonstration router does differently on purpose: it is always set up (NTP on, a
    // hotspot with its TTL rule), a second block of a MAC takes the new comment, and close()
    // leaves it usable.
    bool ntpStartsOff = true;
    bool ttlRuleNeedsHotspot = true;
    bool reblockKeepsComment = true;
    bool closeEndsClient = true;
    // Over the wire, reading a file the router does not have ends with the router's own refusal;
    // the routers held in memory name the missing file.
    bool namesMissingFile = true;
};

// Lets gtest print a target by its name in failure output instead of as raw bytes.
void PrintTo(const ContractTarget &target, std::ostream *out) {
    *out << target.name;
}

class ClientContract : public ::testing::TestWithParam<ContractTarget> {
protected:
    // GetParam is usable in a TestWithParam fixture's constructor, so the router exists before the
    // test body runs and is destroyed with the fixture.
    ClientContract()
        : m_router(GetParam().make()) {}

    MikroTikClient &router() { return m_router->client(); }
    static const ContractTarget &target() { return GetParam(); }

    // Waits at most 20 seconds, so a stuck round trip to the simulator fails the test instead of
    // hanging it.
    template <typename T> static T await(QCoro::Task<T> task) {
        return tavix::test::waitFor(std::move(task), std::chrono::seconds(20));
    }
    // Returns both message and code, so tests can check the kind of failure as well as its text. A
    // success yields a marker text and no code, which never equals an expected failure.
    template <typename T> static std::pair<QString, std::optional<int>> failureOf(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (const MikroTikException &e) {
            return {e.message(), e.code()};
        }
        return {u"(no failure)"_s, std::nullopt};
    }

private:
    std::unique_ptr<ContractRouter> m_router;
};

// The not-found failure every target reports: the given message with code 404.
std::pair<QString, std::optional<int>> missing(const QString &text) {
    return {text, 404};
}

} // namespace

// Renaming goes through update, addressed by the old name; afterwards only the new name is listed.
// Removing a name that is already gone is a 404, not a silent success.
TEST_P(ClientContract, ProfilesAreAddedRenamedAndRemovedByName) {
    HotspotProfileSpec spec;
    spec.name = u"day"_s;
    spec.rateLimit = u"1M/2M"_s;
    await(router().addHotspotProfile(spec));
    EXPECT_TRUE(await(router().getHotspotProfiles()).contains(u"day"_s));
    spec.name = u"daily"_s;
    await(router().updateHotspotProfile(u"day"_s, spec));
    const QStringList renamed = await(router().getHotspotProfiles());
    EXPECT_TRUE(renamed.contains(u"daily"_s));
    EXPECT_FALSE(renamed.contains(u"day"_s));
    await(router().removeHotspotProfile(u"daily"_s));
    EXPECT_FALSE(await(router().getHotspotProfiles()).contains(u"daily"_s));
    EXPECT_EQ(failureOf(router().removeHotspotProfile(u"daily"_s)),
              missing(u"البروفايل \"daily\" غير موجود على الراوتر"_s));
}

// putScript on an existing name replaces its source instead of adding a second script. getScripts
// matches exactly, so "hell" finds nothing. Running an absent script or disabling an absent
// scheduler is a 404, but removing an absent scheduler succeeds.
TEST_P(ClientContract, ScriptsAndSchedulersAreLookedUpByExactName) {
    await(router().putScript({u"hello"_s, u":log info hi"_s, u"read,write"_s, u"c"_s}));
    await(router().putScript({u"hello"_s, u":log info again"_s, u"read,write"_s, u"c"_s}));
    const QList<RouterScriptInfo> scripts = await(router().getScripts({u"hello"_s, u"hell"_s}));
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts.first().source, u":log info again"_s);
    EXPECT_NO_THROW(await(router().runScript(u"hello"_s)));
    EXPECT_EQ(failureOf(router().runScript(u"hell"_s)), missing(u"السكربت \"hell\" غير موجود على الراوتر"_s));
    EXPECT_EQ(failureOf(router().setSchedulerDisabled(u"tick"_s, true)),
              missing(u"المجدول \"tick\" غير موجود على الراوتر"_s));
    EXPECT_NO_THROW(await(router().removeScheduler(u"tick"_s)));
    await(router().removeScript(u"hello"_s));
    EXPECT_TRUE(await(router().getScripts({u"hello"_s})).isEmpty());
}

// A fresh router reports no engine. Calling ensureValidityEngine twice must still leave exactly
// one scheduler of that name, at ValidityEngine::version.
TEST_P(ClientContract, TheValidityEngineIsInstalledOnceAndReportsItself) {
    const ValidityEngineStatus fresh = await(router().getValidityEngineStatus());
    EXPECT_FALSE(fresh.scriptPresent || fresh.schedulerPresent || fresh.installedVersion);
    await(router().ensureValidityEngine());
    await(router().ensureValidityEngine());
    const ValidityEngineStatus installed = await(router().getValidityEngineStatus());
    EXPECT_EQ(installed.installedVersion, ValidityEngine::version);
    EXPECT_TRUE(installed.scriptPolicySufficient && installed.schedulerEnabled && installed.schedulerMatches);
    EXPECT_EQ(await(router().getSchedulers({ValidityEngine::name})).size(), 1);
}

TEST_P(ClientContract, DevicesAndSitesAreBlockedOnceAndUnblocked) {
    // The MAC is trimmed and upper-cased, so the second call reaches the same entry. Whether the
    // comment keeps "phone" depends on reblockKeepsComment.
    await(router().blockDevice(u"aa:bb:cc:dd:ee:ff "_s, u"phone"_s));
    await(router().blockDevice(u"AA:BB:CC:DD:EE:FF"_s));
    const QList<BlockedDevice> devices = await(router().listBlockedDevices());
    ASSERT_EQ(devices.size(), 1);
    const QString comment = target().reblockKeepsComment ? u"ZRQ:mac-block phone"_s : u"ZRQ:mac-block"_s;
    EXPECT_EQ(devices.first(), (BlockedDevice{u"AA:BB:CC:DD:EE:FF"_s, comment}));
    await(router().unblockDevice(u"aa:bb:cc:dd:ee:ff"_s));
    EXPECT_TRUE(await(router().listBlockedDevices()).isEmpty());
    EXPECT_EQ(failureOf(router().blockDevice(u" "_s)).first, ClientRules::emptyMacText);

    // Each site is reduced to a bare lower-case host, so three calls leave two entries, listed
    // sorted. Unblocking by the www form removes the bare entry.
    await(router().blockSite(u"https://www.Example.com/page"_s));
    await(router().blockSite(u"example.com"_s));
    await(router().blockSite(u"ads.net"_s));
    EXPECT_EQ(await(router().listBlockedSites()), (QStringList{u"ads.net"_s, u"example.com"_s}));
    await(router().unblockSite(u"www.example.com"_s));
    EXPECT_EQ(await(router().listBlockedSites()), QStringList{u"ads.net"_s});
}

TEST_P(ClientContract, TheInternetIsCutAndRestoredAndTheTtlRuleNeedsAHotspot) {
    EXPECT_FALSE(await(router().internetBlocked()));
    // Blocking twice must leave the same single state that one unblock clears.
    await(router().setInternetBlocked(true));
    await(router().setInternetBlocked(true));
    EXPECT_TRUE(await(router().internetBlocked()));
    await(router().setInternetBlocked(false));
    EXPECT_FALSE(await(router().internetBlocked()));

    // Without a hotspot the TTL rule is refused with noHotspotForTtlText and nothing is installed.
    // The demonstration router has a hotspot, so its rule is switched on and then off.
    if (target().ttlRuleNeedsHotspot) {
        EXPECT_EQ(failureOf(router().setTtlRule(true)).first, ClientRules::noHotspotForTtlText);
        EXPECT_FALSE(await(router().getTtlRuleStatus()).installed);
    } else {
        const TtlRuleStatus on = await(router().setTtlRule(true));
        EXPECT_TRUE(on.installed && on.allEnabled);
        EXPECT_FALSE(await(router().setTtlRule(false)).allEnabled);
    }
}

TEST_P(ClientContract, TypedCommandsNtpAndClosing) {
    // A command path without a leading slash is refused with the prompt message.
    EXPECT_EQ(failureOf(router().runCommandPath(u"ip/address/print"_s)).first,
              u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s);
    // Where NTP starts off, the first call reports the two servers it enabled. The next call on
    // every target returns an empty string because nothing changed.
    if (target().ntpStartsOff) {
        EXPECT_EQ(await(router().ensureNtp()),
                  ClientRules::ntpEnabledReport({u"time.google.com"_s, u"pool.ntp.org"_s}));
    }
    EXPECT_EQ(await(router().ensureNtp()), QString());
    EXPECT_EQ(await(router().getSystemClock()).ntpEnabled, true);
    // With every flag set, the refresh must finish with no errors and report the DNS cache
    // flushed.
    const RouterRefreshReport report = await(router().refreshRouter(true, true, true, true));
    EXPECT_TRUE(report.errors.isEmpty());
    EXPECT_TRUE(report.dnsFlushed);

    // Closing comes last because, on targets with closeEndsClient set, nothing works afterwards.
    router().close();
    if (target().closeEndsClient) {
        EXPECT_EQ(failureOf(router().ping()).first, ClientRules::closedText);
    } else {
        EXPECT_NO_THROW(await(router().ping()));
    }
}

// A backup named "daily" appears as "daily.backup" in the file list and is gone after removeFile.
TEST_P(ClientContract, BackupsBecomeFilesAndUnknownFilesAreMissing) {
    await(router().saveSystemBackup(u"daily"_s));
    QStringList names;
    for (const RouterFileInfo &file : await(router().listFiles())) {
        names << file.name;
    }
    EXPECT_TRUE(names.contains(u"daily.backup"_s)) << names.join(u", "_s).toStdString();
    const auto unread = failureOf(router().readTextFile(u"nope.txt"_s));
    // Over the wire the router's own refusal comes back, prefixed and with some code, instead of
    // the named 404.
    if (target().namesMissingFile) {
        EXPECT_EQ(unread, missing(u"الملف \"nope.txt\" غير موجود على الراوتر"_s));
    } else {
        EXPECT_TRUE(unread.first.startsWith(u"الراوتر: "_s)) << unread.first.toStdString();
        EXPECT_TRUE(unread.second.has_value());
    }
    await(router().removeFile(u"daily.backup"_s));
    for (const RouterFileInfo &file : await(router().listFiles())) {
        EXPECT_NE(file.name, u"daily.backup"_s);
    }
}

// Four targets. The API and REST targets differ only in how they report a missing file, and the
// demonstration router clears four flags. The inMemory entry is initialized by position, so it
// keeps every default.
INSTANTIATE_TEST_SUITE_P(Clients, ClientContract,
                         ::testing::Values(ContractTarget{.name = "api",
                                                          .make = [] { return std::make_unique<ApiRouter>(); },
                                                          .namesMissingFile = false},
                                           ContractTarget{.name = "rest",
                                                          .make = [] { return std::make_unique<RestRouter>(); },
                                                          .namesMissingFile = false},
                                           ContractTarget{"inMemory",
                                                          [] { return std::make_unique<InMemoryRouter>(); }},
                                           ContractTarget{.name = "demo",
                                                          .make = [] { return std::make_unique<DemoRouter>(); },
                                                          .ntpStartsOff = false,
                                                          .ttlRuleNeedsHotspot = false,
                                                          .reblockKeepsComment = false,
                                                          .closeEndsClient = false}),
                         [](const ::testing::TestParamInfo<ContractTarget> &info) {
                             // Names each instantiation after its target, so tests appear as
                             // Clients/ClientContract.TestName/api and so on.
                             return std::string(info.param.name);
                         });
