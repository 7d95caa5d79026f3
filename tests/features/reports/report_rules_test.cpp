// The pure rules of the reports: the session byte tracker, the chart scales, labels and curve,
// the compact numbers and the screen's label functions.

#include "features/reports/charts/chart_math.h"
#include "features/reports/reports_controller.h"
#include "features/reports/reports_repository.h"
#include "features/reports/usage_sampler.h"
#include "infrastructure/mikrotik/hotspot_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavix;
using namespace tavix::reports;
using namespace tavix::reports::charts;
using namespace Qt::StringLiterals;

namespace {

mikrotik::ActiveHotspotUser session(const QString &id, qint64 in, qint64 out, const QString &user = u"u"_s) {
    mikrotik::ActiveHotspotUser s;
    s.id = id;
    s.user = user;
    s.macAddress = u"AA:BB"_s;
    s.bytesIn = in;
    s.bytesOut = out;
    return s;
}

} // namespace

TEST(SessionBytesTracker, CountsOnlyWhatMovedSinceThePreviousSampleOfTheSameRouter) {
    struct Step {
        const char *what;
        QString router;
        QList<mikrotik::ActiveHotspotUser> sessions;
        std::pair<qint64, qint64> expected;
    };
    const std::vector<Step> steps = {
        {"first sample: baseline only", u"r1"_s, {session(u"*1"_s, 5000, 900)}, {0, 0}},
        {"growth counts the difference", u"r1"_s, {session(u"*1"_s, 5600, 1000)}, {600, 100}},
        {"a restarted counter counts in full", u"r1"_s, {session(u"*1"_s, 1200, 1000)}, {1200, 0}},
        {"a new session counts all its bytes; negatives count 0", u"r1"_s,
         {session(u"*1"_s, 1300, 1000), session(u"*2"_s, 700, -5)}, {800, 0}},
        {"the same id with another user is another session", u"r1"_s,
         {session(u"*1"_s, 1400, 1000, u"v"_s)}, {1400, 1000}},
        {"ended sessions are forgotten", u"r1"_s, {session(u"*2"_s, 900, 10)}, {900, 10}},
        {"another router starts again from a baseline", u"r2"_s, {session(u"*2"_s, 99999, 99999)}, {0, 0}},
        {"and so does coming back", u"r1"_s, {session(u"*2"_s, 100000, 100000)}, {0, 0}},
    };
    SessionBytesTracker tracker;
    EXPECT_FALSE(tracker.hasBaselineFor(u"r1"_s));
    for (const Step &step : steps) {
        EXPECT_EQ(tracker.update(step.router, step.sessions), step.expected) << step.what;
        EXPECT_TRUE(tracker.hasBaselineFor(step.router));
    }
    tracker.reset();
    EXPECT_FALSE(tracker.hasBaselineFor(u"r1"_s));
    EXPECT_EQ(tracker.update(u"r1"_s, {session(u"*2"_s, 200000, 1)}), std::make_pair(qint64(0), qint64(0)));
}

TEST(ChartMath, NiceIntervalSteps) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, double>> cases = {
        {0, 1}, {-5, 1}, {inf, 1}, {nan, 1}, {4, 1},     {4.4, 2},  {20, 5},
        {40, 10}, {100, 50}, {7, 2}, {0.3, 0.1}, {1000, 500}, {1, 0.5}, {12000, 5000},
    };
    for (const auto &[x, step] : cases) {
        EXPECT_NEAR(niceInterval(x), step, 1e-12) << x;
        if (x > 0 && std::isfinite(x)) {
            EXPECT_GE(niceInterval(x) * 4, x - 1e-9) << "at most four steps up to " << x;
        }
    }
}

