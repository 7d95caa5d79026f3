// The report queries on a real SQLite file: hourly usage buckets and daily folding, pruning,
// the daily profit series and the card activity by hour and weekday. Hours and weekdays are
// checked against the sqlite3 program's own 'localtime' in time zones with a change of
// daylight-saving time inside the data.

#include "core/cloud/account.h"
#include "core/routers/active_router.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "features/financials/financials_providers.h"
#include "features/financials/financials_repository.h"
#include "features/reports/reports_repository.h"
#include "features/reports/usage_sampler.h"
#include "features/showcase/showcase_data.h"
#include "features/showcase/showcase_providers.h"
#include "support/container_fixture.h"
#include "support/time_zone.h"
#include "support/wait.h"

#include <QProcess>
#include <gtest/gtest.h>


using namespace tavix;
using namespace tavix::reports;
using namespace Qt::StringLiterals;

namespace {

using ZoneScope = test::InZone;

// The rows of the sqlite3 program run on the file in that zone, "|" between cells.
QStringList oracle(const QString &file, const char *zone, const QString &sql) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_s, QString::fromLatin1(zone));
    cli.setProcessEnvironment(env);
    cli.start(u"sqlite3"_s, {file, sql});
    EXPECT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class ReportQueries : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r1', 'r1', 0, 0, 0)"_s);
        run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'r2', 1, 0, 0)"_s);
    }

    // Stores over this file with `router` in view (none: every router).
    std::shared_ptr<ReportsRepository> reports(std::optional<QString> router) {
        auto view = [router]() -> QCoro::Task<std::optional<QString>> { co_return router; };
        auto active = []() -> QCoro::Task<std::optional<QString>> { co_return u"r1"_s; };
        auto ledger = std::make_shared<financials::FinancialsRepository>(db(), [](const QString &) {}, view);
        auto store = std::make_shared<cards::CardsRepository>(db(), [](const QString &) {}, active, view);
        return std::make_shared<ReportsRepository>(ledger, store);
    }

    void sample(const QString &router, qint64 at, qint64 users, std::optional<qint64> cpu, qint64 rx = 10,
                qint64 tx = 20) {
        UsageSample s{router, QDateTime::fromMSecsSinceEpoch(at), users, rx, tx, cpu};
        test::waitFor(UsageSamplesRepository(db()).insert(s));
    }

    void ledgerRow(const QString &id, const QString &type, const QDateTime &at, double amount, double cost,
                   qint64 cards, const QVariant &router) {
        run(u"INSERT INTO transactions(id, type, card_count, amount, cost, created_at, router_id) "
            u"VALUES(?, ?, ?, ?, ?, ?, ?)"_s,
            {id, type, cards, amount, cost, at.toMSecsSinceEpoch(), router});
    }

    void batch(const QString &id, const QString &router) {
        run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, router_id) "
            u"VALUES(?, 0, 0, '1h', 'classic', '{}', ?)"_s,
            {id, router});
    }

    void card(const QString &batchId, qint64 serial, const QVariant &soldAt, const QVariant &activatedAt) {
        run(u"INSERT INTO cards(id, serial, batch_id, username, password, profile, sold_at, activated_at, "
            u"created_at, updated_at) VALUES(?, ?, ?, ?, '', '1h', ?, ?, 0, 0)"_s,
            {u"C%1"_s.arg(serial), serial, batchId, u"user%1"_s.arg(serial), soldAt, activatedAt});
    }
};

// Samples every 20 minutes over four days around a change of daylight-saving time (Cairo went
// to summer time on 26 April 2024 at midnight and back on 31 October; Baghdad kept summer time
// until 2007).
struct Zone {
    const char *name;
    QDateTime from;
};
const Zone zones[] = {
    {"Africa/Cairo", QDateTime(QDate(2024, 4, 24), QTime(12, 0), Qt::UTC)},
    {"Africa/Cairo", QDateTime(QDate(2024, 10, 29), QTime(12, 0), Qt::UTC)},
    {"Asia/Baghdad", QDateTime(QDate(2007, 3, 30), QTime(12, 0), Qt::UTC)},
    {"Asia/Baghdad", QDateTime(QDate(2007, 9, 29), QTime(12, 0), Qt::UTC)},
};

} // namespace

