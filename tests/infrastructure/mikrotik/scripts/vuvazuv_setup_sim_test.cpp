// The VuvaZuv repair through the binary API client against the simulated router on 127.0.0.1.
#include "golden.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_setup.h"
#include "router_sim.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

namespace {

// The commands that change the router.
int writesIn(const QList<QStringList> &sentences) {
    int writes = 0;
    for (const QStringList &words : sentences) {
        const QString command = words.value(0);
        if (command.endsWith(u"/add"_s) || command.endsWith(u"/set"_s) || command.endsWith(u"/remove"_s)) {
            ++writes;
        }
    }
    return writes;
}

} // namespace

TEST(VuvazuvSetupOverApi, RepairsAFreshRouterOnceAndKeepsTheOwnersScript) {
    tavix::routersim::RouterSim sim;
    sim.setLogin(u"admin"_s, u"secret"_s);
    ASSERT_TRUE(sim.listen());
    sim.addRow(
        u"/ip/hotspot/user/profile"_s,
        {{u"name"_s, u"1H"_s}, {u"on-login"_s, u":log info \"owner\""_s}, {u"shared-users"_s, u"2"_s}});
    sim.addRow(u"/system/script"_s, {{u"name"_s, u"tavix-data-guard"_s},
                                     {u"source"_s, u"# old"_s},
                                     {u"policy"_s, u"read,write,policy,test"_s}});
    api::RouterOsApiConfig config;
    config.host = u"127.0.0.1"_s;
    config.user = u"admin"_s;
    config.password = u"secret"_s;
    config.port = sim.port();
    auto client = std::make_shared<api::RouterOsApiClient>(config);
    VuvazuvSetup setup(client, {});

    const QStringList steps = tavix::test::waitFor(setup.apply({}, true));
    EXPECT_EQ(steps.first(), u"حُذفت سكربتات عدّاد التطبيق القديم (tavix-data-guard)"_s);
    EXPECT_TRUE(steps.contains(u"أُضيف عدّاد الزمن (Vuvazuv_Time)"_s));
    EXPECT_TRUE(steps.contains(u"أُضيف ختم VuvaZuv قبل سكربت البروفايل 1H (سكربته باقٍ)"_s));
    EXPECT_GT(writesIn(sim.received()), 0);

    const VuvazuvAudit after = tavix::test::waitFor(setup.audit(true));
    EXPECT_TRUE(after.problems().isEmpty()) << after.problems().join(u" | "_s).toStdString();
    for (const TextRow &row : sim.menu(u"/ip/hotspot/user/profile"_s)) {
        if (row.value(u"name"_s) == u"1H"_s) {
            EXPECT_EQ(row.value(u"on-login"_s), VuvazuvScripts::onLogin() + u"\n:log info \"owner\""_s);
        }
    }

    sim.clearReceived();
    EXPECT_TRUE(tavix::test::waitFor(setup.apply({}, true)).isEmpty());
    EXPECT_EQ(writesIn(sim.received()), 0);
    client->close();
}
