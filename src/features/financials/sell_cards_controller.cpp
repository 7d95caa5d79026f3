#include "features/financials/sell_cards_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/financials_providers.h"
#include "ui/kit/window_dialog.h"

#include <QCoroSignal>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tavix::financials {

namespace {

constexpr std::array<qint64, 6> presets{1, 5, 10, 25, 50, 100};

QString percentText(double pct) {
    return std::floor(pct) == pct ? QString::number(pct, 'f', 0) : QString::number(pct, 'f', 1);
}

} // namespace

SellCardsController::SellCardsController(QObject *parent)
    : QObject(parent)
    , m_container(state::viewContainer()) {
    watchResellers();
}

SellCardsController::SellCardsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {
    watchResellers();
}

SellCardsController::~SellCardsController() = default;

void SellCardsController::watchResellers() {
    if (!m_container) {
        return;
    }
    m_resellersSubscription = m_container->listen(resellersProvider, [this] { Q_EMIT changed(); });
    m_container->read(resellersProvider);
}

void SellCardsController::setSale(cards::CardBatch batch, int available, std::optional<QStringList> cardIds) {
    m_batch = std::move(batch);
    m_available = std::max(0, available);
    m_cardIds = cardIds && !cardIds->isEmpty() ? cardIds : std::nullopt;
    m_countText = m_cardIds ? QString::number(m_cardIds->size()) : u"1"_s;
    m_priceText = plain(m_batch.unitPrice);
    m_customPrice = false;
    Q_EMIT changed();
}

QString SellCardsController::plain(double value) {
    if (std::isfinite(value) && std::floor(value) == value) {
        return QString::number(value, 'f', 0);
    }
    return QString::number(roundMoney(value), 'f', QLocale::FloatingPointShortest);
}

// ---- what the dialog shows ---------------------------------------------------------------------

QString SellCardsController::title() const {
    return u"بيع كروت"_s;
}

QString SellCardsController::batchLine() const {
    return m_batch.id + u" • "_s + m_batch.profile;
}

QString SellCardsController::availableText() const {
    return u"المتاح "_s + QString::number(m_available);
}

void SellCardsController::setCountText(const QString &text) {
    if (m_countText != text) {
        m_countText = text;
        Q_EMIT changed();
    }
}

QString SellCardsController::priceHelper() const {
    return m_customPrice ? u"سعر مخصص — بلا عمولة"_s : QString();
}

void SellCardsController::setNote(const QString &note) {
    if (m_note != note) {
        m_note = note;
        Q_EMIT changed();
    }
}

QList<Reseller> SellCardsController::resellers() const {
    if (!m_container) {
        return {};
    }
    const state::AsyncValue<QList<Reseller>> &value = m_container->read(resellersProvider);
    return value.value().value_or(QList<Reseller>());
}

QList<Reseller> SellCardsController::activeResellers() const {
    QList<Reseller> active;
    for (const Reseller &reseller : resellers()) {
        if (reseller.active) {
            active.append(reseller);
        }
    }
    return active;
}

std::optional<Reseller> SellCardsController::chosenReseller() const {
    if (!m_resellerId) {
        return std::nullopt;
    }
    for (const Reseller &reseller : resellers()) {
        if (reseller.id == *m_resellerId) {
            return reseller;
        }
    }
    return std::nullopt;
}

QStringList SellCardsController::resellerEntries() const {
    QStringList entries{u"عميل مباشر"_s};
    for (const Reseller &reseller : activeResellers()) {
        entries.append(reseller.name + u" — رصيد "_s + fmtMoney(reseller.balance));
    }
    return entries;
}

int SellCardsController::resellerIndex() const {
    if (!m_resellerId) {
        return 0;
    }
    const QList<Reseller> active = activeResellers();
    for (qsizetype i = 0; i < active.size(); ++i) {
        if (active.at(i).id == *m_resellerId) {
            return int(i) + 1;
        }
    }
    return 0;
}

void SellCardsController::setResellerIndex(int index) {
    const QList<Reseller> active = activeResellers();
    std::optional<QString> id;
    if (index >= 1 && index <= active.size()) {
        id = active.at(index - 1).id;
    }
    if (id != m_resellerId) {
        m_resellerId = id;
        Q_EMIT changed();
    }
}

