#include "features/reports/reports_controller.h"

#include "core/settings/settings_store.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "features/reports/charts/chart_math.h"

#include <QColor>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::reports {

using charts::ChartSeries;
using charts::fmtCompactNum;

namespace {

const QString emptySamplesText = u"يسجّل التطبيق عيّنة كل 5 دقائق أثناء فتحه والاتصال بالراوتر"_s;

// The tab's state and error from its value; the data to word, or null while there is none.
template <typename T> const T *dataOf(const state::AsyncValue<T> &value, QVariantMap &out) {
    if (value.hasError()) {
        out.insert(u"state"_s, u"error"_s);
        out.insert(u"error"_s, userErrorText(value.error()));
        return nullptr;
    }
    out.insert(u"state"_s, value.value() ? u"data"_s : u"loading"_s);
    return value.value() ? &*value.value() : nullptr;
}

QVariantMap line(const QString &label, const QString &value, bool bold = false, const QString &tone = {}) {
    return {{u"label"_s, label}, {u"value"_s, value}, {u"bold"_s, bold}, {u"tone"_s, tone}};
}

QVariantMap legendEntry(const QString &label, QColor color) {
    return {{u"label"_s, label}, {u"color"_s, color}};
}

QVariantList seriesList(const QList<ChartSeries> &series) {
    QVariantList out;
    for (const ChartSeries &s : series) {
        out.append(s.toVariant());
    }
    return out;
}

QVariantMap chart(const QList<ChartSeries> &series, const QStringList &labels, const QStringList &titles,
                  const QString &emptyText = {}) {
    return {{u"series"_s, seriesList(series)}, {u"labels"_s, labels}, {u"titles"_s, titles},
            {u"emptyText"_s, emptyText}};
}

double whole(double amount) {
    return std::round(amount);
}

QStringList hourNumbers() {
    QStringList out;
    for (int h = 0; h < 24; ++h) {
        out.append(QString::number(h));
    }
    return out;
}

QStringList hourRanges() {
    QStringList out;
    for (int h = 0; h < 24; ++h) {
        out.append(hourRange(h));
    }
    return out;
}

template <std::size_t N> QList<double> asValues(const std::array<qint64, N> &counts) {
    QList<double> out;
    for (qint64 n : counts) {
        out.append(double(n));
    }
    return out;
}

} // namespace

QString dayLabel(const QDateTime &day) {
    const QDate date = day.toLocalTime().date();
    return QString::number(date.day()) + u'/' + QString::number(date.month());
}

QString hourRange(int hour) {
    return pad2(hour) + u":00–"_s + pad2((hour + 1) % 24) + u":00"_s;
}

QString shortName(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return u"—"_s;
    }
    if (trimmed.size() <= 8) {
        return trimmed;
    }
    return trimmed.left(7) + u"…"_s;
}

ReportsController::ReportsController(QObject *parent)
    : ReportsController(*state::viewContainer(), parent) {}

ReportsController::ReportsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {
    m_identity = container.listen(settings::networkIdentityProvider, [this] { rebuild(); });
    container.read(settings::networkIdentityProvider);
    for (QVariantMap &tab : m_tabs) {
        tab = {{u"state"_s, u"loading"_s}};
    }
}

ReportsController::~ReportsController() {
    *m_alive = false;
    m_subscriptions.clear();
    if (m_container) {
        dropReports(*m_container, m_days);
        dropUsageReport(*m_container, m_range);
    }
}

QVariantList ReportsController::refreshing() const {
    QVariantList out;
    for (bool on : m_refreshing) {
        out.append(on);
    }
    return out;
}

QString ReportsController::currency() const {
    if (!m_container) {
        return {};
    }
    const auto &identity = m_container->read(settings::networkIdentityProvider);
    return identity.hasData() && identity.value() ? identity.value()->currency : QString();
}

void ReportsController::showTab(int tab) {
    if (tab < 0 || tab > 3 || m_shown[tab]) {
        return;
    }
    m_shown[tab] = true;
    subscribe();
    rebuild();
}

