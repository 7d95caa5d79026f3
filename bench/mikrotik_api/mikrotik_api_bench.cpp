// The RouterOS API client against the simulated router over loopback: adding 1,000 and 10,000
// hotspot users (20 adds in flight on one connection) and listing 10,000 users. The simulated
// router runs on a thread of its own, so its work overlaps the client's as a real router's does.
//
//   build-release/bench-bin/bench_mikrotik_api

#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "router_sim.h"
#include "router_sim_thread.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using tavix::routersim::RouterSim;
using namespace Qt::StringLiterals;

namespace {

const QString userPath = u"/ip/hotspot/user"_s;

struct Environment {
    tavix::routersim::RouterSimThread router;
    std::unique_ptr<RouterOsApiClient> client;

    Environment() {
        RouterOsApiConfig config;
        config.host = u"127.0.0.1"_s;
        config.user = u"admin"_s;
        config.password = u"secret"_s;
        config.port = router.port();
        client = std::make_unique<RouterOsApiClient>(config);
    }
    // The router's user table emptied, or filled with `count` users.
    void resetUsers(int count) {
        router.run([&] {
            RouterSim &sim = router.sim();
            sim.menu(userPath).clear();
            sim.clearReceived();
            for (int i = 0; i < count; ++i) {
                sim.addRow(userPath, {{u"name"_s, u"list"_s + QString::number(i)},
                                      {u"password"_s, u"12345678"_s},
                                      {u"profile"_s, u"default"_s},
                                      {u"comment"_s, u"ZQV=86400 ZQE=1700000000"_s},
                                      {u"uptime"_s, u"1h2m3s"_s},
                                      {u"bytes-in"_s, u"123456"_s},
                                      {u"bytes-out"_s, u"654321"_s},
                                      {u"limit-uptime"_s, u"1d"_s},
                                      {u"disabled"_s, u"false"_s}});
            }
        });
    }
};

Environment *currentEnvironment = nullptr;

Environment &environment() {
    return *currentEnvironment;
}

QList<RouterHotspotUser> makeUsers(int count) {
    QList<RouterHotspotUser> users;
    users.reserve(count);
    for (int i = 0; i < count; ++i) {
        RouterHotspotUser user;
        user.name = u"card"_s + QString::number(100000 + i);
        user.password = QString::number(10000000 + i * 7);
        user.profile = u"default"_s;
        user.comment = u"ZQV=86400"_s;
        user.limitUptime = u"1d"_s;
        users << user;
    }
    return users;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_AddUsers(benchmark::State &state) {
    Environment &env = environment();
    const int count = static_cast<int>(state.range(0));
    const QList<RouterHotspotUser> users = makeUsers(count);
    for (auto _ : state) {
        state.PauseTiming();
        env.resetUsers(0);
        state.ResumeTiming();
        const QStringList added =
            tavix::test::waitFor(env.client->addHotspotUsers(users), std::chrono::minutes(10));
        if (added.size() != count) {
            state.SkipWithError("not every user was added");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_AddUsers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListUsers(benchmark::State &state) {
    Environment &env = environment();
    const int count = static_cast<int>(state.range(0));
    env.resetUsers(count);
    for (auto _ : state) {
        const QList<RouterHotspotUser> users =
            tavix::test::waitFor(env.client->listHotspotUsers(), std::chrono::minutes(10));
        if (users.size() != count) {
            state.SkipWithError("the list is incomplete");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_ListUsers)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Environment environment;
    currentEnvironment = &environment;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