TEST(ChartMath, CompactNumbersRoundHalfAwayFromZeroAtTheShownDigit) {
    const std::vector<std::pair<double, const char *>> cases = {
        {999, "999"},       {1000, "1K"},         {1250, "1.3K"},         {1260, "1.3K"},
        {1249, "1.2K"},     {9950, "10K"},        {15600, "16K"},         {15500, "16K"},
        {999999, "1000K"},  {999950, "1000K"},    {1000000, "1M"},        {-2500000, "-2.5M"},
        {-1250, "-1.3K"},   {3200000000, "3.2B"}, {-3250000000, "-3.3B"}, {12.34, "12.3"},
        {12.5, "12.5"},     {0.25, "0.3"},        {0, "0"},               {-5, "-5"},
        {950, "950"},       {0.3, "0.3"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(fmtCompactNum(value).toStdString(), text) << value;
    }
}

TEST(ChartMath, IndexLabelsAndValueAxis) {
    EXPECT_EQ(labelIndices(30), (QList<int>{0, 5, 10, 15, 20, 25}));
    EXPECT_EQ(labelIndices(7), (QList<int>{0, 2, 4, 6}));
    EXPECT_EQ(labelIndices(24, 3), (QList<int>{0, 3, 6, 9, 12, 15, 18, 21}));
    EXPECT_EQ(labelIndices(1), (QList<int>{0}));
    EXPECT_TRUE(labelIndices(0).isEmpty());

    // All zeros: a line still gets one step of height, bars none.
    ChartScale zeros = chartScale({{0, 0, 0}}, true);
    EXPECT_EQ(zeros.minY, 0);
    EXPECT_EQ(zeros.maxY, 1);
    EXPECT_EQ(chartScale({{0, 0, 0}}, false).maxY, 0);
    // A negative value takes the axis down to the next multiple of the interval.
    ChartScale negative = chartScale({{100, -30}, {20}}, true);
    EXPECT_EQ(negative.n, 2);
    EXPECT_EQ(negative.interval, 50);
    EXPECT_EQ(negative.minY, -50);
    EXPECT_EQ(negative.maxY, 100);
    EXPECT_EQ(gridValues(-50, 100, 50), (QList<double>{-50, 0, 50, 100}));
}

TEST(ChartMath, TheCurveStaysWithinEachSegmentsTwoPoints) {
    const QList<QList<double>> cases = {
        {0, 10, 0, 10, 0}, {1, 2, 100, 101, 0}, {5, 5, 5}, {0, 0, 50, 0, 0, 3, 200, 199, -40}, {7, 3},
    };
    for (const QList<double> &values : cases) {
        const QList<QPointF> curve = monotoneCurve(values, 8);
        ASSERT_EQ(curve.size(), (values.size() - 1) * 8 + 1);
        for (const QPointF &p : curve) {
            const int i = std::min(int(std::floor(p.x())), int(values.size()) - 2);
            const double low = std::min(values[i], values[i + 1]);
            const double high = std::max(values[i], values[i + 1]);
            EXPECT_GE(p.y(), low - 1e-9) << p.x();
            EXPECT_LE(p.y(), high + 1e-9) << p.x();
        }
        for (int i = 0; i < values.size(); ++i) {
            EXPECT_DOUBLE_EQ(curve[i * 8].y(), values[i]) << "passes through its points";
        }
    }
    // One value is one point at index 0.
    EXPECT_EQ(monotoneCurve({4}, 8), (QList<QPointF>{{0, 4}}));
}

TEST(ReportLabels, DaysHoursAndShortNames) {
    EXPECT_EQ(dayLabel(QDate(2026, 3, 7).startOfDay()), u"7/3"_s);
    EXPECT_EQ(dayLabel(QDate(2026, 12, 17).startOfDay()), u"17/12"_s);
    EXPECT_EQ(hourRange(9), u"09:00–10:00"_s);
    EXPECT_EQ(hourRange(23), u"23:00–00:00"_s);
    EXPECT_EQ(hourRange(0), u"00:00–01:00"_s);
    EXPECT_EQ(shortName(u"   "_s), u"—"_s);
    EXPECT_EQ(shortName(u"12345678"_s), u"12345678"_s);
    EXPECT_EQ(shortName(u"  بطاقة شهرية كاملة "_s), u"بطاقة ش…"_s);
    EXPECT_EQ(shortName(u"abcdefghijklmno"_s), u"abcdefg…"_s);
}

TEST(CardActivityStats, PeakHourTiesAndFallBackToSales) {
    CardActivityStats stats;
    EXPECT_TRUE(stats.isEmpty());
    EXPECT_EQ(stats.peakHour(), std::nullopt);
    stats.salesByHour[20] = 3;
    stats.salesByHour[9] = 3;
    EXPECT_EQ(stats.peakHour(), 9) << "no activations: the sales decide, the earlier hour wins a tie";
    stats.activationsByHour[23] = 1;
    EXPECT_EQ(stats.peakHour(), 23) << "any activation: the activations decide";
    EXPECT_EQ(stats.totalSales(), 6);
    EXPECT_EQ(stats.totalActivations(), 1);
    EXPECT_FALSE(stats.isEmpty());
}

TEST(ReportPeriods, StartOfCountsTodayAndTheDaysBefore) {
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 30));
    EXPECT_EQ(ReportsRepository::startOf(now, 1), QDate(2026, 3, 2).startOfDay());
    EXPECT_EQ(ReportsRepository::startOf(now, 30), QDate(2026, 2, 1).startOfDay());
    EXPECT_EQ(ReportsRepository::startOf(now, 7), QDate(2026, 2, 24).startOfDay());
}