void SellCardsController::setDeduct(bool on) {
    if (m_deduct != on) {
        m_deduct = on;
        Q_EMIT changed();
    }
}

qint64 SellCardsController::count() const {
    return parseIntInput(m_countText).value_or(0);
}

double SellCardsController::commission() const {
    const std::optional<Reseller> reseller = chosenReseller();
    return reseller ? reseller->commissionPct : 0;
}

bool SellCardsController::commissionApplies() const {
    return !m_customPrice && commission() > 0;
}

double SellCardsController::unitPrice() const {
    if (m_customPrice) {
        return parseMoneyInput(m_priceText).value_or(0);
    }
    return FinancialsService::effectiveUnitPrice(m_batch.unitPrice, commission());
}

QVariantList SellCardsController::chips() const {
    QVariantList chips;
    if (fixedCards()) {
        return chips;
    }
    const qint64 n = count();
    for (qint64 preset : presets) {
        if (m_available != 0 && preset > m_available) {
            continue;
        }
        chips.append(QVariantMap{{u"label"_s, QString::number(preset)}, {u"number"_s, preset},
                                 {u"selected"_s, n == preset}});
    }
    if (m_available > 0) {
        chips.append(QVariantMap{{u"label"_s, u"الكل ("_s + QString::number(m_available) + u")"_s},
                                 {u"number"_s, qint64(m_available)},
                                 {u"selected"_s, n == m_available}});
    }
    return chips;
}

bool SellCardsController::overAvailable() const {
    return m_available >= 1 && count() > m_available;
}

QString SellCardsController::overAvailableText() const {
    return u"العدد أكبر من المتاح ("_s + QString::number(m_available) + u")"_s;
}

QString SellCardsController::totalLine() const {
    QString line = QString::number(count()) + u" × "_s + fmtMoney(unitPrice());
    if (commissionApplies()) {
        line += u" (سعر "_s + fmtMoney(m_batch.unitPrice) + u" − عمولة "_s + percentText(commission()) + u"%)"_s;
    }
    return line;
}

double SellCardsController::total() const {
    return roundMoney(double(count()) * unitPrice());
}

int SellCardsController::totalDecimals() const {
    const double t = total();
    return std::floor(t) == t ? 0 : 2;
}

// ---- actions -----------------------------------------------------------------------------------

void SellCardsController::setCount(qint64 n) {
    setCountText(QString::number(std::clamp<qint64>(n, 1, maxCount)));
}

void SellCardsController::editPrice(const QString &text) {
    m_priceText = text;
    m_customPrice = true;
    Q_EMIT changed();
}

void SellCardsController::resetPrice() {
    m_priceText = plain(m_batch.unitPrice);
    m_customPrice = false;
    Q_EMIT changed();
}

void SellCardsController::setError(QString error) {
    m_error = std::move(error);
    Q_EMIT changed();
}

void SellCardsController::submit() {
    spawn(submitAndWait(), u"sell cards"_s);
}

QCoro::Task<> SellCardsController::submitAndWait() {
    if (m_busy || !m_container) {
        co_return;
    }
    QPointer<state::ProviderContainer> container = m_container;
    if (cloud::blockGuest(*container)) {
        co_return;
    }
    const std::optional<qint64> n = parseIntInput(m_countText);
    if (!n || *n < 1) {
        setError(u"العدد غير صالح"_s);
        co_return;
    }
    std::optional<double> price;
    if (m_customPrice) {
        price = parseMoneyInput(m_priceText);
        if (!price || !(*price > 0)) {
            setError(u"سعر الوحدة يجب أن يكون رقماً أكبر من صفر"_s);
            co_return;
        }
    } else if (!(m_batch.unitPrice > 0)) {
        setError(u"الدفعة بلا سعر — أدخل سعر الوحدة"_s);
        co_return;
    }

    m_busy = true;
    m_error.clear();
    Q_EMIT changed();

    SellRequest request;
    request.batchId = m_batch.id;
    request.count = int(std::min<qint64>(*n, std::numeric_limits<int>::max()));
    request.resellerId = m_resellerId;
    request.unitPrice = price;
    request.deductFromBalance = m_deduct;
    request.note = m_note.trimmed();
    request.specificCardIds = m_cardIds;

    QPointer<SellCardsController> self(this);
    std::shared_ptr<FinancialsService> service = container->read(financialsServiceProvider);
    try {
        SaleResult result = co_await service->sellCards(request);
        if (container) {
            cards::bumpVaultVersion(*container);
            cards::bumpFinanceVersion(*container);
        }
        if (self && !self->m_closed) {
            self->m_result = std::move(result);
            self->m_busy = false;
            Q_EMIT self->changed();
            Q_EMIT self->sold();
        }
    } catch (...) {
        if (self && !self->m_closed) {
            self->m_busy = false;
            self->setError(userErrorText(std::current_exception()));
        }
    }
}