TEST_F(ReportQueries, HourlyBucketsAndDaysFollowEachRowsOwnLocalTime) {
    for (const Zone &zone : zones) {
        ZoneScope scope(zone.name);
        run(u"DELETE FROM router_samples"_s);
        const qint64 start = zone.from.toMSecsSinceEpoch();
        for (int i = 0; i < 4 * 72; ++i) {
            // Every fifth hour's samples have no CPU load; one whole local day has none at all.
            const qint64 at = start + qint64(i) * 20 * 60 * 1000;
            const bool dayWithoutCpu = QDateTime::fromMSecsSinceEpoch(at).date() == zone.from.date().addDays(2);
            sample(u"r1"_s, at, i % 7, dayWithoutCpu || i % 15 == 0 ? std::nullopt : std::optional<qint64>(i % 50));
        }
        sample(u"r2"_s, start, 99, 99); // another router's row stays out

        const QList<UsageBucket> hourly =
            test::waitFor(UsageSamplesRepository(db()).hourly(u"r1"_s, zone.from.addSecs(-1)));
        QStringList mine;
        for (const UsageBucket &b : hourly) {
            mine << b.start.toLocalTime().toString(u"yyyy-MM-dd HH"_s) + u'|' + QString::number(b.samples) + u'|' +
                        QString::number(b.maxUsers) + u'|' + QString::number(b.rx);
        }
        const QStringList expected = oracle(
            db()->path(), zone.name,
            u"SELECT strftime('%Y-%m-%d %H', at / 1000, 'unixepoch', 'localtime') AS h, COUNT(*), MAX(active_users), "
            u"SUM(rx_bytes) FROM router_samples WHERE router_id = 'r1' GROUP BY h ORDER BY MIN(at)"_s);
        EXPECT_EQ(mine, expected) << zone.name;
        for (const UsageBucket &b : hourly) {
            EXPECT_EQ(b.start.toLocalTime().time().minute(), 0) << zone.name;
        }

        // Days: local dates, their sums, and no CPU figure for the day that had none.
        const QList<UsageBucket> days = UsageSamplesRepository::daily(hourly);
        QStringList dayRows;
        for (const UsageBucket &d : days) {
            EXPECT_EQ(d.start, d.start.date().startOfDay());
            dayRows << d.start.toString(u"yyyy-MM-dd"_s) + u'|' + QString::number(d.samples) + u'|' +
                           (d.cpu ? QString::number(*d.cpu, 'f', 3) : u"NULL"_s);
        }
        // A day's CPU figure weighs each hour's average by the hour's samples, over the hours
        // that have one.
        const QStringList expectedDays = oracle(
            db()->path(), zone.name,
            u"SELECT substr(h, 1, 10) AS d, SUM(n), CASE WHEN SUM(CASE WHEN cpu IS NULL THEN 0 ELSE n END) = 0 "
            u"THEN 'NULL' ELSE printf('%.3f', SUM(cpu * n) * 1.0 / SUM(CASE WHEN cpu IS NULL THEN 0 ELSE n END)) END "
            u"FROM (SELECT strftime('%Y-%m-%d %H', at / 1000, 'unixepoch', 'localtime') AS h, COUNT(*) AS n, "
            u"AVG(cpu_load) AS cpu FROM router_samples WHERE router_id = 'r1' GROUP BY h) GROUP BY d ORDER BY d"_s);
        EXPECT_EQ(dayRows, expectedDays) << zone.name;
        const QString noCpuDay = zone.from.date().addDays(2).toString(u"yyyy-MM-dd"_s);
        const auto row = std::find_if(dayRows.begin(), dayRows.end(), [&](const QString &r) { return r.startsWith(noCpuDay); });
        ASSERT_NE(row, dayRows.end()) << zone.name;
        EXPECT_TRUE(row->endsWith(u"|NULL"_s)) << row->toStdString();
    }
}

