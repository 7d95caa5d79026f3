#include "features/financials/screens/financials_controller.h"

#include "core/cloud/account.h"
#include "core/security/lock_exceptions.h"
#include "core/settings/settings_store.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/analytics_engine.h"
#include "features/financials/financials_providers.h"
#include "features/financials/financials_service.h"
#include "features/financials/screens/finance_view.h"
#include "ui/kit/snack.h"
#include "ui/theme/theme.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::financials {

namespace {

const QColor green(0xFF3E8A6B);
const QColor amber(0xFFB4802F);
const QColor blue(0xFF4781CC);
const QColor deepBlue(0xFF14498E);
const QColor purchaseBlue(0xFF5187CD);
const QColor profileBlue(0xFF5A8CCD);
constexpr int pageStep = 300;

theme::Theme &look() {
    return theme::Theme::instance();
}

QString stateOf(bool loading, bool error) {
    return loading ? u"loading"_s : error ? u"error"_s : u"data"_s;
}

QVariantMap forecastRow(const RevenueForecast &f, const QString &currency) {
    const QString trend = f.slope > 0 ? u"صاعد"_s : f.slope < 0 ? u"هابط"_s : u"مستقر"_s;
    const QColor trendColour = f.slope > 0 ? green : f.slope < 0 ? look().error() : look().outline();
    const QString trendIcon = f.slope > 0 ? u"north_east"_s : f.slope < 0 ? u"south_east"_s : u"east"_s;
    const QString confidence = f.confidence >= 0.7   ? u"عالية"_s
                               : f.confidence >= 0.4 ? u"متوسطة"_s
                                                     : u"منخفضة"_s;
    return {{u"title"_s, u"القادمة "_s + QString::number(f.days) + u" يوم"_s},
            {u"detail"_s,
             u"~"_s + fmtInt(f.expectedCards) + u" كارت • متوسط يومي "_s + fmtMoney(f.perDay, currency)},
            {u"expected"_s, double(wholeAmount(f.expectedRevenue))},
            {u"trendText"_s, trend},
            {u"trendColor"_s, trendColour},
            {u"trendIcon"_s, trendIcon},
            {u"confidence"_s, f.confidence},
            {u"confidenceText"_s, u"ثقة "_s + confidence}};
}

QVariantMap insightRow(const Insight &insight) {
    const QColor colour = insight.level == 2 ? look().error() : insight.level == 1 ? amber : blue;
    const QString icon = insight.level == 2 ? u"warning"_s : insight.level == 1 ? u"info"_s : u"lightbulb"_s;
    return {
        {u"title"_s, insight.title}, {u"body"_s, insight.body}, {u"color"_s, colour}, {u"iconName"_s, icon}};
}

// Each bar is the row's revenue over the largest shown (0 when that is not above 0).
QVariantList ranked(const QList<QVariantMap> &rows) {
    double top = 0;
    for (const QVariantMap &row : rows) {
        top = std::max(top, row.value(u"revenue"_s).toDouble());
    }
    QVariantList list;
    for (QVariantMap row : rows) {
        row.insert(u"fraction"_s, top > 0 ? row.value(u"revenue"_s).toDouble() / top : 0.0);
        list.append(row);
    }
    return list;
}

struct TypeLook {
    QString icon;
    QColor colour;
    QColor amountColour;
};

TypeLook typeLook(TransactionType type) {
    switch (type) {
    case TransactionType::sale:
        return {u"point_of_sale"_s, green, green};
    case TransactionType::usage:
        return {u"play_circle"_s, green, green};
    case TransactionType::topUp:
        return {u"add_card"_s, blue, green};
    case TransactionType::purchase:
        return {u"shopping_cart"_s, purchaseBlue, look().error()};
    case TransactionType::refund:
        return {u"undo"_s, look().error(), look().error()};
    case TransactionType::adjustment:
        break;
    }
    return {u"tune"_s, look().outline(), look().error()};
}

} // namespace

FinancialsController::FinancialsController(QObject *parent)
    : FinancialsController(*state::viewContainer(), parent) {}

FinancialsController::FinancialsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_resellers({"key", "name", "initials", "phone", "line", "active", "balanceText", "balanceGood"})
    , m_transactions({"key", "title", "subtitle", "note", "amountText", "iconName", "color", "amountColor"}) {
    attach(container);
}

