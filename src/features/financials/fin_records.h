#pragma once

// The records of the sales ledger: one row of `transactions` per money event, the resellers with
// their prepaid balances, and the figures the ledger's queries return.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>

namespace tavix::financials {

// A row to write: column names with their values, in the table's column order.
using ColumnValues = QList<QPair<QString, QVariant>>;

// What a ledger row records; stored in `transactions.type` by its value.
enum class TransactionType { sale, usage, topUp, purchase, refund, adjustment };

namespace transaction_type {
const std::array<TransactionType, 6> &all();
QString value(TransactionType type);
QString label(TransactionType type);
// The first type whose value is exactly `text`; any other text reads as adjustment.
TransactionType fromValue(const QString &text);
// Whether rows of this type count as revenue (card use and refunds).
bool isRevenue(TransactionType type);
} // namespace transaction_type

// One ledger row. Writers leave `routerId` empty: the store resolves it when inserting.
struct FinTransaction {
    QString id;
    TransactionType type = TransactionType::adjustment;
    std::optional<QString> resellerId;
    std::optional<QString> batchId;
    QString profile;
    qint64 cardCount = 0;
    double amount = 0;
    double cost = 0;
    QString note;
    QDateTime createdAt;
    std::optional<bool> deducted;
    std::optional<QString> routerId;

    // Throws FormatError when a required column is missing or of the wrong type.
    static FinTransaction fromRow(const QVariantMap &row);
    ColumnValues toRow() const;

    bool operator==(const FinTransaction &) const = default;
};

// A reseller: buys cards at the batch price less his commission, from a prepaid balance.
struct Reseller {
    QString id;
    QString name;
    QString phone;
    double balance = 0;
    double commissionPct = 0;
    bool active = true;
    QDateTime createdAt;

    static Reseller fromRow(const QVariantMap &row);
    ColumnValues toRow() const;

    bool operator==(const Reseller &) const = default;
};

struct FinancialSummary {
    double revenue = 0;
    double cost = 0;
    qint64 cards = 0;
    qint64 count = 0; // usage rows

    double margin() const { return revenue != 0 ? (revenue - cost) / revenue : 0; }
    bool operator==(const FinancialSummary &) const = default;
};

struct DailyPoint {
    QDateTime day; // the local midnight that starts the day
    double amount = 0;
    qint64 cards = 0;
    bool operator==(const DailyPoint &) const = default;
};

struct ResellerSales {
    Reseller reseller;
    qint64 cards = 0;
    double revenue = 0;
    qint64 count = 0;
    bool operator==(const ResellerSales &) const = default;
};

struct ProfileSales {
    QString profile;
    qint64 cards = 0;
    double revenue = 0;
    bool operator==(const ProfileSales &) const = default;
};

} // namespace tavix::financials
