/*
 * Drives AlertsEngine one rule at a time with explicit timestamps, through a RecordingService that
 * logs each show, schedule and cancel call. Calling take() hands over the log so far, which lets
 * each step check only the calls it caused. Each Fixture starts from an empty AlertState. The
 * tests check the titles, bodies, ids and channels posted, along with the state the engine keeps
 * between calls: the outage memory, the day each profile was last warned, the scheduled summary
 * time and the cards already announced.
 */
#include "core/utils/formatters.h"
#include "features/notifications/alert_ids.h"
#include "features/notifications/alerts_engine.h"
#include "recording_service.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::notifications {
namespace {

using test::RecordingService;

// The start time is fixed in UTC so that day boundaries and the clock times in bodies do not
// depend on the local time zone.
const QDateTime t0 = QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC);
const QString offTitle = u"انقطع الاتصال بالراوتر"_s;
const QString backTitle = u"عاد الاتصال بالراوتر"_s;

// Computes the expected id for a per-subject notice: the base plus the subject's stable hash
// modulo 1000. For example, base 2000 gives an id between 2000 and 2999 for each profile.
int ranged(int base, const QString &subject) { return base + int(AlertIds::stableHash(subject) % 1000u); }

// Turns on all four rule switches and leaves the other fields at their defaults.
AlertSettings allOn() {
    AlertSettings settings;
    settings.routerStatus = settings.lowStock = settings.dailySummary = settings.cardExpiry = true;
    return settings;
}

struct Fixture {
    std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>();
    AlertsEngine engine{service, AlertState{}};
};

// The cases show that an offline notice needs at least three distinct failed checks spanning at
// least 45 s, and that a repeated timestamp counts once. After a notice, a return posts only if it
// arrives within 24 h inclusive. Another offline notice waits until 600 s after the previous one,
// counted inclusively, even when enough failures arrive sooner.
TEST(AlertsEngineRouter, TimelinesOfFailuresAndReturns) {
    struct Step {
        qint64 at; // seconds after t0
        bool online;
        QString notice; // the title posted, or empty
        QString key = u"r1"_s;
        bool statusOn = true;
    };
    const qint64 day = 86400;
    const struct {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"0/20/40 s are too short, the fourth at 60 s posts",
         {{0, false, {}}, {20, false, {}}, {40, false, {}}, {60, false, offTitle}}},
        {"0/50 s are too few, the third at 60 s posts", {{0, false, {}}, {50, false, {}}, {60, false, offTitle}}},
        {"back after 2 min, out again within 10 min of the notice, then again at 10 min",
         {{0, false, {}},
          {20, false, {}},
          {45, false, offTitle},
          {165, true, backTitle},
          {195, false, {}},
          {225, false, {}},
          {285, false, {}},
          {645, false, offTitle}}},
        {"back exactly 24 h after the notice", {{0, false, {}}, {20, false, {}}, {45, false, offTitle},
                                                  {45 + day, true, backTitle}}},
        {"back later than 24 h: nothing, and the memory clears",
         {{0, false, {}}, {20, false, {}}, {45, false, offTitle}, {46 + day, true, {}}, {47 + day, true, {}}}},
        {"a new router key forgets the outage",
         {{0, false, {}}, {20, false, {}}, {45, false, offTitle}, {100, true, {}, u"r2"_s}}},
        {"the switch turned off while offline: no return notice",
         {{0, false, {}}, {20, false, {}}, {45, false, offTitle}, {60, true, {}, u"r1"_s, false}, {90, true, {}}}},
        {"a repeated observation counts once", {{0, false, {}}, {50, false, {}}, {50, false, {}}, {60, false, offTitle}}},
    };
    // Each case replays its steps on a fresh engine. A step with a notice must post exactly one
    // call, with id 100 on the router channel. A step without one must post nothing and return
    // false.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const Step &step : c.steps) {
            AlertSettings settings = allOn();
            settings.routerStatus = step.statusOn;
            const bool posted = tavix::test::waitFor(
                f.engine.onRouterCheck(t0.addSecs(step.at), step.online, step.key, u" Core "_s, settings));
            const QList<RecordingService::Call> calls = f.service->take();
            EXPECT_EQ(posted, !step.notice.isEmpty()) << "at " << step.at;
            ASSERT_EQ(calls.size(), step.notice.isEmpty() ? 0 : 1) << "at " << step.at;
            if (!step.notice.isEmpty()) {
                EXPECT_EQ(calls[0].title, step.notice);
                EXPECT_EQ(calls[0].id, 100);
                EXPECT_EQ(calls[0].channel, AlertChannel::routerStatus);
            }
        }
    }
}

