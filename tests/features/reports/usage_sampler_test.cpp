// Usage sampling against the simulated router over the API on 127.0.0.1, on the test clock:
// what the runner stores and when, a stalled router, an overlapping tick, the demo client and
// a guest.

#include "core/cloud/account.h"
#include "core/routers/active_router.h"
#include "core/settings/settings_store.h"
#include "features/reports/usage_sampler.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/demo/fake_mikrotik_client.h"
#include "features/router_scripts/sim_router.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::reports;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using mikrotik::MikroTikClient;

namespace {

// Null by default and set per test. The router client provider is overridden to watch it, so a
// test can swap the client the sampler sees mid-test (sim, demo).
const state::StateProvider<std::shared_ptr<MikroTikClient>> testClientProvider{
    u"usageTestClient"_s, [](state::Ref &) -> std::shared_ptr<MikroTikClient> { return nullptr; }};

class Sampling : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // The override must be installed before the client is set, so every read of the router
        // client goes through the test provider.
        container->overrideWith(mikrotik::mikrotikClientProvider,
                                [](state::Ref &ref) { return ref.watch(testClientProvider); });
        container->setState(testClientProvider, std::shared_ptr<MikroTikClient>(simRouter.client));
        container->setState(cloud::authUidProvider, cloud::UidStream::data(u"u1"_s));
        account->signInAsOperator();
        // Router r1 is stored and chosen as active. The revision is set before the id is awaited,
        // and the assertion checks that it resolves to r1.
        run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r1', 'r1', 1, 0, 0)"_s);
        run(u"INSERT OR REPLACE INTO settings(key, value) VALUES('device.active_router', 'r1')"_s);
        container->setState(routers::activeRouterRevisionProvider, 1);
        ASSERT_EQ(future(routers::activeRouterIdProvider), u"r1"_s);
        // The starting counters for the only session: 5000 in, 700 out.
        setSession(5000, 700);
    }
    void TearDown() override {
        // The runner is destroyed while the container it was built on still exists.
        runner.reset();
        ContainerTest::TearDown();
    }
    // The router's one hotspot session and its counters (the same session throughout).
    void setSession(qint64 in, qint64 out) {
        QList<mikrotik::TextRow> &active = sim.menu(u"/ip/hotspot/active"_s);
        if (active.isEmpty()) {
            sim.addRow(u"/ip/hotspot/active"_s, {{u"user"_s, u"card1"_s}, {u"mac-address"_s, u"AA:BB:CC:00:11:22"_s}});
        }
        // Stored as text, as the router's rows carry them.
        active[0].insert(u"bytes-in"_s, QString::number(in));
        active[0].insert(u"bytes-out"_s, QString::number(out));
    }
    // The predicate never holds, so this only spins the event loop for 50 ms to let queued work
    // run without moving the test clock.
    void settle() { test::waitUntil([] { return false; }, 50ms); }
    // What the sqlite3 program reads from the file: at (ms after the clock's start), users, rx,
    // tx, cpu.
    QStringList stored() {
        QProcess cli;
        cli.start(u"sqlite3"_s, {db()->path(), u"SELECT at - %1, active_users, rx_bytes, tx_bytes, "
                                               u"COALESCE(cpu_load, 'NULL') FROM router_samples ORDER BY at"_s
                                                   .arg(start)});
        EXPECT_TRUE(cli.waitForFinished(20000));
        return QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    int version() { return read(usageSamplesVersionProvider); }

    test::SimRouter simRouter{clock};
    routersim::RouterSim &sim = simRouter.sim;
    std::unique_ptr<UsageSamplerRunner> runner;
    // Taken when the fixture is built, so sample times in stored() are measured from here.
    const qint64 start = clock->nowMs();
};

} // namespace

