// The radar's reads and join (suspect MACs, kept errors, the vault), its refresh rhythm on the
// test clock, and its search and order.

#include "radar_fixture.h"

#include "features/router_tools/radar_controller.h"
#include "features/router_tools/radar_data.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"

using namespace tavix;
using namespace Qt::StringLiterals;
using namespace tavix::router_tools;
using namespace std::chrono_literals;

namespace {

class RadarData_ : public test::RadarTest {
protected:
    // Fetches with the container's client and the fixture's vault and clock, the same inputs the
    // controller passes.
    RadarData fetch() { return test::waitFor(fetchRadar(read(mikrotik::mikrotikClientProvider), vault, clock)); }
    static std::exception_ptr routerError(const QString &text) {
        return std::make_exception_ptr(mikrotik::MikroTikException(text));
    }
};

// Two leases carry the same MAC. It is suspect only when both names are non-empty and differ. The
// leases use lower-case MACs and the session an upper-case one, yet they are still joined.
TEST_F(RadarData_, AMacIsSuspectOnlyUnderTwoDifferentDeviceNames) {
    const QString mac = u"a4:5e:60:11:22:33"_s;
    struct Case {
        const char *name;
        QString second;
        bool suspect;
    };
    const Case cases[] = {{"two names", u"iPhone"_s, true},
                          {"the same name twice", u"Galaxy-A54"_s, false},
                          {"an empty second name", QString(), false}};
    for (const Case &c : cases) {
        router->state.leases = {test::lease(mac, u"Galaxy-A54"_s), test::lease(mac, c.second)};
        router->state.active = {test::session(u"*1"_s, u"u1"_s, u"A4:5E:60:11:22:33"_s)};
        const RadarData data = fetch();
        EXPECT_EQ(data.suspectMacs.contains(u"A4:5E:60:11:22:33"_s), c.suspect) << c.name;
        // The name of the later lease is the device's; MACs meet whatever their case.
        EXPECT_EQ(data.sessions.value(0).hostName, c.second.isEmpty() ? u"Galaxy-A54"_s : c.second) << c.name;
    }
}

// Failed lease and TTL reads set flags instead of failing the fetch. Without leases there are no
// host names and no suspects, even though the leases would give one MAC two names, and the TTL
// status stays default.
TEST_F(RadarData_, FailedLeaseAndRuleReadsAreKeptAndTheSessionsStillShow) {
    router->state.active = {test::session(u"*1"_s, u"u1"_s, u"AA:00:00:00:00:01"_s),
                            test::session(u"*2"_s, u"u2"_s, u"AA:00:00:00:00:02"_s)};
    router->state.leases = {test::lease(u"aa:00:00:00:00:01"_s, u"pc"_s), test::lease(u"aa:00:00:00:00:01"_s, u"tv"_s)};
    router->state.ttl.installed = true;
    router->state.ttl.allEnabled = true;
    router->failNext(u"getDhcpLeases"_s, routerError(u"لا يوجد خادم DHCP"_s));
    router->failNext(u"getTtlRuleStatus"_s, routerError(u"ممنوع"_s));
    const RadarData data = fetch();
    EXPECT_EQ(data.sessions.size(), 2);
    EXPECT_TRUE(data.leaseError);
    EXPECT_TRUE(data.suspectMacs.isEmpty());
    EXPECT_TRUE(data.sessions[0].hostName.isEmpty());
    EXPECT_TRUE(data.ttlError);
    EXPECT_EQ(data.ttl, mikrotik::TtlRuleStatus());
}

// There are 502 sessions for 501 distinct users. The fetch costs three router calls, one vault
// lookup and one batch query, not a call per user. Both c7 sessions get a card; walk-in gets none.
TEST_F(RadarData_, SessionsMeetTheirVaultCardsWithTwoQueriesHoweverMany) {
    QStringList users;
    for (int i = 0; i < 500; ++i) {
        users << u"c"_s + QString::number(i);
        router->state.active << test::session(u"*"_s + QString::number(i + 1), users.last(),
                                              u"AA:00:00:00:%1:00"_s.arg(i % 100, 2, 10, QChar(u'0')));
    }
    // Two sessions of one user, and one user the vault does not know.
    router->state.active << test::session(u"*9001"_s, u"c7"_s, u"BB:00:00:00:00:07"_s)
                         << test::session(u"*9002"_s, u"walk-in"_s, u"BB:00:00:00:00:08"_s);
    cardsInVault(users);
    const int callsBefore = int(router->calls.size());
    const RadarData data = fetch();
    EXPECT_EQ(int(router->calls.size()) - callsBefore, 3);
    EXPECT_EQ(vault->lookups, 1);
    EXPECT_EQ(vault->batchQueries, 1);
    ASSERT_EQ(data.sessions.size(), 502);
    EXPECT_EQ(data.cardsByUser.size(), 500);
    EXPECT_EQ(data.batchesById.value(u"B1"_s).timeLimit, u"1d"_s);
    EXPECT_EQ(data.sessions[7].cardProfile, u"day"_s);
    EXPECT_EQ(data.sessions[500].cardProfile, u"day"_s);
    EXPECT_TRUE(data.sessions[501].cardProfile.isEmpty());
    EXPECT_EQ(data.fetchedAt, clock->now());

    vault->failLookups = true;
    // A vault failure throws StateError, unlike the router failures above, which only set flags.
    EXPECT_THROW(fetch(), StateError);
}

// The query is trimmed and matched without regard to case against the MAC, and also against the
// card's batch id. Whitespace alone matches everything. In the sessions, the fifth argument is
// upload and the sixth download.
TEST_F(RadarData_, TheViewMatchesAnyTextAndOrdersAsAsked) {
    RadarData data;
    data.sessions = {test::session(u"*1"_s, u"b"_s, u"a4:5e:60:11:22:33"_s, u"23h59m59s"_s, 10, 300),
                     test::session(u"*2"_s, u"B"_s, u"AA:00:00:00:00:02"_s, u"1d2h"_s, 30, 100),
                     test::session(u"*3"_s, u"a"_s, u"AA:00:00:00:00:03"_s, u"soon"_s, 20, 200)};
    cards::HotspotCard card;
    card.id = u"MO-77"_s;
    card.batchId = u"B9"_s;
    data.cardsByUser.insert(u"a"_s, card);
    auto ids = [&data](const QString &query, RadarSort sort) {
        QStringList out;
        for (const auto &one : radarView(data, query, sort)) {
            out << one.id;
        }
        return out.join(u',');
    };
    EXPECT_EQ(ids(u"  A4:5E "_s, RadarSort::uptime), u"*1"_s);
    // Uptime sorts longest first, and the unreadable "soon" goes last.
    EXPECT_EQ(ids(u"   "_s, RadarSort::uptime), u"*2,*1,*3"_s); // 1d2h before 23h59m59s; no duration last
    EXPECT_EQ(ids(u"b9"_s, RadarSort::uptime), u"*3"_s);          // through the card's batch
    EXPECT_EQ(ids(QString(), RadarSort::download), u"*1,*3,*2"_s);
    EXPECT_EQ(ids(QString(), RadarSort::upload), u"*2,*3,*1"_s);
    EXPECT_EQ(ids(QString(), RadarSort::name), u"*2,*3,*1"_s); // "B" < "a" < "b" by code units
    // radarView leaves the data's own session list as it was.
    EXPECT_EQ(data.sessions.size(), 3);
    // A single letter is upper-cased, an empty name gives "?", and a longer name gives its first
    // two letters upper-cased.
    EXPECT_EQ(avatarLetters(u"x"_s), u"X"_s);
    EXPECT_EQ(avatarLetters(QString()), u"?"_s);
    EXPECT_EQ(avatarLetters(u"ahmed"_s), u"AH"_s);
}

class RadarRhythm : public test::RadarTest {
protected:
    std::shared_ptr<RadarController> make() {
        auto radar = std::make_shared<RadarController>(*container);
        radar->start();
        return radar;
    }
    int reads() const { return router->count(u"getActiveUsers"_s); }
};

// The 6 s timer starts only once a read has finished. At 5999 ms nothing happens; 1 ms later the
// second read starts. While that read is slow no timer is pending, so even 60 s start nothing
// more. A failed read keeps the data, sets the error and schedules the next read 6 s later.
TEST_F(RadarRhythm, TheNextRefreshStartsSixSecondsAfterTheLastFinishedAndNeverOverlaps) {
    router->state.active = {test::session(u"*1"_s, u"u1"_s, u"AA:00:00:00:00:01"_s)};
    router->setLatency(150ms);
    auto radar = make();
    ASSERT_TRUE(test::waitUntil([&] { return radar->data().has_value(); }));
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(clock->untilNextTimer(), 6000ms);
    clock->advance(5999ms);
    EXPECT_EQ(reads(), 1);
    clock->advance(1ms);
    EXPECT_EQ(reads(), 2);
    // While that read is slow, no time makes another start.
    EXPECT_FALSE(radar->timerPending());
    clock->advance(60s);
    EXPECT_EQ(reads(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return !radar->loading(); }));
    EXPECT_EQ(router->maxInFlight(), 1);

    // A failed read keeps the data with its error, and is tried again in the same rhythm.
    router->failNext(u"getActiveUsers"_s, std::make_exception_ptr(mikrotik::MikroTikException(u"انتهت المهلة"_s)));
    clock->advance(6s);
    ASSERT_TRUE(test::waitUntil([&] { return !radar->loading(); }));
    EXPECT_TRUE(radar->error());
    EXPECT_TRUE(radar->data().has_value());
    EXPECT_EQ(clock->untilNextTimer(), 6000ms);
}

// The controller is destroyed while its first read is in flight. Afterwards no timer remains and a
// 60 s advance starts no further read.
TEST_F(RadarRhythm, NothingPollsAfterDisposalMidRefresh) {
    router->setLatency(150ms);
    auto radar = make();
    EXPECT_EQ(reads(), 1);
    radar.reset();
    test::waitFor(QCoro::sleepFor(400ms));
    EXPECT_EQ(clock->activeTimerCount(), 0);
    clock->advance(60s);
    EXPECT_EQ(reads(), 1);
}

} // namespace