FinancialsController::~FinancialsController() {
    *m_alive = false;
}

void FinancialsController::attach(state::ProviderContainer &container) {
    m_container = &container;
    auto again = [this] { rebuild(); };
    const state::ProviderBase *watched[] = {&analyticsSnapshotProvider, &settings::networkIdentityProvider,
                                            &resellersProvider, &transactionsProvider};
    for (const state::ProviderBase *provider : watched) {
        m_subscriptions.push_back(container.listen(*provider, again));
    }
    connect(&look(), &theme::Theme::changed, this, &FinancialsController::rebuild);
    container.read(analyticsSnapshotProvider);
    container.read(settings::networkIdentityProvider);
    container.read(resellersProvider);
    container.read(transactionsProvider);
    rebuild();
}

void FinancialsController::rebuild() {
    if (!m_container) {
        return;
    }
    state::ProviderContainer &c = *m_container;
    const auto &identity = c.read(settings::networkIdentityProvider);
    const QString currency = identity.hasData() && identity.value() ? identity.value()->currency : QString();
    m_suffix = currencySuffix(currency);

    // ---- header: the last snapshot computed, kept while the next one is worked out ----
    const auto &snapshotValue = c.read(analyticsSnapshotProvider);
    const std::optional<AnalyticsSnapshot> &snapshot = snapshotValue.value();
    if (snapshot) {
        m_subtitle = u"إيراد اليوم "_s + fmtMoney(snapshot->today.revenue, currency) + u" • "_s +
                     fmtInt(snapshot->month.cards) + u" كارت هذا الشهر"_s;
        m_monthRevenue = double(wholeAmount(snapshot->month.revenue));
        m_monthProfit = double(wholeAmount(snapshot->month.revenue - snapshot->month.cost));
    } else {
        m_subtitle = u"جارٍ حساب المؤشرات…"_s;
        m_monthRevenue = 0;
        m_monthProfit = 0;
    }

    // ---- overview ----
    m_overviewState = stateOf(snapshotValue.isLoading(), snapshotValue.hasError());
    m_overviewError = snapshotValue.hasError() ? userErrorText(snapshotValue.error()) : QString();
    m_overview.clear();
    if (snapshot && snapshotValue.hasData()) {
        const AnalyticsSnapshot &s = *snapshot;
        const MarginPill pill = marginPill(s.month);
        const QColor pillColour = pill.tone == MarginPill::Tone::costMissing ? amber
                                  : pill.tone == MarginPill::Tone::good      ? green
                                                                             : look().error();
        QVariantList amounts;
        QVariantList days;
        double total = 0;
        qint64 cards = 0;
        bool anyAmount = false;
        for (const DailyPoint &day : s.daily) {
            amounts.append(day.amount);
            days.append(QVariantMap{{u"text"_s, fmtDate(day.day) + u": "_s + fmtMoney(day.amount, currency) +
                                                    u" ("_s + fmtInt(day.cards) + u" كارت)"_s}});
            total += day.amount;
            cards += day.cards;
            anyAmount = anyAmount || day.amount != 0;
        }
        m_days = int(s.daily.size());
        QVariantList insights;
        for (const Insight &insight : s.insights) {
            insights.append(insightRow(insight));
        }
        QList<QVariantMap> profiles;
        for (const ProfileSales &p : s.topProfiles) {
            profiles.append({{u"title"_s, p.profile},
                             {u"value"_s, fmtMoney(p.revenue, currency)},
                             {u"secondary"_s, fmtInt(p.cards) + u" كارت"_s},
                             {u"revenue"_s, p.revenue}});
        }
        QList<QVariantMap> resellers;
        for (const ResellerSales &r : s.topResellers) {
            if (r.cards <= 0) {
                continue;
            }
            resellers.append(
                {{u"title"_s, r.reseller.name},
                 {u"value"_s, fmtMoney(r.revenue, currency)},
                 {u"secondary"_s, fmtInt(r.cards) + u" كارت • "_s + fmtInt(r.count) + u" عملية"_s},
                 {u"revenue"_s, r.revenue}});
        }
        m_overview = {
            {u"todayRevenue"_s, double(wholeAmount(s.today.revenue))},
            {u"todayProfit"_s, double(wholeAmount(s.today.revenue - s.today.cost))},
            {u"monthCards"_s, double(s.month.cards)},
            {u"allTimeRevenue"_s, double(wholeAmount(s.allTime.revenue))},
            {u"pillText"_s, pill.text},
            {u"pillIcon"_s, pill.iconName},
            {u"pillColor"_s, pillColour},
            {u"amounts"_s, amounts},
            {u"days"_s, days},
            {u"chartEmpty"_s, !anyAmount},
            {u"totalLine"_s, u"المجموع "_s + fmtMoney(total, currency) + u" • "_s + fmtInt(cards) +
                                 u" كارت — اضغط على المخطط لعرض يوم"_s},
            {u"forecasts"_s,
             QVariantList{forecastRow(s.forecast7, currency), forecastRow(s.forecast30, currency)}},
            {u"forecastNote"_s, u"طبقة تحليلية فوق البيانات الحقيقية — انحدار خطي + متوسط متحرك مرجّح على "_s +
                                    QString::number(s.forecast30.activeDays) +
                                    u" يوم نشط. الثقة تقديرية وليست ضماناً."_s},
            {u"insights"_s, insights},
            {u"profiles"_s, ranked(profiles)},
            {u"topResellers"_s, ranked(resellers)},
        };
    }

    // ---- resellers ----
    const auto &resellerValue = c.read(resellersProvider);
    m_resellersState = stateOf(resellerValue.isLoading(), resellerValue.hasError());
    m_resellersError = resellerValue.hasError() ? userErrorText(resellerValue.error()) : QString();
    QHash<QString, QString> names;
    QList<QVariantMap> resellerRows;
    if (resellerValue.hasData() && resellerValue.value()) {
        for (const Reseller &r : *resellerValue.value()) {
            names.insert(r.id, r.name);
            const QString commission =
                u"عمولة "_s + QString::number(std::round(r.commissionPct) + 0.0, 'f', 0) + u"%"_s;
            resellerRows.append(
                {{u"key"_s, r.id},
                 {u"name"_s, r.name},
                 {u"initials"_s, avatarInitials(r.name)},
                 {u"phone"_s, r.phone},
                 {u"line"_s, r.phone.isEmpty() ? commission : r.phone + u" • "_s + commission},
                 {u"active"_s, r.active},
                 {u"balanceText"_s, u"الرصيد "_s + fmtMoney(r.balance, currency)},
                 {u"balanceGood"_s, r.balance > 0}});
        }
    }
    m_resellers.setRows(resellerRows);

    // ---- ledger ----
    const auto &pageValue = c.read(transactionsProvider);
    m_transactionsState = stateOf(pageValue.isLoading(), pageValue.hasError());
    m_transactionsError = pageValue.hasError() ? userErrorText(pageValue.error()) : QString();
    QList<QVariantMap> rows;
    m_hasMore = false;
    if (pageValue.hasData() && pageValue.value()) {
        m_hasMore = pageValue.value()->hasMore();
        for (const FinTransaction &t : pageValue.value()->items()) {
            QString title = transaction_type::label(t.type);
            if (t.cardCount != 0) {
                title += u" • "_s + fmtInt(std::llabs(t.cardCount)) + u" كارت"_s;
            }
            if (!t.profile.isEmpty()) {
                title += u" • "_s + t.profile;
            }
            QStringList parts{fmtDateTime(t.createdAt)};
            if (t.resellerId) {
                parts.append(names.value(*t.resellerId, *t.resellerId));
            }
            if (t.batchId) {
                parts.append(*t.batchId);
            }
            const TypeLook kind = typeLook(t.type);
            rows.append({{u"key"_s, t.id},
                         {u"title"_s, title},
                         {u"subtitle"_s, parts.join(u" • "_s)},
                         {u"note"_s, t.note},
                         {u"amountText"_s, fmtMoney(t.amount, currency)},
                         {u"iconName"_s, kind.icon},
                         {u"color"_s, kind.colour},
                         {u"amountColor"_s, kind.amountColour}});
        }
    }
    m_transactions.setRows(rows);
    Q_EMIT changed();
}

