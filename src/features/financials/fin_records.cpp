#include "features/financials/fin_records.h"

#include "core/utils/app_exception.h"
#include "core/utils/formatters.h"

#include <QMetaType>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::financials {

namespace {

bool isNull(const QVariantMap &row, const QString &column) {
    auto it = row.constFind(column);
    return it == row.constEnd() || it->isNull() || !it->isValid();
}

[[noreturn]] void badColumn(const QString &table, const QString &column) {
    throw FormatError(u"سجل غير صالح في الجدول "_s + table + u": العمود "_s + column + u" مفقود أو من نوع آخر"_s);
}

bool isIntegerType(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isNumberType(const QVariant &v) { return isIntegerType(v) || v.metaType().id() == QMetaType::Double; }

QString text(const QVariantMap &row, const QString &column, const QString &table) {
    const QVariant v = row.value(column);
    if (isNull(row, column) || v.metaType().id() != QMetaType::QString) {
        badColumn(table, column);
    }
    return v.toString();
}

QString textOrEmpty(const QVariantMap &row, const QString &column) {
    return isNull(row, column) ? QString() : row.value(column).toString();
}

std::optional<QString> optionalText(const QVariantMap &row, const QString &column) {
    return isNull(row, column) ? std::nullopt : std::optional<QString>(row.value(column).toString());
}

double number(const QVariantMap &row, const QString &column, const QString &table) {
    const QVariant v = row.value(column);
    if (isNull(row, column) || !isNumberType(v)) {
        badColumn(table, column);
    }
    return v.toDouble();
}

double numberOrZero(const QVariantMap &row, const QString &column, const QString &table) {
    return isNull(row, column) ? 0.0 : number(row, column, table);
}

QDateTime time(const QVariantMap &row, const QString &column, const QString &table) {
    const QVariant v = row.value(column);
    if (isNull(row, column) || !isIntegerType(v)) {
        badColumn(table, column);
    }
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong());
}

// True exactly when the stored value is the integer 1.
bool isOne(const QVariant &v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::trunc(d) == 1.0;
}

QVariant nullable(const std::optional<QString> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

const QString transactionsTable = u"transactions"_s;
const QString resellersTable = u"resellers"_s;

} // namespace

namespace transaction_type {

const std::array<TransactionType, 6> &all() {
    static const std::array<TransactionType, 6> types{TransactionType::sale,     TransactionType::usage,
                                                      TransactionType::topUp,    TransactionType::purchase,
                                                      TransactionType::refund,   TransactionType::adjustment};
    return types;
}

QString value(TransactionType type) {
    switch (type) {
    case TransactionType::sale:
        return u"sale"_s;
    case TransactionType::usage:
        return u"usage"_s;
    case TransactionType::topUp:
        return u"topup"_s;
    case TransactionType::purchase:
        return u"purchase"_s;
    case TransactionType::refund:
        return u"refund"_s;
    case TransactionType::adjustment:
        break;
    }
    return u"adjustment"_s;
}

QString label(TransactionType type) {
    switch (type) {
    case TransactionType::sale:
        return u"بيع"_s;
    case TransactionType::usage:
        return u"استخدام"_s;
    case TransactionType::topUp:
        return u"شحن رصيد"_s;
    case TransactionType::purchase:
        return u"شراء موزّع"_s;
    case TransactionType::refund:
        return u"استرجاع"_s;
    case TransactionType::adjustment:
        break;
    }
    return u"تسوية"_s;
}

TransactionType fromValue(const QString &text) {
    for (TransactionType type : all()) {
        if (value(type) == text) {
            return type;
        }
    }
    return TransactionType::adjustment;
}

bool isRevenue(TransactionType type) { return type == TransactionType::usage || type == TransactionType::refund; }

} // namespace transaction_type

FinTransaction FinTransaction::fromRow(const QVariantMap &row) {
    FinTransaction t;
    t.id = text(row, u"id"_s, transactionsTable);
    t.type = transaction_type::fromValue(text(row, u"type"_s, transactionsTable));
    t.resellerId = optionalText(row, u"reseller_id"_s);
    t.batchId = optionalText(row, u"batch_id"_s);
    t.profile = textOrEmpty(row, u"profile"_s);
    t.cardCount = qint64(numberOrZero(row, u"card_count"_s, transactionsTable));
    t.amount = number(row, u"amount"_s, transactionsTable);
    t.cost = numberOrZero(row, u"cost"_s, transactionsTable);
    t.note = textOrEmpty(row, u"note"_s);
    t.createdAt = time(row, u"created_at"_s, transactionsTable);
    if (!isNull(row, u"deducted"_s)) {
        t.deducted = isOne(row.value(u"deducted"_s));
    }
    t.routerId = optionalText(row, u"router_id"_s);
    return t;
}

ColumnValues FinTransaction::toRow() const {
    return ColumnValues{
        {u"id"_s, id},
        {u"type"_s, transaction_type::value(type)},
        {u"reseller_id"_s, nullable(resellerId)},
        {u"batch_id"_s, nullable(batchId)},
        {u"profile"_s, profile},
        {u"card_count"_s, cardCount},
        {u"amount"_s, roundMoney(amount)},
        {u"cost"_s, roundMoney(cost)},
        {u"note"_s, note},
        {u"deducted"_s, deducted ? QVariant(qint64(*deducted ? 1 : 0)) : QVariant(QMetaType::fromType<qint64>())},
        {u"router_id"_s, nullable(routerId)},
        {u"created_at"_s, createdAt.toMSecsSinceEpoch()},
    };
}

Reseller Reseller::fromRow(const QVariantMap &row) {
    Reseller r;
    r.id = text(row, u"id"_s, resellersTable);
    r.name = text(row, u"name"_s, resellersTable);
    r.phone = textOrEmpty(row, u"phone"_s);
    r.balance = numberOrZero(row, u"balance"_s, resellersTable);
    r.commissionPct = numberOrZero(row, u"commission_pct"_s, resellersTable);
    r.active = isNull(row, u"active"_s) || isOne(row.value(u"active"_s));
    r.createdAt = time(row, u"created_at"_s, resellersTable);
    return r;
}

ColumnValues Reseller::toRow() const {
    return ColumnValues{
        {u"id"_s, id},
        {u"name"_s, name},
        {u"phone"_s, phone},
        {u"balance"_s, roundMoney(balance)},
        {u"commission_pct"_s, commissionPct},
        {u"active"_s, qint64(active ? 1 : 0)},
        {u"created_at"_s, createdAt.toMSecsSinceEpoch()},
    };
}

} // namespace tavix::financials