// Only changes to stored fields set dirty. A new router key does, and so does the notice that
// records the time it was posted. A second failure changes just the failure counter, which encode
// leaves out, so the engine stays clean. The return body takes the router's name from the return
// check, not from the blank name given at the notice, and says how long ago the outage was
// reported.
TEST(AlertsEngineRouter, TextsNameTheRouterAndOnlyStoredFieldsMarkDirty) {
    Fixture f;
    AlertsEngine &engine = f.engine;
    tavix::test::waitFor(engine.onRouterCheck(t0, false, u"r1"_s, u"Core"_s, allOn()));
    EXPECT_TRUE(engine.dirty()); // the key was new
    engine.markSaved();
    tavix::test::waitFor(engine.onRouterCheck(t0.addSecs(20), false, u"r1"_s, u"Core"_s, allOn()));
    EXPECT_FALSE(engine.dirty()); // counters alone are not stored
    tavix::test::waitFor(engine.onRouterCheck(t0.addSecs(45), false, u"r1"_s, u"  "_s, allOn()));
    EXPECT_TRUE(engine.dirty());
    tavix::test::waitFor(engine.onRouterCheck(t0.addSecs(165), true, u"r1"_s, u"Core"_s, allOn()));
    const QList<RecordingService::Call> calls = f.service->take();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].body, u"تعذر الوصول إلى الراوتر — تحقق من الشبكة أو من تشغيل الراوتر."_s);
    EXPECT_EQ(calls[1].body, u"الراوتر «Core» متصل الآن (أُبلغ عن الانقطاع "_s + fmtRelative(t0.addSecs(45), t0.addSecs(165)) +
                                 u")."_s);
}

TEST(AlertsEngineLowStock, OncePerProfileAndDay) {
    Fixture f;
    // With threshold 20, stock of 5 gets the low-stock texts and stock of 0 gets the sold-out
    // texts. Stock of 30 is above the threshold, so it posts nothing. The result counts the
    // notices posted.
    const QList<dashboard::ProfileStock> stock{{u"1h"_s, 5}, {u"يوم"_s, 0}, {u"week"_s, 30}};
    EXPECT_EQ(tavix::test::waitFor(f.engine.onLowStock(stock, t0, allOn(), 20)), 2);
    QList<RecordingService::Call> calls = f.service->take();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].id, ranged(2000, u"1h"_s));
    EXPECT_EQ(calls[0].title, u"مخزون «1h» منخفض"_s);
    EXPECT_EQ(calls[0].body, u"تبقّى 5 كارت فقط (الحد 20). ولّد أو اطبع دفعة جديدة."_s);
    EXPECT_EQ(calls[1].id, ranged(2000, u"يوم"_s));
    EXPECT_EQ(calls[1].title, u"نفدت كروت «يوم»"_s);
    EXPECT_EQ(calls[1].body, u"لا توجد كروت متاحة للبيع في بروفايل يوم. ولّد دفعة جديدة."_s);
    EXPECT_EQ(calls[1].channel, AlertChannel::lowStock);

    // The same day, whatever the counts do: nothing again.
    const QList<dashboard::ProfileStock> lower{{u"1h"_s, 1}, {u"يوم"_s, 0}};
    // The state keeps the day each profile was last warned, so another check on the same day stays
    // quiet even when the counts drop further.
    EXPECT_EQ(tavix::test::waitFor(f.engine.onLowStock(lower, t0.addSecs(3600), allOn(), 20)), 0);
    // The next day, while still low: again.
    EXPECT_EQ(tavix::test::waitFor(f.engine.onLowStock(lower, t0.addDays(1), allOn(), 20)), 2);
    // On the next day both profiles are warned again, and the stored day moves forward.
    EXPECT_EQ(f.engine.state().lowStock.value(u"1h"_s), u"2026-12-18"_s);
    f.service->take();
    // A threshold of 0 or the switch off: the rule does not run.
    EXPECT_EQ(tavix::test::waitFor(f.engine.onLowStock(lower, t0.addDays(2), allOn(), 0)), 0);
    AlertSettings off = allOn();
    off.lowStock = false;
    EXPECT_EQ(tavix::test::waitFor(f.engine.onLowStock(lower, t0.addDays(2), off, 20)), 0);
    // Neither disabled call reached the service, so the log cleared by the earlier take() is still
    // empty.
    EXPECT_TRUE(f.service->calls.isEmpty());
}

