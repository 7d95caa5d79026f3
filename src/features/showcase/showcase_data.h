#pragma once

// Public face: the guests' demonstration data, whose cards the reports count while it is in force.

#include "domain/cards/card_batch.h"
#include "domain/cards/card_status.h"
#include "domain/cards/hotspot_card.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace tavix::showcase {

// A reseller of the demonstration ledger.
struct ShowcaseReseller {
    QString id;
    QString name;
    QString phone;
    double balance = 0;
    double commissionPercent = 0;
    bool active = true;
    QDateTime createdAt;

    bool operator==(const ShowcaseReseller &) const = default;
};

// A row of the demonstration ledger: a sale ("usage") or a reseller's top-up ("topup").
struct ShowcaseTransaction {
    QString id;
    QString type;
    std::optional<QString> routerId;
    QString resellerId;
    std::optional<QString> batchId;
    QString profile;
    qint64 cards = 0;
    double amount = 0;
    double cost = 0;
    QString note;
    QDateTime createdAt;
    std::optional<bool> deducted;

    bool operator==(const ShowcaseTransaction &) const = default;
};

// What a guest sees while the vault is empty: three batches of cards with a spread of
// statuses, two resellers and a month of sales, made from a fixed seed. Everything but the
// dates, which follow the day of `anchor`, is the same on every run.
class ShowcaseData {
public:
    explicit ShowcaseData(QDateTime anchor);

    static constexpr quint64 seed = 20260916;

    QDateTime anchor() const { return m_anchor; }
    // Local midnight of the anchor's day.
    QDateTime today() const { return m_today; }
    // Newest first.
    const QList<cards::CardBatch> &batches() const { return m_batches; }
    // In serial order.
    const QList<cards::HotspotCard> &cards() const { return m_cards; }
    const QList<ShowcaseReseller> &resellers() const { return m_resellers; }
    // Newest first.
    const QList<ShowcaseTransaction> &transactions() const { return m_transactions; }

    // How many of the cards are in each status; statuses without cards are absent.
    static std::map<cards::CardStatus, qint64> statusCounts(const QList<cards::HotspotCard> &cards);
    // Whether `time` lies in [from, to), each bound optional.
    static bool inRange(const QDateTime &time, const std::optional<QDateTime> &from,
                        const std::optional<QDateTime> &to);

private:
    QDateTime m_anchor;
    QDateTime m_today;
    QList<cards::CardBatch> m_batches;
    QList<cards::HotspotCard> m_cards;
    QList<ShowcaseReseller> m_resellers;
    QList<ShowcaseTransaction> m_transactions;
};

} // namespace tavix::showcase
