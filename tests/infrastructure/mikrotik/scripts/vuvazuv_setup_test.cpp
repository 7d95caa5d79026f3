#include "golden.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_setup.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;

namespace {

const QString policy = u"read,write,policy,test"_s;
const QDateTime fixedNow(QDate(2026, 3, 5), QTime(10, 0, 0));

class VuvazuvSetupTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryMikroTikClient> router = std::make_shared<InMemoryMikroTikClient>();
    VuvazuvSetup setup{router, [] { return fixedNow; }};

    int writes() const {
        return static_cast<int>(std::count_if(router->calls.cbegin(), router->calls.cend(),
                                              [](const RouterCall &c) { return c.write; }));
    }
    void addProfile(const QString &name, const QString &onLogin, std::optional<qint64> shared = 1) {
        HotspotProfileInfo p;
        p.name = name;
        p.onLogin = onLogin;
        p.sharedUsers = shared;
        router->state.profiles << p;
    }
    void addScheduler(const QString &name, const QString &onEvent, const QString &interval = u"1m"_s,
                      bool disabled = false) {
        router->state.schedulers << RouterSchedulerInfo{u"*S"_s + name, name,   onEvent,
                                                        interval,       policy, disabled};
    }
    void addScript(const QString &name, const QString &source) {
        router->state.scripts << RouterScriptInfo{u"*C"_s + name, name, source, policy, QString()};
    }
    RouterHotspotUser addUser(const QString &name, const QString &comment, const QString &uptime = u"0s"_s,
                              const QString &profile = u"default"_s) {
        RouterHotspotUser u;
        u.id = u"*U"_s + name;
        u.name = name;
        u.comment = comment;
        u.uptime = uptime;
        u.profile = profile;
        router->state.users << u;
        return u;
    }
    const RouterHotspotUser &user(const QString &name) const {
        return *std::find_if(router->state.users.cbegin(), router->state.users.cend(),
                             [&](const RouterHotspotUser &u) { return u.name == name; });
    }
    const RouterSchedulerInfo *scheduler(const QString &name) const {
        for (const auto &s : router->state.schedulers) {
            if (s.name == name) {
                return &s;
            }
        }
        return nullptr;
    }
};

} // namespace

TEST_F(VuvazuvSetupTest, FreshRouterIsRepairedOnceAndThenLeftAlone) {
    addProfile(u"default"_s, QString());
    addProfile(u"1H"_s, u":log info \"owner\""_s, 2);
    addScript(u"tavix-validity"_s, u"# tavix-validity v8"_s);
    addScheduler(u"tavix-validity"_s, u"/system script run tavix-validity"_s);
    addScheduler(u"backup"_s, u"/system backup save"_s, u"1d"_s);

    const VuvazuvAudit before = tavix::test::waitFor(setup.audit(false));
    EXPECT_EQ(before.problems(),
              (QStringList{u"عدّاد الزمن غير موجود"_s, u"عدّاد البيانات غير موجود"_s,
                           u"البروفايل \"default\" بلا سكربت دخول"_s, u"البروفايل \"1H\" ينقصه ختم VuvaZuv"_s,
                           u"سكربتات عدّاد التطبيق القديم (tavix-validity) تتعارض مع VuvaZuv"_s}));
    EXPECT_EQ(before.sharedUsersOf(u"1H"_s), 2);
    EXPECT_EQ(before.profilesToFix(), (QStringList{u"default"_s, u"1H"_s}));
    EXPECT_EQ(writes(), 0);

    QStringList heard;
    const QStringList steps = tavix::test::waitFor(setup.apply([&](const QString &s) { heard << s; }));
    EXPECT_EQ(steps, (QStringList{u"حُذفت سكربتات عدّاد التطبيق القديم (tavix-validity)"_s,
                                  u"أُضيف عدّاد الزمن (Vuvazuv_Time)"_s, u"أُضيف عدّاد البيانات (Vuvazuv_Data)"_s,
                                  u"أُضيف سكربت الدخول للبروفايل default"_s,
                                  u"أُضيف ختم VuvaZuv قبل سكربت البروفايل 1H (سكربته باقٍ)"_s}));
    EXPECT_EQ(heard, steps);
    ASSERT_TRUE(scheduler(u"Vuvazuv_Time"_s));
    EXPECT_EQ(scheduler(u"Vuvazuv_Time"_s)->onEvent, VuvazuvScripts::timeCounter());
    EXPECT_EQ(scheduler(u"Vuvazuv_Data"_s)->onEvent, VuvazuvScripts::dataCounter());
    EXPECT_FALSE(scheduler(u"tavix-validity"_s));
    EXPECT_TRUE(router->state.scripts.isEmpty());
    EXPECT_EQ(router->state.profiles[0].onLogin, VuvazuvScripts::onLogin());
    // The owner's script stays, after the stamp block.
    EXPECT_EQ(router->state.profiles[1].onLogin, VuvazuvScripts::onLogin() + u"\n:log info \"owner\""_s);

    const VuvazuvAudit after = tavix::test::waitFor(setup.audit(true));
    EXPECT_TRUE(after.problems().isEmpty()) << after.problems().join(u" | "_s).toStdString();
    EXPECT_TRUE(after.timeOk());
    EXPECT_TRUE(after.dataOk());

    const int writesBefore = writes();
    EXPECT_TRUE(tavix::test::waitFor(setup.apply()).isEmpty());
    EXPECT_EQ(writes(), writesBefore);
}

