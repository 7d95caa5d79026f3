// The reports screen on each of its tabs, with a month of sales, resellers, card activity and
// two days of usage samples, and with nothing at all; and one page per report chart.

#include "core/db/app_database.h"
#include "core/state/provider_container.h"
#include "gallery_pages.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QVariantMap reports(int tab) {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/Reports/ReportsScreen.qml"_s)},
            {u"screenProperties"_s, QVariantMap{{u"initialTab"_s, tab}}},
            {u"snack"_s, QString()}};
}

void run(const std::shared_ptr<db::Database> &database, const QString &sql, db::SqlArgs args = {}) {
    QCoro::waitFor(database->execute(sql, std::move(args)));
}

// A month of card use on r1 over four profiles, two resellers, cards sold and activated at
// busy evening hours, and two days of samples every five minutes.
void busyMonth() {
    state::ProviderContainer &c = openScene();
    const std::shared_ptr<db::Database> database = QCoro::waitFor(c.future(db::appDatabaseProvider))->db();
    run(database, u"INSERT INTO resellers(id, name, phone, balance, commission_pct, created_at) VALUES"
                  u"('RS-1', 'متجر النور', '', 0, 10, 0), ('RS-2', 'كافتيريا الشباب والرياضة', '', 0, 5, 0)"_s);
    run(database, u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, router_id) "
                  u"VALUES('B1', 0, 0, '1H', 'classic', '{}', 'r1')"_s);
    const QDate today = QDate::currentDate();
    const char *profiles[] = {"1H", "24H", "شهري 30 يوم", ""};
    std::vector<db::SqlArgs> ledger;
    std::vector<db::SqlArgs> cards;
    int n = 0;
    for (int day = 0; day < 30; ++day) {
        const int perDay = 3 + (day * 7) % 9;
        for (int k = 0; k < perDay; ++k, ++n) {
            const QDateTime at(today.addDays(-day), QTime(9 + (k * 5 + day) % 14, (k * 17) % 60));
            const int p = (n % 7 == 0) ? 3 : n % 3;
            const double price = p == 2 ? 5000 : p == 1 ? 1500 : 500;
            ledger.push_back(db::sqlArgs(u"TX%1"_s.arg(n), u"usage"_s, n % 4 == 0 ? u"RS-1"_s : n % 5 == 0 ? u"RS-2"_s : QString(),
                                         QString::fromUtf8(profiles[p]), 1, price, price * 0.45,
                                         at.toMSecsSinceEpoch()));
            const QDateTime sold = at.addSecs(-3600 * (1 + k % 3));
            cards.push_back(db::sqlArgs(u"C%1"_s.arg(n), n, u"B1"_s, u"u%1"_s.arg(n), sold.toMSecsSinceEpoch(),
                                        n % 6 == 0 ? QVariant() : QVariant(at.toMSecsSinceEpoch())));
        }
    }
    QCoro::waitFor(database->executeMany(
        u"INSERT INTO transactions(id, type, reseller_id, profile, card_count, amount, cost, created_at, router_id) "
        u"VALUES(?, ?, NULLIF(?, ''), ?, ?, ?, ?, ?, 'r1')"_s,
        ledger));
    QCoro::waitFor(database->executeMany(
        u"INSERT INTO cards(id, serial, batch_id, username, password, profile, status, sold_at, activated_at, "
        u"created_at, updated_at) VALUES(?, ?, ?, ?, '', '1H', 'active', ?, ?, 0, 0)"_s,
        cards));
    std::vector<db::SqlArgs> samples;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 2 * 288; ++i) {
        const qint64 at = now - qint64(i) * 300000;
        const int hour = QDateTime::fromMSecsSinceEpoch(at).time().hour();
        const int users = std::max(0, 4 + (hour >= 17 ? 18 - (hour - 20) * (hour - 20) : hour / 3) + (i % 5));
        samples.push_back(db::sqlArgs(at, users, qint64(users) * 2200000 + (i % 7) * 300000,
                                      qint64(users) * 9800000 + (i % 11) * 900000, 10 + (i * 7) % 60));
    }
    QCoro::waitFor(database->executeMany(u"INSERT INTO router_samples(router_id, at, active_users, rx_bytes, "
                                         u"tx_bytes, cpu_load) VALUES('r1', ?, ?, ?, ?, ?)"_s,
                                         samples));
}

} // namespace

std::vector<Page> reportsPages() {
    const QUrl frame(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s);
    const QUrl charts(u"qrc:/Tavix/Gallery/ChartsGallery.qml"_s);
    const auto empty = [] { openScene(); };
    return {
        {u"reports-sales"_s, frame, reports(0), 1900, busyMonth},
        {u"reports-breakdown"_s, frame, reports(1), 1700, busyMonth},
        {u"reports-peak"_s, frame, reports(2), 1200, busyMonth},
        {u"reports-usage"_s, frame, reports(3), 1500, busyMonth},
        {u"reports-sales-empty"_s, frame, reports(0), 1100, empty},
        {u"reports-breakdown-empty"_s, frame, reports(1), 1000, empty},
        {u"reports-peak-empty"_s, frame, reports(2), 900, empty},
        {u"reports-usage-empty"_s, frame, reports(3), 720, empty},
        {u"chart-line"_s, charts, {{u"chart"_s, u"line"_s}}, 1000, {}},
        {u"chart-bar"_s, charts, {{u"chart"_s, u"bar"_s}}, 1000, {}},
        {u"chart-pie"_s, charts, {{u"chart"_s, u"pie"_s}}, 1200, {}},
    };
}

} // namespace tavix::gallery
