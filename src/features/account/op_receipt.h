#pragma once

// Public face: the hotspot users screen and the card limits editor show their receipts with it.
//
// The receipt that confirms a finished operation: a card shown in a sheet that is shared as a
// picture, or followed up over WhatsApp with the person it is for.

#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavix::account {

struct OpReceipt {
    QString title;
    QString subject;
    QString operation;
    QList<QPair<QString, QString>> lines;
    QDateTime at;
    QString reference;
    QString phone;

    // Made now: `at` is the clock's time and, without a reference of the caller's, the reference
    // is made from it.
    OpReceipt(const AppClock &clock, QString subject, QString operation, QList<QPair<QString, QString>> lines,
              QString title, QString phone = {}, std::optional<QString> reference = std::nullopt);
    // The form QML openers hand over: title, subject, operation, lines ([[label, value], …] or
    // [{ label, value }, …]), phone and reference.
    static OpReceipt fromMap(const AppClock &clock, const QVariantMap &map);
};

// "#OR-" and the milliseconds since the epoch modulo 100000, five digits.
QString receiptReference(qint64 msecsSinceEpoch);
// "2026-03-05 · 01:07 م": the 12-hour clock, "ص" before noon and "م" from noon.
QString receiptTimeText(const QDateTime &at);
// The first user-perceived character of the subject, "؟" when it is empty.
QString receiptAvatar(const QString &subject);

// The receipt sheet: the card's texts, its capture at three times its size as a PNG, sharing
// that picture (one share at a time) and opening WhatsApp with the receipt's phone.
class ReceiptSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap receipt WRITE setReceipt READ receiptMap NOTIFY changed)
    Q_PROPERTY(QQuickItem *card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString subject READ subject NOTIFY changed)
    Q_PROPERTY(QString operation READ operation NOTIFY changed)
    // [{ label, value }], ending with the date and time.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString reference READ reference NOTIFY changed)
    Q_PROPERTY(QString footerContact READ footerContact CONSTANT)
    Q_PROPERTY(bool whatsappShown READ whatsappShown NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit ReceiptSheetController(QObject *parent = nullptr);
    explicit ReceiptSheetController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~ReceiptSheetController() override;

    void setReceipt(const QVariantMap &map);
    void setReceipt(OpReceipt receipt);
    QVariantMap receiptMap() const;
    const std::optional<OpReceipt> &value() const { return m_receipt; }
    QQuickItem *card() const { return m_card; }
    void setCard(QQuickItem *card);

    QString title() const;
    QString avatar() const;
    QString subject() const;
    QString operation() const;
    QVariantList lines() const;
    QString reference() const;
    QString footerContact() const;
    bool whatsappShown() const;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void share();
    Q_INVOKABLE void whatsapp();
    // The view reports that the sheet has closed.
    Q_INVOKABLE void reportClosed() { Q_EMIT sheetClosed(); }
    // The card as a PNG at pixel ratio 3; none without a laid-out card.
    QCoro::Task<std::optional<QByteArray>> capture();
    QCoro::Task<> runShare();

Q_SIGNALS:
    void changed();
    void cardChanged();
    void busyChanged();
    void sheetClosed();

private:
    void setBusy(bool busy);

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::optional<OpReceipt> m_receipt;
    QPointer<QQuickItem> m_card;
    bool m_busy = false;
};

// Opens the receipt sheet over `over`'s window; finishes when the sheet has closed.
QCoro::Task<> showOpReceipt(QQuickItem *over, OpReceipt receipt);

} // namespace tavix::account