void ReportsController::subscribe() {
    if (!m_container) {
        return;
    }
    state::ProviderContainer &c = *m_container;
    std::vector<state::Subscription> next;
    const auto watch = [&](const state::ProviderBase &provider) {
        next.push_back(c.listen(provider, [this] { rebuild(); }));
    };
    if (m_shown[0]) {
        watch(dailyProfitProvider(m_days));
    }
    if (m_shown[1]) {
        watch(profileSalesProvider(m_days));
        watch(resellerSalesProvider(m_days));
    }
    if (m_shown[2]) {
        watch(cardActivityProvider(m_days));
    }
    if (m_shown[3]) {
        watch(usageReportProvider(m_range));
    }
    m_subscriptions = std::move(next);
    // Reading starts the providers that are not built yet.
    if (m_shown[0]) {
        c.read(dailyProfitProvider(m_days));
    }
    if (m_shown[1]) {
        c.read(profileSalesProvider(m_days));
        c.read(resellerSalesProvider(m_days));
    }
    if (m_shown[2]) {
        c.read(cardActivityProvider(m_days));
    }
    if (m_shown[3]) {
        c.read(usageReportProvider(m_range));
    }
}

void ReportsController::setDays(int days) {
    if (days <= 0 || days == m_days || !m_container) {
        return;
    }
    const int old = m_days;
    m_days = days;
    subscribe();
    dropReports(*m_container, old);
    Q_EMIT daysChanged();
    rebuild();
}

void ReportsController::setRange(int range) {
    if (range < 0 || range > 2 || UsageRange(range) == m_range || !m_container) {
        return;
    }
    const UsageRange old = m_range;
    m_range = UsageRange(range);
    subscribe();
    dropUsageReport(*m_container, old);
    Q_EMIT rangeChanged();
    rebuild();
}

void ReportsController::refresh(int tab) {
    if (tab >= 0 && tab <= 3 && !m_refreshing[tab]) {
        spawn(refreshTab(tab), u"reports refresh"_s);
    }
}

QCoro::Task<> ReportsController::refreshTab(int tab) {
    if (!m_container || tab < 0 || tab > 3) {
        co_return;
    }
    QPointer<state::ProviderContainer> container = m_container;
    std::shared_ptr<bool> alive = m_alive;
    const int days = m_days;
    const UsageRange range = m_range;
    m_refreshing[tab] = true;
    Q_EMIT refreshingChanged();
    try {
        switch (tab) {
        case 0:
            cards::bumpFinanceVersion(*container);
            co_await container->future(dailyProfitProvider(days));
            break;
        case 1: {
            cards::bumpFinanceVersion(*container);
            QCoro::Task<QList<financials::ProfileSales>> profiles = container->future(profileSalesProvider(days));
            QCoro::Task<QList<financials::ResellerSales>> resellers = container->future(resellerSalesProvider(days));
            try {
                co_await std::move(profiles);
            } catch (...) {
            }
            co_await std::move(resellers);
            break;
        }
        case 2:
            cards::bumpVaultVersion(*container);
            co_await container->future(cardActivityProvider(days));
            break;
        default:
            container->invalidate(usageReportProvider(range));
            co_await container->future(usageReportProvider(range));
            break;
        }
    } catch (...) {
        // The tab shows the failure with its retry.
    }
    if (*alive) {
        m_refreshing[tab] = false;
        Q_EMIT refreshingChanged();
    }
}

void ReportsController::rebuild() {
    if (!m_container) {
        return;
    }
    if (m_shown[0]) {
        m_tabs[0] = buildSales();
    }
    if (m_shown[1]) {
        m_tabs[1] = buildBreakdown();
    }
    if (m_shown[2]) {
        m_tabs[2] = buildPeak();
    }
    if (m_shown[3]) {
        m_tabs[3] = buildUsage();
    }
    Q_EMIT changed();
}

