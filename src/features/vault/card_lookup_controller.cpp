#include "features/vault/card_lookup_controller.h"

#include "core/settings/settings_store.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "domain/cards/card_status.h"
#include "features/vault/vault_look.h"
#include "ui/theme/theme.h"

using namespace Qt::StringLiterals;

namespace tavix::vault {

using cards::CardLookupResult;
using cards::CardStatus;
namespace card_status = cards::card_status;

namespace {

const QColor onlineTone{0x3E, 0x8A, 0x6B};

QVariantMap fact(const QString &key, const QString &value) {
    return {{u"key"_s, key}, {u"value"_s, value}};
}

bool inUse(CardStatus status) {
    return status == CardStatus::Sold || status == CardStatus::Active || status == CardStatus::Used ||
           status == CardStatus::Expired;
}

} // namespace

QVariantMap resultCardOf(const CardLookupResult &result, bool online,
                         const std::optional<cards::CardValidityInfo> &validity, const QString &currency,
                         const QDateTime &now) {
    const cards::HotspotCard &card = result.card;
    const QColor error = theme::Theme::instance().error();
    const bool showPassword = !card.password.isEmpty() && card.password != card.username;

    QVariantList pills;
    pills.append(pill(card_status::label(card.status), statusColor(card.status)));
    if (online) {
        QVariantMap live = pill(u"متصل الآن"_s, onlineTone);
        live.insert(u"live"_s, true);
        pills.append(live);
    }
    if (result.batchTimeMode == CardTimeMode::Continuous) {
        pills.append(pill(u"متواصل من أول دخول"_s, tone::grey));
    }
    if (validity && validity->validitySeconds) {
        const bool ended = validity->isExpired(now) || validity->disabled;
        pills.append(pill(validity->describe(now), ended ? error : tone::teal,
                          validity->expiresAt ? u"hourglass_top"_s : u"hourglass_empty"_s));
    }
    if (result.exact) {
        pills.append(pill(u"تطابق تام"_s, tone::batchAccent, u"check"_s));
    }
    if (card.routerRemovalPending) {
        pills.append(pill(u"بانتظار الحذف من الراوتر"_s, error, u"person_remove"_s,
                          u"أُلغي محلياً وما زال على الراوتر — سيُحذف عند المزامنة"_s));
    }

    QVariantList facts;
    facts.append(fact(u"الدفعة"_s, card.batchId));
    facts.append(fact(u"البروفايل"_s, card.profile));
    if (!card.dataQuota.isEmpty()) {
        facts.append(fact(u"السعة"_s, card.dataQuota));
    }
    if (!card.timeLimit.isEmpty()) {
        facts.append(fact(u"المدة"_s, card.timeLimit));
    }
    const double price = card.price > 0 ? card.price : result.batchPrice.value_or(0);
    facts.append(fact(u"السعر"_s, fmtMoney(price, currency)));
    if (card.soldPrice) {
        facts.append(fact(u"سعر البيع"_s, fmtMoney(*card.soldPrice, currency)));
    }
    if (inUse(card.status) || card.resellerId) {
        const QString reseller = result.resellerName ? *result.resellerName
                                 : card.resellerId   ? *card.resellerId
                                                     : u"عميل مباشر"_s;
        facts.append(fact(u"الموزّع"_s, reseller));
    }
    facts.append(fact(u"الإنشاء"_s, fmtDate(card.createdAt)));
    if (card.soldAt) {
        facts.append(fact(u"البيع"_s, fmtDateTime(*card.soldAt)));
    }
    if (card.activatedAt) {
        facts.append(fact(u"التفعيل"_s, fmtDateTime(*card.activatedAt)));
    }
    if (card.status == CardStatus::Used || card.status == CardStatus::Expired ||
        card.status == CardStatus::Cancelled) {
        facts.append(fact(u"آخر تحديث"_s, fmtDateTime(card.updatedAt)));
    }

    return {{u"key"_s, card.id},
            {u"cardId"_s, card.id},
            {u"batchId"_s, card.batchId},
            {u"username"_s, card.username},
            {u"color"_s, statusColor(card.status)},
            {u"title"_s, showPassword ? card.username + u"   "_s + card.password : card.username},
            {u"subtitle"_s, card.id + u" • #"_s + QString::number(card.serial)},
            {u"pills"_s, pills},
            {u"facts"_s, facts}};
}

CardLookupController::CardLookupController(QObject *parent)
    : CardLookupController(*state::viewContainer(), parent) {}

CardLookupController::CardLookupController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_rows({"key", "cardId", "batchId", "username", "color", "title", "subtitle", "pills", "facts"}) {
    attach(&container);
}

CardLookupController::~CardLookupController() {
    // A timer that would fire after the screen has gone does nothing.
    if (m_timer) {
        m_timer->stop();
    }
}

void CardLookupController::attach(state::ProviderContainer *container) {
    m_container = container;
    m_timer = container->read(appClockProvider)->createTimer();
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &ClockTimer::timeout, this, [this] { setQuery(m_text); });
    m_others.push_back(container->listen(settings::networkIdentityProvider, [this] { rebuild(); }));
    connect(&theme::Theme::instance(), &theme::Theme::changed, this, &CardLookupController::rebuild);
}

