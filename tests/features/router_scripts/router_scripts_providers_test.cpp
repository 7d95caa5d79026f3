/*
 * Checks that the router-scripts providers follow the router client they are given. The fixture
 * routes the application's client provider through a local provider, so `setState` on that local
 * provider swaps the client. After a swap, the service, managed-items and script-log providers
 * must rebuild against the new client. The second test checks that the managed-items list reads
 * the router again after an invalidation and after the guest flag changes.
 */
#include "features/router_scripts/router_scripts_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/container_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_scripts;
using tavix::mikrotik::MikroTikClient;
using tavix::mikrotik::RouterLogEntry;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the connection settings: replacing it gives the application a new client.
const state::StateProvider<std::shared_ptr<MikroTikClient>> testRouterProvider{
    u"testRouter"_s, [](state::Ref &) -> std::shared_ptr<MikroTikClient> {
        return std::make_shared<mikrotik::test::InMemoryMikroTikClient>();
    }};

class ProvidersTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // Because the override watches `testRouterProvider`, a `setState` on it invalidates the
        // client provider and everything built from that client.
        container->overrideWith(mikrotik::mikrotikClientProvider,
                                [](state::Ref &ref) { return ref.watch(testRouterProvider); });
        account->signInAsOperator();
    }
    mikrotik::test::InMemoryMikroTikClient &router() {
        // The cast holds only while `testRouterProvider` holds an `InMemoryMikroTikClient`. Both
        // the default builder and the client the first test sets are of that type.
        return static_cast<mikrotik::test::InMemoryMikroTikClient &>(*read(testRouterProvider));
    }
    QStringList itemKeys() {
        QStringList out;
        for (const ManagedItem &item : future(managedItemsProvider)) {
            out << item.key();
        }
        return out;
    }
};

} // namespace

TEST_F(ProvidersTest, ANewClientGivesANewServiceAndFreshItemsAndLogs) {
    router().state.logs = {{u"10:00"_s, u"script,info"_s, u"tavix-validity ended 2 cards"_s},
                           {u"10:01"_s, u"system,info"_s, u"user admin logged in"_s}};
    const std::shared_ptr<RouterScriptsService> first = read(routerScriptsServiceProvider);
    // A second read with nothing changed returns the same pointer, which shows the service is
    // cached rather than rebuilt on each read.
    EXPECT_EQ(read(routerScriptsServiceProvider), first);
    EXPECT_EQ(itemKeys(), (QStringList{u"validityEngine"_s, u"dataGuard"_s, u"ttlRule"_s}));
    const QList<RouterLogEntry> logs = future(routerScriptLogsProvider);
    // Of the two entries, only the script entry survives. The `system,info` login line is filtered
    // out.
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].message, u"tavix-validity ended 2 cards"_s);
    // One `getLogs` call shows the log provider read the router once for this client.
    EXPECT_EQ(router().count(u"getLogs"_s), 1);

    auto next = std::make_shared<mikrotik::test::InMemoryMikroTikClient>();
    mikrotik::HotspotProfileInfo profile;
    profile.name = u"1H"_s;
    next->state.profiles << profile;
    // Replacing the client here is all it takes. The service, the items and the logs must each be
    // rebuilt from it.
    container->setState(testRouterProvider, std::shared_ptr<MikroTikClient>(next));
    EXPECT_NE(read(routerScriptsServiceProvider), first);
    // The items recompute asynchronously. A fourth item appears once the new client's `1H` profile
    // has been read.
    EXPECT_TRUE(test::waitUntil([&] {
        const auto &items = container->read(managedItemsProvider);
        return items.hasData() && items.value()->size() == 4;
    }));
    // The profile's login item sits at index 2, after the two scheduler items and before the TTL
    // item. Its key is `vuvazuvLogin:` followed by the profile name.
    EXPECT_EQ(itemKeys()[2], u"vuvazuvLogin:1H"_s);
    // The new client holds no logs, and it was asked for them exactly once.
    EXPECT_TRUE(future(routerScriptLogsProvider).isEmpty());
    EXPECT_EQ(next->count(u"getLogs"_s), 1);
}

TEST_F(ProvidersTest, ItemsAreReadAgainWhenInvalidatedOrTheGuestFlagChanges) {
    EXPECT_EQ(itemKeys().size(), 3);
    const int reads = router().count(u"getTtlRuleStatus"_s);
    container->invalidate(managedItemsProvider);
    EXPECT_EQ(itemKeys().size(), 3);
    // Invalidation forces a fresh read, so the router's TTL status count grows even though the
    // item count stays 3.
    EXPECT_GT(router().count(u"getTtlRuleStatus"_s), reads);
    const int again = router().count(u"getTtlRuleStatus"_s);
    // Signing in as guest changes a flag the items depend on. The read below only starts the
    // reload, so the count is waited on.
    account->signInAsGuest();
    container->read(managedItemsProvider);
    EXPECT_TRUE(test::waitUntil([&] { return router().count(u"getTtlRuleStatus"_s) > again; }));
}