void FinancialsController::refresh() {
    if (m_container) {
        cards::bumpFinanceVersion(*m_container);
    }
}

void FinancialsController::pullRefresh() {
    if (!m_refreshing) {
        spawn(refreshFinance(), u"financials refresh"_s);
    }
}

QCoro::Task<> FinancialsController::refreshFinance() {
    if (!m_container) {
        co_return;
    }
    QPointer<state::ProviderContainer> container = m_container;
    std::shared_ptr<bool> alive = m_alive;
    m_refreshing = true;
    Q_EMIT changed();
    cards::bumpFinanceVersion(*container);
    try {
        co_await container->future(analyticsSnapshotProvider);
    } catch (...) {
        // The overview shows the failure; the indicator only has to end.
    }
    if (*alive) {
        m_refreshing = false;
        Q_EMIT changed();
    }
}

void FinancialsController::loadMore() {
    if (m_container) {
        m_container->setState(transactionsLimitProvider,
                              m_container->read(transactionsLimitProvider) + pageStep);
    }
}

QString FinancialsController::initials(const QString &name) const {
    return avatarInitials(name);
}

QString FinancialsController::money(double amount) const {
    return fmtMoney(amount, m_suffix.trimmed());
}

int FinancialsController::pick(double x, double width, bool rightToLeft) const {
    return pickDay(x, width, m_days, rightToLeft).value_or(-1);
}