void CardLookupController::edit(const QString &text) {
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    m_timer->stop();
    m_timer->start(debounce);
}

void CardLookupController::submit(const QString &text) {
    m_timer->stop();
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    setQuery(text);
}

void CardLookupController::clear() {
    submit(QString());
}

void CardLookupController::setQuery(const QString &text) {
    const QString query = cards::CardLookupService::normalizeQuery(text);
    if (query == m_query) {
        return;
    }
    m_query = query;
    m_lookup = {};
    if (m_container && !query.isEmpty()) {
        ++m_searches;
        m_container->read(cards::cardLookupProvider(query));
        m_lookup = m_container->listen(cards::cardLookupProvider(query), [this] { rebuild(); });
    }
    rebuild();
}

QList<CardLookupResult> CardLookupController::found() const {
    if (!m_container || m_query.isEmpty()) {
        return {};
    }
    const auto &value = m_container->read(cards::cardLookupProvider(m_query));
    return value.hasData() ? *value.value() : QList<CardLookupResult>{};
}

QString CardLookupController::phase() const {
    if (!m_container || m_query.isEmpty()) {
        return u"prompt"_s;
    }
    const auto &value = m_container->read(cards::cardLookupProvider(m_query));
    if (value.hasError()) {
        return u"error"_s;
    }
    if (!value.hasData()) {
        return u"loading"_s;
    }
    return value.value()->isEmpty() ? u"empty"_s : u"ready"_s;
}

QString CardLookupController::errorText() const {
    if (!m_container || m_query.isEmpty()) {
        return {};
    }
    const auto &value = m_container->read(cards::cardLookupProvider(m_query));
    return value.hasError() ? userErrorText(value.error()) : QString();
}

void CardLookupController::watchDecorations(const QList<CardLookupResult> &results) {
    if (results.isEmpty()) {
        // Without results the router is not asked.
        m_active.reset();
        m_validity.reset();
        m_validityKey.clear();
        return;
    }
    if (!m_active) {
        m_container->read(cards::activeUsernamesProvider);
        m_active = m_container->listen(cards::activeUsernamesProvider, [this] { rebuild(); });
    }
    QStringList continuous;
    for (const CardLookupResult &result : results) {
        if (result.batchTimeMode == CardTimeMode::Continuous) {
            continuous.append(result.card.username);
        }
    }
    const QString key = continuous.isEmpty() ? QString() : cards::validityKeyOf(continuous);
    if (key != m_validityKey) {
        m_validityKey = key;
        m_validity.reset();
        if (!key.isEmpty()) {
            m_container->read(cards::usernamesValidityProvider(key));
            m_validity = m_container->listen(cards::usernamesValidityProvider(key), [this] { rebuild(); });
        }
    }
}

void CardLookupController::rebuild() {
    if (!m_container) {
        return;
    }
    const QList<CardLookupResult> results = found();
    watchDecorations(results);
    QSet<QString> online;
    cards::CardValidityMap validity;
    if (!results.isEmpty()) {
        online = m_container->read(cards::activeUsernamesProvider).value().value_or(QSet<QString>{});
        if (!m_validityKey.isEmpty()) {
            validity = m_container->read(cards::usernamesValidityProvider(m_validityKey))
                           .value()
                           .value_or(cards::CardValidityMap{});
        }
    }
    const std::optional<settings::NetworkIdentity> identity =
        m_container->read(settings::networkIdentityProvider).value();
    const QString currency = identity ? identity->currency : QString();
    const QDateTime now = m_container->read(appClockProvider)->now();
    QList<QVariantMap> rows;
    rows.reserve(results.size());
    for (const CardLookupResult &result : results) {
        std::optional<cards::CardValidityInfo> info;
        if (result.batchTimeMode == CardTimeMode::Continuous && validity.contains(result.card.username)) {
            info = validity.value(result.card.username);
        }
        rows.append(resultCardOf(result, online.contains(result.card.username), info, currency, now));
    }
    m_rows.setRows(std::move(rows));
    Q_EMIT changed();
}

} // namespace tavix::vault