TEST_F(Sampling, TheRunnerStoresASampleAt30SecondsAndEvery300SecondsAfter) {
    runner = std::make_unique<UsageSamplerRunner>(*container);
    settle();
    clock->advance(29s);
    settle();
    // At 29 s nothing is stored; the first sample is due at 30 s.
    EXPECT_TRUE(stored().isEmpty());
    clock->advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return version() == 1; }));
    // Between samples the counters move by 8000 − 5000 = 3000 in and 1000 − 700 = 300 out, the
    // figures the second row expects.
    setSession(8000, 1000);
    clock->advance(299s);
    settle();
    // 299 s after the first sample, no second one has run yet; it is due at 300 s.
    EXPECT_EQ(version(), 1);
    clock->advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return version() == 2; }));
    // The first sample only sets the baseline; the second counts what moved since.
    const QString cpu = sim.menu(u"/system/resource"_s).value(0).value(u"cpu-load"_s, u"NULL"_s);
    EXPECT_EQ(stored(), (QStringList{u"30000|1|0|0|"_s + cpu, u"330000|1|3000|300|"_s + cpu}));
}

TEST_F(Sampling, AStalledRouterLosesTheSampleAndTheNextOneStartsFromABaseline) {
    UsageSampler sampler;
    // The first sample sets the baseline for r1.
    ASSERT_TRUE(test::waitFor(sampler.sampleNow(container.get())).has_value());
    // The next listing of active sessions stalls forever, once only.
    sim.script(u"/ip/hotspot/active/print"_s, routersim::Behaviour::stallForever().once());
    setSession(9000, 900);
    QCoro::Task<std::optional<UsageSample>> stalled = sampler.sampleNow(container.get());
    settle();
    // The 25 s jump lets the stalled request time out on the test clock, so the sample comes back
    // empty and the baseline is dropped.
    clock->advance(25s);
    EXPECT_EQ(test::waitFor(std::move(stalled)), std::nullopt);
    EXPECT_FALSE(sampler.tracker().hasBaselineFor(u"r1"_s));
    setSession(12000, 1200);
    clock->advance(1s);
    const std::optional<UsageSample> next = test::waitFor(sampler.sampleNow(container.get()));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->rxBytes, 0) << "bytes moved while the router stalled are not counted";
    // The first sample and this one; the lost sample stored nothing.
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(Sampling, ATickWhileASampleRunsIsDropped) {
    runner = std::make_unique<UsageSamplerRunner>(*container);
    settle();
    // The first tick's listing will stall, keeping that turn running.
    sim.script(u"/ip/hotspot/active/print"_s, routersim::Behaviour::stallForever().once());
    clock->advance(30s);
    ASSERT_TRUE(test::waitUntil([&] { return runner->isRunning(); }));
    // A trigger while a turn runs is dropped, so turns() stays at 1.
    runner->trigger();
    settle();
    EXPECT_EQ(runner->turns(), 1);
    // The 25 s jump ends the stalled turn without storing anything.
    clock->advance(25s);
    ASSERT_TRUE(test::waitUntil([&] { return !runner->isRunning(); }));
    EXPECT_TRUE(stored().isEmpty());
    // Once idle, a trigger runs a second turn, which stores the first sample.
    runner->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return version() == 1; }));
    EXPECT_EQ(runner->turns(), 2);
}

TEST_F(Sampling, TheDemoClientAndAGuestStoreNothingAndResetTheBaseline) {
    UsageSampler sampler;
    ASSERT_TRUE(test::waitFor(sampler.sampleNow(container.get())).has_value());
    EXPECT_TRUE(sampler.tracker().hasBaselineFor(u"r1"_s));

    // The demo client yields no sample and clears r1's baseline.
    container->setState(testClientProvider, std::shared_ptr<MikroTikClient>(std::make_shared<mikrotik::demo::FakeMikroTikClient>(clock)));
    EXPECT_EQ(test::waitFor(sampler.sampleNow(container.get())), std::nullopt);
    EXPECT_FALSE(sampler.tracker().hasBaselineFor(u"r1"_s));

    container->setState(testClientProvider, std::shared_ptr<MikroTikClient>(simRouter.client));
    account->signInAsGuest();
    // A guest yields no sample either; the one stored row and version 1 are unchanged.
    EXPECT_EQ(test::waitFor(sampler.sampleNow(container.get())), std::nullopt);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(version(), 1);
    // Back as an operator, the next sample only sets a new baseline.
    account->signInAsOperator();
    setSession(50000, 50000);
    const std::optional<UsageSample> next = test::waitFor(sampler.sampleNow(container.get()));
    ASSERT_TRUE(next.has_value());
    // The counters jumped to 50000, yet the sample counts nothing because it only sets the new
    // baseline.
    EXPECT_EQ(next->txBytes, 0);
}