bool FinancialsController::guestBlocked() {
    return m_container && cloud::blockGuest(*m_container);
}

void FinancialsController::snack(const QString &message) const {
    ui_kit::AppSnack::instance().show(message, u"error"_s);
}

void FinancialsController::failed(std::exception_ptr error) const {
    snack(userErrorText(error));
}

void FinancialsController::addReseller(const QString &name, const QString &phone, const QString &commission,
                                       const QString &openingBalance) {
    spawn(createReseller(name, phone, commission, openingBalance), u"new reseller"_s);
}

QCoro::Task<> FinancialsController::createReseller(QString name, QString phone, QString commission,
                                                   QString openingBalance) {
    if (!m_container) {
        co_return;
    }
    const NewResellerCheck check = checkNewReseller(name, commission, openingBalance);
    if (!check.error.isEmpty()) {
        snack(check.error);
        co_return;
    }
    if (!check.create) {
        co_return;
    }
    QPointer<state::ProviderContainer> container = m_container;
    std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<FinancialsService> service = container->read(financialsServiceProvider);
    try {
        const Reseller created =
            co_await service->createReseller(name, phone, check.commission, check.openingBalance);
        Q_UNUSED(created);
        if (container) {
            cards::bumpFinanceVersion(*container);
        }
    } catch (...) {
        if (*alive) {
            failed(std::current_exception());
        }
    }
}

void FinancialsController::topUp(const QString &resellerId, const QString &amount) {
    spawn(runTopUp(resellerId, amount), u"reseller top-up"_s);
}

QCoro::Task<> FinancialsController::runTopUp(QString resellerId, QString amount) {
    if (!m_container) {
        co_return;
    }
    const std::optional<double> value = topUpAmount(amount);
    if (!value) {
        snack(QString::fromUtf8(topUpAmountError));
        co_return;
    }
    QPointer<state::ProviderContainer> container = m_container;
    std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<FinancialsService> service = container->read(financialsServiceProvider);
    try {
        co_await service->topUp(resellerId, *value);
        if (container) {
            cards::bumpFinanceVersion(*container);
        }
    } catch (...) {
        if (*alive) {
            failed(std::current_exception());
        }
    }
}

void FinancialsController::toggleReseller(const QString &resellerId) {
    spawn(runToggle(resellerId), u"reseller status"_s);
}

QCoro::Task<> FinancialsController::runToggle(QString resellerId) {
    if (!m_container) {
        co_return;
    }
    QPointer<state::ProviderContainer> container = m_container;
    std::shared_ptr<bool> alive = m_alive;
    bool active = true;
    for (const QVariantMap &row : m_resellers.rows()) {
        if (row.value(u"key"_s).toString() == resellerId) {
            active = row.value(u"active"_s).toBool();
        }
    }
    std::shared_ptr<FinancialsRepository> ledger = container->read(financialsRepositoryProvider);
    QVariantMap values;
    values.insert(u"active"_s, active ? 0 : 1);
    try {
        co_await ledger->updateReseller(resellerId, values);
        if (container) {
            cards::bumpFinanceVersion(*container);
        }
    } catch (const security::GuestModeException &) {
        // The guard has opened the guest prompt; that is the whole answer.
    } catch (...) {
        if (*alive) {
            failed(std::current_exception());
        }
    }
}

} // namespace tavix::financials