QVariantMap ReportsController::buildSales() const {
    QVariantMap out;
    const QList<DailyProfitPoint> *found = dataOf(m_container->read(dailyProfitProvider(m_days)), out);
    if (!found) {
        return out;
    }
    const QList<DailyProfitPoint> &points = *found;
    const QString cur = currency();
    double revenue = 0;
    double cost = 0;
    qint64 cards = 0;
    bool empty = true;
    const DailyProfitPoint *best = nullptr;
    QStringList labels;
    QStringList titles;
    ChartSeries revenueSeries{u"الإيراد"_s, QColor(0xFF104489), {}, true, {}};
    ChartSeries profitSeries{u"الربح"_s, QColor(0xFF3578CF), {}, false, {}};
    ChartSeries cardsSeries{u"كروت"_s, QColor(0xFF1E5CAE), {}, true, {}};
    for (const DailyProfitPoint &p : points) {
        revenue += p.revenue;
        cost += p.cost;
        cards += p.cards;
        if (p.revenue != 0 || p.cost != 0 || p.cards != 0) {
            empty = false;
        }
        if (!best || p.revenue > best->revenue) {
            best = &p;
        }
        labels.append(dayLabel(p.day));
        titles.append(fmtDate(p.day));
        const double dayProfit = roundMoney(p.revenue - p.cost);
        revenueSeries.values.append(p.revenue);
        revenueSeries.texts.append(fmtMoney(p.revenue, cur));
        profitSeries.values.append(dayProfit);
        profitSeries.texts.append(fmtMoney(dayProfit, cur));
        cardsSeries.values.append(double(p.cards));
    }
    const double profit = roundMoney(revenue - cost);
    out.insert(u"empty"_s, empty);
    out.insert(u"revenue"_s, whole(revenue));
    out.insert(u"profit"_s, whole(profit));
    out.insert(u"profitNegative"_s, profit < 0);
    out.insert(u"cards"_s, double(cards));
    out.insert(u"dailyAverage"_s, points.isEmpty() ? 0.0 : whole(revenue / double(points.size())));
    out.insert(u"suffix"_s, cur.isEmpty() ? QString() : u" "_s + cur);
    out.insert(u"marginPill"_s,
               empty ? QString()
                     : u"هامش "_s + QString::number(revenue != 0 ? qint64(std::round(100 * profit / revenue)) : 0) +
                           u"%"_s);
    QList<ChartSeries> lines;
    QList<ChartSeries> bars;
    QVariantList legend;
    QVariantList summary;
    if (!empty) {
        lines = {revenueSeries, profitSeries};
        bars = {cardsSeries};
        legend = {legendEntry(u"الإيراد"_s, QColor(0xFF104489)),
                  legendEntry(u"الربح (الإيراد − التكلفة)"_s, QColor(0xFF3578CF))};
        const QString bestText = best && best->revenue > 0
                                     ? fmtDate(best->day) + u" • "_s + fmtMoney(best->revenue, cur)
                                     : u"—"_s;
        summary = {line(u"صافي الإيراد"_s, fmtMoney(revenue, cur), true), line(u"التكلفة"_s, fmtMoney(cost, cur)),
                   QVariantMap{{u"divider"_s, true}},
                   line(u"الربح"_s, fmtMoney(profit, cur), true, profit < 0 ? u"error"_s : u"accent"_s),
                   line(u"أفضل يوم"_s, bestText)};
    }
    out.insert(u"revenueChart"_s, chart(lines, labels, titles, u"ستظهر هنا مبيعات الفترة المختارة"_s));
    out.insert(u"revenueLegend"_s, legend);
    out.insert(u"cardsChart"_s, chart(bars, labels, titles));
    out.insert(u"summary"_s, summary);
    return out;
}

QVariantMap ReportsController::buildBreakdown() const {
    const auto &profiles = m_container->read(profileSalesProvider(m_days));
    const auto &resellers = m_container->read(resellerSalesProvider(m_days));
    QVariantMap out;
    if (profiles.hasError() || resellers.hasError()) {
        out.insert(u"state"_s, u"error"_s);
        out.insert(u"error"_s, userErrorText(profiles.hasError() ? profiles.error() : resellers.error()));
        return out;
    }
    if (!profiles.value() || !resellers.value()) {
        out.insert(u"state"_s, u"loading"_s);
        return out;
    }
    out.insert(u"state"_s, u"data"_s);
    const QString cur = currency();
    QVariantList slices;
    QStringList profileLabels;
    QStringList profileTitles;
    ChartSeries profileCards{u"كروت"_s, QColor(0xFF5A8CCD), {}, true, {}};
    for (const financials::ProfileSales &p : *profiles.value()) {
        const QString name = p.profile.trimmed().isEmpty() ? u"بدون بروفايل"_s : p.profile;
        slices.append(QVariantMap{{u"name"_s, name}, {u"value"_s, p.revenue}, {u"text"_s, fmtMoney(p.revenue, cur)}});
        profileLabels.append(shortName(p.profile));
        profileTitles.append(p.profile);
        profileCards.values.append(double(p.cards));
    }
    QStringList resellerLabels;
    QStringList resellerTitles;
    QVariantList lines;
    ChartSeries resellerRevenue{u"الإيراد"_s, QColor(0xFF5187CD), {}, true, {}};
    for (const financials::ResellerSales &r : *resellers.value()) {
        resellerLabels.append(shortName(r.reseller.name));
        resellerTitles.append(r.reseller.name + u" • "_s + QString::number(r.cards) + u" كارت"_s);
        resellerRevenue.values.append(r.revenue);
        resellerRevenue.texts.append(fmtMoney(r.revenue, cur));
        lines.append(line(r.reseller.name, QString::number(r.cards) + u" كارت • "_s + fmtMoney(r.revenue, cur)));
    }
    const bool anyProfile = !profiles.value()->isEmpty();
    const bool anyReseller = !resellers.value()->isEmpty();
    out.insert(u"profileCount"_s, anyProfile ? QString::number(profiles.value()->size()) : QString());
    out.insert(u"slices"_s, slices);
    out.insert(u"profileChart"_s, chart(anyProfile ? QList<ChartSeries>{profileCards} : QList<ChartSeries>{},
                                        profileLabels, profileTitles));
    out.insert(u"resellerCount"_s, anyReseller ? QString::number(resellers.value()->size()) : QString());
    out.insert(u"resellerChart"_s,
               chart(anyReseller ? QList<ChartSeries>{resellerRevenue} : QList<ChartSeries>{}, resellerLabels,
                     resellerTitles, u"لا مبيعات للموزعين في هذه الفترة"_s));
    out.insert(u"resellerLines"_s, lines);
    return out;
}