TEST_F(VuvazuvSetupTest, PicksTheOwnCounterAndDisablesDuplicates) {
    const QString oldCounter =
        u"# vuvazuv counter\n:set left ($left - 1)\n/ip hotspot user set $i comment=$left"_s;
    addScheduler(u"Vuvazuv_Time"_s, oldCounter);
    addScheduler(u"MyCounter"_s, VuvazuvScripts::timeCounter(), u"2m"_s);
    addScheduler(u"OffCounter"_s, VuvazuvScripts::timeCounter(), u"1m"_s, true);
    addScheduler(u"Data"_s, u"/system script run datacode"_s, u"5m"_s);
    addScript(u"datacode"_s, u"# old vuvazuv data\n:if ($x) do={ set fisnihed giga }"_s);

    const VuvazuvAudit found = tavix::test::waitFor(setup.audit(false));
    ASSERT_EQ(found.timeCounters.size(), 3);
    EXPECT_EQ(found.timeCounter()->scheduler.name, u"MyCounter"_s);
    ASSERT_EQ(found.duplicates().size(), 1);
    EXPECT_EQ(found.duplicates()[0].scheduler.name, u"Vuvazuv_Time"_s);
    EXPECT_EQ(found.dataCounter()->scriptName, u"datacode"_s);
    EXPECT_FALSE(found.timeOk());
    EXPECT_FALSE(found.dataOk());
    EXPECT_EQ(found.problems().mid(0, 3),
              (QStringList{u"عدّاد الزمن (MyCounter) يحتاج إصلاحاً"_s, u"عدّاد البيانات (Data) يحتاج إصلاحاً"_s,
                           u"عدّاد مكرر: Vuvazuv_Time"_s}));

    const QStringList steps = tavix::test::waitFor(setup.apply());
    EXPECT_EQ(steps, (QStringList{u"فُعّل عدّاد الزمن (MyCounter)"_s, u"أُصلح عدّاد البيانات (Data)"_s,
                                  u"عُطّل العدّاد المكرر Vuvazuv_Time"_s}));
    EXPECT_EQ(scheduler(u"MyCounter"_s)->interval, u"1m"_s);
    // A disabled duplicate stays on the router, disabled, with its code untouched.
    EXPECT_TRUE(scheduler(u"Vuvazuv_Time"_s)->disabled);
    EXPECT_EQ(scheduler(u"Vuvazuv_Time"_s)->onEvent, oldCounter);
    // The data counter's script gets the current code; its scheduler keeps running it.
    EXPECT_EQ(scheduler(u"Data"_s)->onEvent, u"/system script run datacode"_s);
    EXPECT_EQ(scheduler(u"Data"_s)->interval, u"5m"_s);
    EXPECT_EQ(router->state.scripts[0].source, VuvazuvScripts::dataCounter());
    EXPECT_TRUE(tavix::test::waitFor(setup.apply()).isEmpty());
}

TEST_F(VuvazuvSetupTest, ReadsHowSchedulersRunScripts) {
    struct Case {
        QString onEvent;
        std::optional<QString> script;
    };
    const Case cases[] = {
        {u"/system script run counter"_s, u"counter"_s},
        {u"system  script run \"my-c.1\";"_s, u"my-c.1"_s},
        {u"  counter_2 "_s, u"counter_2"_s},
        {u":log info x"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onEvent.toStdString());
        EXPECT_EQ(VuvazuvSetup::scriptRunBy(c.onEvent), c.script);
    }
    // A counter whose script cannot be read is judged by its on-event.
    addScheduler(u"T"_s, u"/system script run t"_s);
    addScript(u"t"_s, VuvazuvScripts::timeCounter());
    router->failNext(u"getScripts"_s, std::make_exception_ptr(MikroTikException(u"x"_s)));
    const VuvazuvAudit found = tavix::test::waitFor(setup.audit(false));
    EXPECT_TRUE(found.timeCounters.isEmpty());
}