void SellCardsController::cancel() {
    if (!m_busy) {
        markClosed();
    }
}

void SellCardsController::markClosed() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    Q_EMIT finished();
}

// ---- opening the dialog ------------------------------------------------------------------------

QCoro::Task<std::optional<SaleResult>> showSellCardsDialog(QQuickItem *over, cards::CardBatch batch, int available,
                                                           std::optional<QStringList> cardIds) {
    if (!over || !qmlEngine(over)) {
        co_return std::nullopt;
    }
    // Deleted after the dialog, which reads it until it is gone.
    auto *controller = new SellCardsController();
    controller->setSale(std::move(batch), available, std::move(cardIds));
    QPointer<QObject> dialog =
        ui_kit::createOver(over, QUrl(u"qrc:/Tavix/Financials/SellCardsDialog.qml"_s),
                           {{u"controller"_s, QVariant::fromValue(controller)}, {u"parent"_s, QVariant::fromValue(over)}});
    if (!dialog) {
        controller->deleteLater();
        co_return std::nullopt;
    }
    // The dialog goes with the item it was shown over: that too ends the wait.
    QObject::connect(dialog, &QObject::destroyed, controller, &SellCardsController::markClosed);
    QMetaObject::invokeMethod(dialog, "open");
    co_await qCoro(controller, &SellCardsController::finished);
    std::optional<SaleResult> result = controller->result();
    if (dialog) {
        dialog->deleteLater();
    }
    controller->deleteLater();
    co_return result;
}

namespace {

// The QML opener's work; its arguments are kept by value in the coroutine.
QCoro::Task<> openFromQml(QPointer<QQuickItem> item, QPointer<state::ProviderContainer> scope, QString batchId,
                          int available, std::optional<QStringList> ids, QJSValue done) {
    if (!item || !scope) {
        co_return;
    }
    std::shared_ptr<cards::CardsRepository> store = scope->read(cards::cardsRepositoryProvider);
    const std::optional<cards::CardBatch> batch = co_await store->getBatch(batchId);
    if (!batch || !item) {
        co_return;
    }
    const std::optional<SaleResult> sale = co_await showSellCardsDialog(item, *batch, available, ids);
    QJSEngine *engine = item ? qjsEngine(item.data()) : nullptr;
    if (!done.isCallable() || !engine) {
        co_return;
    }
    QJSValueList arguments;
    if (!sale) {
        arguments.append(QJSValue(QJSValue::NullValue));
    } else {
        QStringList sold;
        for (const cards::HotspotCard &card : sale->cards) {
            sold.append(card.id);
        }
        QVariantMap result;
        result.insert(u"transaction"_s, sale->transaction.id);
        result.insert(u"amount"_s, sale->transaction.amount);
        result.insert(u"count"_s, sale->transaction.cardCount);
        result.insert(u"cardIds"_s, sold);
        arguments.append(engine->toScriptValue(result));
    }
    done.call(arguments);
}

} // namespace

void SellCards::show(QQuickItem *over, const QString &batchId, int available, const QStringList &cardIds,
                     const QJSValue &done) {
    std::optional<QStringList> ids = cardIds.isEmpty() ? std::nullopt : std::optional<QStringList>(cardIds);
    spawn(openFromQml(over, state::viewContainer(), batchId, available, ids, done), u"sell cards dialog"_s);
}

} // namespace tavix::financials