QVariantMap ReportsController::buildPeak() const {
    QVariantMap out;
    const CardActivityStats *found = dataOf(m_container->read(cardActivityProvider(m_days)), out);
    if (!found) {
        return out;
    }
    const CardActivityStats &stats = *found;
    const bool activations = stats.totalActivations() > 0;
    const std::optional<int> peak = stats.peakHour();
    out.insert(u"activations"_s, double(stats.totalActivations()));
    out.insert(u"sales"_s, double(stats.totalSales()));
    out.insert(u"peakPill"_s, peak ? u"الذروة "_s + hourRange(*peak) : QString());
    out.insert(u"peakIndex"_s, peak ? *peak : -1);

    const QColor activationColor(0xFF2769BE);
    const QColor saleColor(0xFF1E5CAE);
    QList<ChartSeries> hours;
    QList<ChartSeries> weekdays;
    QVariantList legend;
    if (!stats.isEmpty()) {
        std::array<qint64, 7> activationDays{};
        std::array<qint64, 7> saleDays{};
        for (int p = 0; p < 7; ++p) {
            activationDays[p] = stats.activationsByWeekday[(p + 5) % 7];
            saleDays[p] = stats.salesByWeekday[(p + 5) % 7];
        }
        if (activations) {
            hours.append({u"تفعيل"_s, activationColor, asValues(stats.activationsByHour), true, {}});
            weekdays.append({u"تفعيل"_s, activationColor, asValues(activationDays), true, {}});
            legend.append(legendEntry(u"تفعيل الكروت"_s, activationColor));
        }
        hours.append({u"بيع"_s, saleColor, asValues(stats.salesByHour), true, {}});
        weekdays.append({u"بيع"_s, saleColor, asValues(saleDays), true, {}});
        legend.append(legendEntry(u"بيع الكروت"_s, saleColor));
    }
    out.insert(u"hourChart"_s, chart(hours, hourNumbers(), hourRanges(), u"تظهر عند بيع الكروت وتفعيلها"_s));
    out.insert(u"legend"_s, legend);
    const QStringList dayLabels{u"سبت"_s,   u"أحد"_s,   u"اثنين"_s, u"ثلاثاء"_s,
                                u"أربعاء"_s, u"خميس"_s, u"جمعة"_s};
    const QStringList dayTitles{u"السبت"_s,   u"الأحد"_s,   u"الاثنين"_s, u"الثلاثاء"_s,
                                u"الأربعاء"_s, u"الخميس"_s, u"الجمعة"_s};
    out.insert(u"weekdayChart"_s, chart(weekdays, dayLabels, dayTitles));
    return out;
}

