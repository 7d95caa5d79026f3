/*
 * Converts one card between three forms: the column map read from `cards`, the RowValues written
 * back to it, and the flat text map the card sheet draws. fromRow reads each column through
 * record_values, so a missing or null required column throws AppException while optional columns
 * become nullopt, empty text or 0. toRow writes the same columns fromRow reads, with times as
 * epoch milliseconds and absent optionals as typed nulls. toPrintMap turns every field into
 * display text, with printedPrice shaping the price.
 */
#include "domain/cards/hotspot_card.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::cards {

namespace rv = record_values;

namespace {
// The table name only appears in the error messages thrown by the required readers.
const QString table = u"cards"_s;
}

HotspotCard HotspotCard::fromRow(const QVariantMap &row) {
    HotspotCard c;
    c.id = rv::requiredText(row, u"id"_s, table);
    // A real value such as 12.9 is truncated to 12; a non-numeric value throws instead of giving
    // 0.
    c.serial = rv::requiredInteger(row, u"serial"_s, table);
    c.batchId = rv::requiredText(row, u"batch_id"_s, table);
    c.username = rv::requiredText(row, u"username"_s, table);
    c.password = rv::requiredText(row, u"password"_s, table);
    c.profile = rv::requiredText(row, u"profile"_s, table);
    c.dataQuota = rv::textOrEmpty(row, u"data_quota"_s);
    c.timeLimit = rv::textOrEmpty(row, u"time_limit"_s);
    c.expiry = rv::textOrEmpty(row, u"expiry"_s);
    // A missing, null or non-numeric price becomes 0, which printedPrice later prints as an empty
    // string.
    c.price = rv::realOrZero(row, u"price"_s);
    c.status = card_status::fromValue(rv::textOrEmpty(row, u"status"_s));
    c.resellerId = rv::optionalText(row, u"reseller_id"_s);
    c.transactionId = rv::optionalText(row, u"transaction_id"_s);
    c.soldAt = rv::optionalTime(row, u"sold_at"_s);
    c.activatedAt = rv::optionalTime(row, u"activated_at"_s);
    c.soldPrice = rv::optionalReal(row, u"sold_price"_s);
    // True only for a value that reads as exactly 1, whether the number 1 or the text "1"; 0, 2,
    // null or non-numeric text all give false.
    c.routerRemovalPending = rv::isOne(row, u"router_removal_pending"_s);
    c.editedAt = rv::optionalTime(row, u"edited_at"_s);
    c.routerDeletedAt = rv::optionalTime(row, u"router_deleted_at"_s);
    // Both timestamps are required, so a row lacking either throws rather than yielding an invalid
    // QDateTime.
    c.createdAt = rv::requiredTime(row, u"created_at"_s, table);
    c.updatedAt = rv::requiredTime(row, u"updated_at"_s, table);
    return c;
}

// The flag is written as 1 or 0, the only form isOne reads back as true.
RowValues HotspotCard::toRow() const {
    return RowValues{
        {u"id"_s, id},
        {u"serial"_s, serial},
        {u"batch_id"_s, batchId},
        {u"username"_s, username},
        {u"password"_s, password},
        {u"profile"_s, profile},
        {u"data_quota"_s, dataQuota},
        {u"time_limit"_s, timeLimit},
        {u"expiry"_s, expiry},
        {u"price"_s, price},
        {u"status"_s, card_status::value(status)},
        {u"reseller_id"_s, rv::textOrNull(resellerId)},
        {u"transaction_id"_s, rv::textOrNull(transactionId)},
        {u"sold_at"_s, rv::msOrNull(soldAt)},
        {u"activated_at"_s, rv::msOrNull(activatedAt)},
        {u"sold_price"_s, rv::realOrNull(soldPrice)},
        {u"router_removal_pending"_s, routerRemovalPending ? 1 : 0},
        {u"edited_at"_s, rv::msOrNull(editedAt)},
        {u"router_deleted_at"_s, rv::msOrNull(routerDeletedAt)},
        {u"created_at"_s, rv::toMs(createdAt)},
        {u"updated_at"_s, rv::toMs(updatedAt)},
    };
}

// Worked cases: 0 gives "", 12.0 gives "12" and 12.5 gives "12.5". The 1e15 bound keeps the qint64
// cast in range. Values at or above it, or non-finite ones, fall through to the shortest
// round-trip text.
QString printedPrice(double price) {
    if (price == 0) {
        return {};
    }
    if (std::isfinite(price) && std::trunc(price) == price && std::fabs(price) < 1e15) {
        return QString::number(qint64(price));
    }
    return QString::number(price, 'g', QLocale::FloatingPointShortest);
}

// The keys "data" and "time" take dataQuota and timeLimit, and the time mode is given by its name.
// created_at is converted to local time before formatting.
QMap<QString, QString> HotspotCard::toPrintMap(CardTimeMode timeMode, const QString &timeWindow) const {
    return {
        {u"id"_s, id},
        {u"serial"_s, QString::number(serial)},
        {u"batch_id"_s, batchId},
        {u"username"_s, username},
        {u"password"_s, password},
        {u"profile"_s, profile},
        {u"data"_s, dataQuota},
        {u"time"_s, timeLimit},
        {u"time_mode"_s, card_time_mode::name(timeMode)},
        {u"time_window"_s, timeWindow},
        {u"expiry"_s, expiry},
        {u"price"_s, printedPrice(price)},
        // Local time, milliseconds, no zone designator (times carry no microseconds).
        {u"created_at"_s, createdAt.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)},
    };
}

} // namespace tavix::cards