// Uses the default summary time of 22:00. Before that time the engine only schedules today's
// reminder. Once the time has passed it shows the summary and schedules tomorrow's. Later the same
// day it does nothing, because the summary was already shown and the schedule already stands.
TEST(AlertsEngineSummary, ShownAtItsTimeAndScheduledForTheNext) {
    Fixture f;
    QList<std::pair<QDateTime, QDateTime>> asked;
    DailySales sales{1234, 2, 1500.5};
    const SalesLoader loader = [&](QDateTime from, QDateTime to) -> QCoro::Task<DailySales> {
        asked.append({from, to});
        co_return sales;
    };
    const QDate today(2026, 12, 17);
    // Builds a UTC time on today's date plus the given number of days.
    const auto at = [&](int h, int m, int days = 0) { return QDateTime(today.addDays(days), QTime(h, m), Qt::UTC); };
    const struct {
        QDateTime now;
        bool shown;
        std::optional<QDateTime> scheduled; // a new schedule, when one is made
    } steps[] = {
        {at(21, 59), false, at(22, 0)},
        {at(22, 3), true, at(22, 0, 1)},
        {at(22, 30), false, std::nullopt},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.now.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(tavix::test::waitFor(f.engine.onDailySummary(u"ج"_s, loader, step.now, allOn())), step.shown);
        const QList<RecordingService::Call> calls = f.service->take();
        // Each step expects one call if a summary is shown plus one if a schedule is made, and
        // when both happen the schedule comes last.
        ASSERT_EQ(calls.size(), int(step.shown) + int(step.scheduled.has_value()));
        if (step.shown) {
            EXPECT_EQ(calls[0].kind, u"show"_s);
            EXPECT_EQ(calls[0].id, 400);
            EXPECT_EQ(calls[0].title, u"ملخص مبيعات اليوم 2026-12-17"_s);
            // Counts use thousands separators and revenue has two decimals, followed by the
            // currency text passed in.
            EXPECT_EQ(calls[0].body, u"عمليات البيع: 1,234 • الكروت: 2 • الإيراد: 1,500.50 ج"_s);
        }
        if (step.scheduled) {
            EXPECT_EQ(calls.last().kind, u"schedule"_s);
            EXPECT_EQ(calls.last().id, 400);
            EXPECT_EQ(calls.last().at, *step.scheduled);
            EXPECT_EQ(calls.last().body, u"افتح تافكس برو لمراجعة مبيعات اليوم وإيراداته."_s);
            EXPECT_EQ(f.engine.state().summaryScheduled, step.scheduled->toMSecsSinceEpoch());
        }
    }
    // Sales are loaded only when the summary is shown. The window runs from midnight today to
    // midnight tomorrow in UTC.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], std::pair(at(0, 0), at(0, 0, 1)));

    // At 22:00 sharp of a day without sales.
    Fixture quiet;
    // 22:00 exactly counts as due, and an empty DailySales gives the no-sales body.
    const SalesLoader none = [](QDateTime, QDateTime) -> QCoro::Task<DailySales> { co_return DailySales{}; };
    EXPECT_TRUE(tavix::test::waitFor(quiet.engine.onDailySummary(u"ج"_s, none, at(22, 0), allOn())));
    EXPECT_EQ(quiet.service->calls.value(0).body, u"لا توجد مبيعات مسجّلة اليوم."_s);

    // Turned off: the scheduled reminder is withdrawn once.
    AlertSettings off = allOn();
    off.dailySummary = false;
    quiet.service->take();
    // The first call while disabled cancels id 400 and clears summaryScheduled. The second call
    // has nothing left to withdraw, so it posts no further cancel.
    EXPECT_FALSE(tavix::test::waitFor(quiet.engine.onDailySummary(u"ج"_s, none, at(23, 0), off)));
    EXPECT_FALSE(tavix::test::waitFor(quiet.engine.onDailySummary(u"ج"_s, none, at(23, 5), off)));
    const QList<RecordingService::Call> calls = quiet.service->take();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].kind, u"cancel"_s);
    EXPECT_EQ(calls[0].id, 400);
    EXPECT_EQ(quiet.engine.state().summaryScheduled, std::nullopt);
}