QVariantMap ReportsController::buildUsage() const {
    QVariantMap out;
    const UsageReport *found = dataOf(m_container->read(usageReportProvider(m_range)), out);
    if (!found) {
        return out;
    }
    const UsageReport &report = *found;
    const bool byHour = m_range == UsageRange::day;
    out.insert(u"empty"_s, report.hourly.isEmpty());
    out.insert(u"note"_s, emptySamplesText);
    if (report.hourly.isEmpty()) {
        return out;
    }
    qint64 bytes = 0;
    for (const UsageBucket &b : report.hourly) {
        bytes += b.rx + b.tx;
    }
    out.insert(u"peakUsers"_s, double(report.peakUsers()));
    out.insert(u"totalText"_s, fmtBytes(double(bytes)));
    out.insert(u"byHour"_s, byHour);

    const QColor usersColor(0xFF16509C);
    const QColor avgColor(0xFF2769BE);
    if (byHour) {
        ChartSeries users{u"متصلون"_s, usersColor, {}, true, {}};
        QStringList labels;
        QStringList titles;
        for (const UsageSample &s : report.samples) {
            users.values.append(double(s.activeUsers));
            const QDateTime at = s.at.toLocalTime();
            labels.append(pad2(at.time().hour()) + u':' + pad2(at.time().minute()));
            titles.append(fmtDateTime(at));
        }
        QVariantMap c = chart(report.samples.isEmpty() ? QList<ChartSeries>{} : QList<ChartSeries>{users}, labels,
                              titles, emptySamplesText);
        c.insert(u"labelEvery"_s, 0);
        out.insert(u"usersChart"_s, c);
        out.insert(u"usersLegend"_s, QVariantList{});
    } else {
        ChartSeries top{u"الأعلى"_s, usersColor, {}, true, {}};
        ChartSeries avg{u"المتوسط"_s, avgColor, {}, false, {}};
        QStringList labels;
        QStringList titles;
        for (const UsageBucket &b : report.hourly) {
            top.values.append(double(b.maxUsers));
            avg.values.append(b.avgUsers);
            labels.append(dayLabel(b.start));
            titles.append(fmtDateTime(b.start.toLocalTime()));
        }
        QVariantMap c = chart({top, avg}, labels, titles, emptySamplesText);
        const qint64 every = std::clamp<qint64>(qint64(std::ceil(double(report.hourly.size()) / 5)), 1, 1048576);
        c.insert(u"labelEvery"_s, every);
        out.insert(u"usersChart"_s, c);
        out.insert(u"usersLegend"_s, QVariantList{legendEntry(u"أعلى عدد في الساعة"_s, usersColor),
                                                  legendEntry(u"متوسط الساعة"_s, avgColor)});
    }

    const QColor downColor(0xFF4F86CF);
    const QColor upColor(0xFF0A3671);
    const QList<UsageBucket> buckets = byHour ? report.hourly : report.daily();
    ChartSeries down{u"تنزيل"_s, downColor, {}, true, {}};
    ChartSeries up{u"رفع"_s, upColor, {}, true, {}};
    QStringList labels;
    QStringList titles;
    for (const UsageBucket &b : buckets) {
        down.values.append(double(b.tx));
        down.texts.append(fmtBytes(double(b.tx)));
        up.values.append(double(b.rx));
        up.texts.append(fmtBytes(double(b.rx)));
        const QDateTime start = b.start.toLocalTime();
        labels.append(byHour ? pad2(start.time().hour()) : dayLabel(start));
        titles.append(byHour ? fmtDateTime(start) : fmtDate(start));
    }
    out.insert(u"bytesTitle"_s, byHour ? u"الاستهلاك لكل ساعة"_s : u"الاستهلاك اليومي"_s);
    out.insert(u"bytesPill"_s, u"↓ "_s + fmtBytes(double(report.totalTx())) + u"  ↑ "_s +
                                  fmtBytes(double(report.totalRx())));
    out.insert(u"bytesChart"_s, chart({down, up}, labels, titles, u"لا استهلاك مسجّل في هذه الفترة"_s));
    out.insert(u"bytesLegend"_s, QVariantList{legendEntry(u"تنزيل"_s, downColor), legendEntry(u"رفع"_s, upColor)});

    const auto averages = report.avgUsersByHourOfDay();
    ChartSeries avgSeries{u"متوسط المتصلين"_s, avgColor, {}, true, {}};
    int peak = -1;
    double peakValue = 0;
    for (int h = 0; h < 24; ++h) {
        const double v = averages[h].value_or(0);
        avgSeries.values.append(v);
        if (v > peakValue) {
            peakValue = v;
            peak = h;
        }
    }
    out.insert(u"avgPill"_s, peak >= 0 ? u"الذروة "_s + hourRange(peak) : QString());
    out.insert(u"avgPeak"_s, peak);
    out.insert(u"avgChart"_s, chart({avgSeries}, hourNumbers(), hourRanges()));
    return out;
}

} // namespace tavix::reports