TEST_F(VuvazuvSetupTest, ConvertsCardsOfTheOlderFormat) {
    addProfile(u"2U"_s, QString(), 2);
    addUser(u"fresh"_s, u"B1 ZQV=3600"_s, u"0s"_s, u"2U"_s);
    addUser(u"running"_s, u"ZQV=7200"_s, u"30m"_s);
    const qint64 now = fixedNow.toSecsSinceEpoch();
    addUser(u"past"_s, u"B2 ZQV=60 ZQE="_s + QString::number(now - 500), u"1m"_s);
    addUser(u"soon"_s, u"ZQE="_s + QString::number(now + 61), u"5m"_s);
    addUser(u"capped"_s, u"ZQV=600"_s);
    router->state.users.last().limitUptime = u"1h"_s;
    router->state.users << RouterHotspotUser{};
    router->state.users.last().name = u"off"_s;
    router->state.users.last().id = u"*off"_s;
    router->state.users.last().comment = u"ZQV=60"_s;
    router->state.users.last().disabled = true;
    addUser(u"zero"_s, u"ZQV=0"_s);

    const VuvazuvAudit found = tavix::test::waitFor(setup.audit(true));
    ASSERT_EQ(found.legacyCards.size(), 5);
    EXPECT_TRUE(found.problems().contains(u"5 كرت بالصيغة القديمة (ZQV) يحتاج تحويلاً"_s));

    const QStringList steps = tavix::test::waitFor(setup.apply({}, true));
    EXPECT_EQ(steps.last(), u"حُوّل 5 كرت من الصيغة القديمة إلى VuvaZuv"_s);

    EXPECT_EQ(user(u"fresh"_s).comment, u"60"_s);
    EXPECT_EQ(user(u"fresh"_s).email, VuvazuvMarkers::markerEmail);
    EXPECT_EQ(user(u"fresh"_s).limitUptime, u"2h"_s);

    EXPECT_EQ(user(u"running"_s).comment, u"90"_s);
    EXPECT_EQ(user(u"running"_s).email, u"mar-05-2026----10-00-00---running---90@vuvazuv.net"_s);
    EXPECT_EQ(user(u"running"_s).limitUptime, u"2h"_s);

    EXPECT_EQ(user(u"past"_s).comment, u"0"_s);
    EXPECT_EQ(user(u"past"_s).limitUptime, u"1m"_s);
    EXPECT_EQ(user(u"soon"_s).comment, u"2"_s);
    EXPECT_EQ(user(u"soon"_s).limitUptime, u"7m"_s);
    // An existing uptime limit is kept.
    EXPECT_EQ(user(u"capped"_s).comment, u"10"_s);
    EXPECT_EQ(user(u"capped"_s).limitUptime, u"1h"_s);
    EXPECT_EQ(user(u"off"_s).comment, u"ZQV=60"_s);
    EXPECT_EQ(user(u"zero"_s).comment, u"ZQV=0"_s);

    const VuvazuvAudit again = tavix::test::waitFor(setup.audit(true));
    EXPECT_TRUE(again.legacyCards.isEmpty());
}

TEST_F(VuvazuvSetupTest, RepairsOutdatedStampBlocksAndStopsAtARouterError) {
    addProfile(u"a"_s, VuvazuvScripts::legacyOnLogin());
    addProfile(u"b"_s, u":log info x"_s);
    addScheduler(u"Vuvazuv_Time"_s, VuvazuvScripts::timeCounter());
    addScheduler(u"Vuvazuv_Data"_s, VuvazuvScripts::dataCounter());
    router->failNext(u"updateHotspotProfile"_s, std::make_exception_ptr(MikroTikException(u"رفض"_s)), 1);
    QStringList heard;
    EXPECT_THROW(tavix::test::waitFor(setup.apply([&](const QString &s) { heard << s; })), MikroTikException);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(router->state.profiles[1].onLogin, u":log info x"_s);

    const QStringList steps = tavix::test::waitFor(setup.apply());
    EXPECT_EQ(steps, (QStringList{u"صُحّح سكربت الدخول في البروفايل a"_s,
                                  u"أُضيف ختم VuvaZuv قبل سكربت البروفايل b (سكربته باقٍ)"_s}));
    EXPECT_EQ(router->state.profiles[0].onLogin, VuvazuvScripts::onLogin());
}

TEST_F(VuvazuvSetupTest, OneRepairAtATimePerRouter) {
    addProfile(u"default"_s, QString());
    router->setLatency(std::chrono::milliseconds(5));
    VuvazuvSetup other(router, [] { return fixedNow; });
    QStringList first, second;
    QStringList heardBySecond;
    auto both = [&]() -> QCoro::Task<> {
        auto a = setup.apply({}, false);
        auto b = other.apply([&](const QString &s) { heardBySecond << s; }, false);
        first = co_await std::move(a);
        second = co_await std::move(b);
    };
    tavix::test::waitFor(both());
    EXPECT_EQ(first.size(), 3);
    EXPECT_EQ(second, first);
    EXPECT_EQ(heardBySecond, first);
    EXPECT_EQ(router->count(u"putScheduler"_s), 2);
    EXPECT_EQ(router->count(u"updateHotspotProfile"_s), 1);
}