TEST(AlertsEngineExpiry, ACardInsideTheLeadIsAnnouncedOnce) {
    Fixture f;
    const QDateTime now = t0;
    const QList<ExpiringCard> cards{
        {u"edge"_s, u" "_s, now.addSecs(30 * 60)},        // exactly now + lead: announced
        {u"now"_s, u"now"_s, now},                         // exactly now: not
        {u"later"_s, u"later"_s, now.addSecs(31 * 60)},    // outside the lead
        {u"soon"_s, u"كرت 7"_s, now.addSecs(25 * 60)},
    };
    // With a 30 min lead only edge and soon are inside the window, so two notices are posted, in
    // list order.
    EXPECT_EQ(tavix::test::waitFor(f.engine.onCardExpiry(cards, 30min, now)), 2);
    const QList<RecordingService::Call> calls = f.service->take();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].id, ranged(5000, u"edge"_s));
    EXPECT_EQ(calls[0].title, u"كرت قارب الانتهاء"_s);
    // The date and time in the body are in UTC, so t0 plus 30 min reads as 10:30.
    EXPECT_EQ(calls[0].body, u"الكرت «edge» ينتهي "_s + fmtRelative(now.addSecs(1800), now) + u" (2026-12-17 10:30)."_s);
    EXPECT_EQ(calls[1].id, ranged(5000, u"soon"_s));
    EXPECT_EQ(calls[1].channel, AlertChannel::cardExpiry);
    // Cards already announced are not announced again, and a zero lead turns the rule off.
    EXPECT_EQ(tavix::test::waitFor(f.engine.onCardExpiry(cards, 30min, now.addSecs(30))), 0);
    EXPECT_EQ(tavix::test::waitFor(f.engine.onCardExpiry(cards, 0min, now)), 0);
    // A card gone from the router is forgotten.
    tavix::test::waitFor(f.engine.onCardExpiry({cards[3]}, 30min, now.addSecs(120)));
    EXPECT_EQ(f.engine.state().cardExpiry.keys(), QStringList{u"soon"_s});
}

TEST(AlertsEngineTest, TheTestNoticeHasItsId) {
    const auto service = std::make_shared<RecordingService>();
    // sendTest is static and needs no engine or state; it posts a single notice with id 900.
    tavix::test::waitFor(AlertsEngine::sendTest(service));
    ASSERT_EQ(service->calls.size(), 1);
    EXPECT_EQ(service->calls[0].id, 900);
    EXPECT_EQ(service->calls[0].title, u"إشعار تجريبي"_s);
    EXPECT_EQ(service->calls[0].body, u"الإشعارات تعمل على هذا الجهاز"_s);
}

} // namespace
} // namespace tavix::notifications