TEST_F(ReportQueries, APruningKeepsNinetyDaysToTheMillisecond) {
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    const qint64 ninety = 7776000000LL;
    sample(u"r1"_s, now.toMSecsSinceEpoch() - ninety, 1, 5);
    sample(u"r2"_s, now.toMSecsSinceEpoch() - ninety - 1, 1, 5);
    sample(u"r1"_s, now.toMSecsSinceEpoch() - ninety - 1, 1, 5);
    sample(u"r1"_s, now.toMSecsSinceEpoch(), 2, 5);
    sample(u"r1"_s, now.toMSecsSinceEpoch(), 3, 6); // the same router and time leave one row
    EXPECT_EQ(test::waitFor(UsageSamplesRepository(db()).prune(now)), 2);
    EXPECT_EQ(rows(u"SELECT router_id, at - ?, active_users FROM router_samples ORDER BY at"_s,
                   {now.toMSecsSinceEpoch()}),
              (QStringList{u"r1|-7776000000|1"_s, u"r1|0|3"_s}));
}

TEST_F(ReportQueries, DailyProfitCountsCardUseAndRefundsOfTheRouterInViewPerLocalDay) {
    ZoneScope scope("Africa/Cairo");
    const QDateTime now(QDate(2026, 6, 10), QTime(15, 0));
    const QDate today = now.date();
    ledgerRow(u"T1"_s, u"usage"_s, QDateTime(today.addDays(-1), QTime(23, 59)), 100, 40, 2, u"r1"_s);
    ledgerRow(u"T2"_s, u"usage"_s, today.startOfDay(), 50, 20, 1, u"r1"_s);
    ledgerRow(u"T3"_s, u"refund"_s, QDateTime(today, QTime(9, 0)), -10, -4, -1, u"r1"_s);
    ledgerRow(u"T4"_s, u"usage"_s, QDateTime(today, QTime(9, 0)), 1000, 0, 9, u"r2"_s);
    ledgerRow(u"T5"_s, u"usage"_s, QDateTime(today, QTime(9, 0)), 1000, 0, 9, QVariant());
    for (const char *type : {"sale", "topup", "purchase", "adjustment"}) {
        ledgerRow(u"X"_s + QString::fromLatin1(type), QString::fromLatin1(type), QDateTime(today, QTime(10, 0)), 777,
                  7, 7, u"r1"_s);
    }
    ledgerRow(u"T6"_s, u"usage"_s, today.addDays(-7).startOfDay().addMSecs(-1), 5, 0, 1, u"r1"_s); // before start
    ledgerRow(u"T7"_s, u"usage"_s, today.addDays(1).startOfDay(), 5, 0, 1, u"r1"_s);              // at the end

    const QList<DailyProfitPoint> points = test::waitFor(reports(u"r1"_s)->dailyProfit(7, now));
    ASSERT_EQ(points.size(), 7);
    EXPECT_EQ(points.front().day, today.addDays(-6).startOfDay());
    EXPECT_EQ(points.back().day, today.startOfDay());
    EXPECT_EQ(points[5], (DailyProfitPoint{today.addDays(-1).startOfDay(), 100, 40, 2}));
    EXPECT_EQ(points[6], (DailyProfitPoint{today.startOfDay(), 40, 16, 0}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(points[i], (DailyProfitPoint{today.addDays(i - 6).startOfDay(), 0, 0, 0})) << i;
    }
    // Every router: the other router's and the router-less rows count too.
    const QList<DailyProfitPoint> all = test::waitFor(reports(std::nullopt)->dailyProfit(7, now));
    EXPECT_EQ(all[6].revenue, 2040);
    EXPECT_TRUE(test::waitFor(reports(u"r1"_s)->dailyProfit(0, now)).isEmpty());
}

TEST_F(ReportQueries, CardActivityByLocalHourAndWeekdayMatchesSqlite) {
    // Saturday 13 June 2026, 10:30 in Cairo: hour 10, weekday 5 (Monday = 0).
    {
        ZoneScope scope("Africa/Cairo");
        batch(u"B1"_s, u"r1"_s);
        batch(u"B2"_s, u"r2"_s);
        card(u"B1"_s, 1, QDateTime(QDate(2026, 6, 13), QTime(10, 30)).toMSecsSinceEpoch(), QVariant());
        const CardActivityStats one =
            test::waitFor(reports(u"r1"_s)->cardActivity(QDate(2026, 6, 1).startOfDay()));
        EXPECT_EQ(one.salesByHour[10], 1);
        EXPECT_EQ(one.salesByWeekday[5], 1);
        EXPECT_EQ(one.totalSales(), 1);
        EXPECT_EQ(one.totalActivations(), 0);
        EXPECT_EQ(one.peakHour(), 10);
        run(u"DELETE FROM cards"_s);
    }
    for (const Zone &zone : zones) {
        ZoneScope scope(zone.name);
        run(u"DELETE FROM cards"_s);
        // A card every 47 minutes over four days, on both routers; some never activated.
        const qint64 start = zone.from.toMSecsSinceEpoch();
        for (int i = 0; i < 120; ++i) {
            const qint64 sold = start + qint64(i) * 47 * 60 * 1000;
            const QVariant activated = i % 3 == 0 ? QVariant() : QVariant(sold + 90 * 60 * 1000);
            card(i % 4 == 0 ? u"B2"_s : u"B1"_s, 100 + i, sold, activated);
        }
        const CardActivityStats stats = test::waitFor(reports(u"r1"_s)->cardActivity(zone.from));
        const auto counts = [&](const char *format, const char *column) {
            return oracle(db()->path(), zone.name,
                          u"SELECT CAST(strftime('%1', c.%2 / 1000, 'unixepoch', 'localtime') AS INTEGER) AS k, "
                          u"COUNT(*) FROM cards c JOIN batches b ON b.id = c.batch_id WHERE b.router_id = 'r1' AND "
                          u"c.%2 >= %3 GROUP BY k ORDER BY k"_s.arg(QString::fromLatin1(format),
                                                                    QString::fromLatin1(column))
                              .arg(start));
        };
        const auto mine = [](const auto &array, bool weekday) {
            QStringList out;
            for (int k = 0; k < int(array.size()); ++k) {
                // sqlite counts weekdays from Sunday.
                const int index = weekday ? (k + 6) % 7 : k;
                if (array[index] > 0) {
                    out << QString::number(k) + u'|' + QString::number(array[index]);
                }
            }
            return out;
        };
        EXPECT_EQ(mine(stats.salesByHour, false), counts("%H", "sold_at")) << zone.name;
        EXPECT_EQ(mine(stats.activationsByHour, false), counts("%H", "activated_at")) << zone.name;
        EXPECT_EQ(mine(stats.salesByWeekday, true), counts("%w", "sold_at")) << zone.name;
        EXPECT_EQ(mine(stats.activationsByWeekday, true), counts("%w", "activated_at")) << zone.name;
        EXPECT_EQ(stats.totalSales(), 90) << "the other router's cards stay out";
    }
}

TEST_F(ReportQueries, AGuestSeesTheDemoCardsWhileTheVaultIsEmptyAndItsOwnCardsOnceItHasSome) {
    showcase::installShowcase(*container);
    account->signInAsGuest();
    const QDateTime since = clock->now().addDays(-30);
    auto stats = [&] {
        std::shared_ptr<ReportsRepository> r = read(reportsRepositoryProvider);
        return test::waitFor(r->cardActivity(since));
    };
    const std::shared_ptr<const showcase::ShowcaseData> demo = read(showcase::showcaseDataProvider);
    qint64 demoSold = 0;
    for (const cards::HotspotCard &c : demo->cards()) {
        demoSold += c.soldAt && *c.soldAt >= since ? 1 : 0;
    }
    ASSERT_GT(demoSold, 0);
    EXPECT_TRUE(test::waitFor(read(reportsRepositoryProvider)->showcaseActive()));
    EXPECT_EQ(stats().totalSales(), demoSold);

    // A guest whose real vault has a batch gets the answers of the database (a store decides
    // once whether it shows the demonstration, so a new one is made).
    batch(u"B9"_s, u"r1"_s);
    card(u"B9"_s, 900, clock->now().toMSecsSinceEpoch(), QVariant());
    container->invalidate(cards::cardsRepositoryProvider);
    EXPECT_FALSE(test::waitFor(read(reportsRepositoryProvider)->showcaseActive()));
    EXPECT_EQ(stats().totalSales(), 1);
}
