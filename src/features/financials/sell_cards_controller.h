#pragma once

// Public face: the sell-cards dialog that the vault opens over its cards.

#include "core/state/provider_container.h"
#include "domain/cards/card_batch.h"
#include "features/financials/fin_records.h"
#include "features/financials/financials_service.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavix::financials {

// The state of the sell-cards dialog: one batch, how many of its cards (or exactly which), to
// whom, at what unit price, whether the reseller's balance pays, and a note. It works out the
// total and the chips as the user types and hands the sale to the financials service; the
// dialog writes nothing itself. `finished` tells the view to close: with a sale after one was
// made, without one after "إلغاء" or a dismissal.
class SellCardsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString batchLine READ batchLine NOTIFY changed)
    Q_PROPERTY(QString availableText READ availableText NOTIFY changed)
    Q_PROPERTY(bool fixedCards READ fixedCards NOTIFY changed)
    Q_PROPERTY(qint64 count READ count NOTIFY changed)
    Q_PROPERTY(QString countText READ countText WRITE setCountText NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(bool customPrice READ customPrice NOTIFY changed)
    Q_PROPERTY(QString priceHelper READ priceHelper NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(QStringList resellerEntries READ resellerEntries NOTIFY changed)
    Q_PROPERTY(int resellerIndex READ resellerIndex WRITE setResellerIndex NOTIFY changed)
    Q_PROPERTY(bool resellerChosen READ resellerChosen NOTIFY changed)
    Q_PROPERTY(bool deduct READ deduct WRITE setDeduct NOTIFY changed)
    Q_PROPERTY(bool canDecrease READ canDecrease NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool overAvailable READ overAvailable NOTIFY changed)
    Q_PROPERTY(QString overAvailableText READ overAvailableText NOTIFY changed)
    Q_PROPERTY(QString totalLine READ totalLine NOTIFY changed)
    Q_PROPERTY(double total READ total NOTIFY changed)
    Q_PROPERTY(int totalDecimals READ totalDecimals NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    static constexpr qint64 maxCount = 100000;

    explicit SellCardsController(QObject *parent = nullptr);
    explicit SellCardsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~SellCardsController() override;

    // What the dialog sells: the batch, how many of its cards are available (0: not known) and,
    // when given and not empty, exactly which cards.
    void setSale(cards::CardBatch batch, int available, std::optional<QStringList> cardIds = std::nullopt);

    // A money value for editing: whole numbers without decimals, else the cents' shortest form.
    static QString plain(double value);

    QString title() const;
    QString batchLine() const;
    QString availableText() const;
    bool fixedCards() const { return m_cardIds.has_value(); }
    QString countText() const { return m_countText; }
    void setCountText(const QString &text);
    QString priceText() const { return m_priceText; }
    bool customPrice() const { return m_customPrice; }
    QString priceHelper() const;
    QString note() const { return m_note; }
    void setNote(const QString &note);
    QStringList resellerEntries() const;
    int resellerIndex() const;
    void setResellerIndex(int index);
    bool resellerChosen() const { return m_resellerId.has_value(); }
    bool deduct() const { return m_deduct; }
    void setDeduct(bool on);
    bool canDecrease() const { return count() > 1; }
    // Each chip: label, number and whether it is selected.
    QVariantList chips() const;
    bool overAvailable() const;
    QString overAvailableText() const;
    QString totalLine() const;
    double total() const;
    int totalDecimals() const;
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // The count typed, 0 when it is not a number.
    qint64 count() const;
    // The unit price the total is worked out with.
    double unitPrice() const;
    const std::optional<QString> &resellerId() const { return m_resellerId; }
    const std::optional<SaleResult> &result() const { return m_result; }

    // The count field set to n, kept within 1 … 100000.
    Q_INVOKABLE void setCount(qint64 n);
    // The user typed into the price field: the price becomes custom (no commission).
    Q_INVOKABLE void editPrice(const QString &text);
    // Back to the batch's price, and so to the reseller's commission.
    Q_INVOKABLE void resetPrice();
    Q_INVOKABLE void submit();
    QCoro::Task<> submitAndWait();
    // The view was closed (by "إلغاء", a dismissal or a sale); later outcomes are not shown.
    Q_INVOKABLE void markClosed();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();
    // The sale went through: the view plays its feedback and closes.
    void sold();
    // The view is gone; result() holds the sale when there was one.
    void finished();

private:
    void watchResellers();
    QList<Reseller> resellers() const;
    QList<Reseller> activeResellers() const;
    std::optional<Reseller> chosenReseller() const;
    double commission() const;
    bool commissionApplies() const;
    void setError(QString error);

    QPointer<state::ProviderContainer> m_container;
    state::Subscription m_resellersSubscription;
    cards::CardBatch m_batch;
    int m_available = 0;
    std::optional<QStringList> m_cardIds;
    QString m_countText = QStringLiteral("1");
    QString m_priceText;
    QString m_note;
    std::optional<QString> m_resellerId;
    bool m_deduct = true;
    bool m_customPrice = false;
    bool m_busy = false;
    bool m_closed = false;
    QString m_error;
    std::optional<SaleResult> m_result;
};

// Opens the sell-cards dialog over `over` and completes when it closes: with the sale when one
// was made, with nothing otherwise. The dialog cannot be closed while its sale runs.
QCoro::Task<std::optional<SaleResult>> showSellCardsDialog(QQuickItem *over, cards::CardBatch batch, int available,
                                                           std::optional<QStringList> cardIds = std::nullopt);

// showSellCardsDialog for QML: `SellCards.show(item, batchId, available, cardIds, done)` reads the
// batch and calls `done` with the sale ({transaction, amount, count, cardIds}) or with null.
class SellCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void show(QQuickItem *over, const QString &batchId, int available, const QStringList &cardIds,
                          const QJSValue &done);
};

} // namespace tavix::financials
