#include "core/ids/sequences.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace tavix::ids {

namespace {
struct BatchNumber {
    QString day;
    qint64 number = 0;
};

std::optional<BatchNumber> parseBatchId(const QString &batchId) {
    const QRegularExpressionMatch match = Sequences::batchIdRe().match(batchId);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = match.captured(2).toLongLong(&ok);
    if (!ok) {
        return std::nullopt; // more digits than any counter can hold
    }
    return BatchNumber{match.captured(1), number};
}
} // namespace

QString Sequences::batchDay(QStringView day) {
    return u"batch:"_s + day.toString();
}

const QRegularExpression &Sequences::batchIdRe() {
    static const QRegularExpression pattern(u"^B([0-9]{8})-([0-9]{3,})$"_s);
    return pattern;
}

QCoro::Task<qint64> Sequences::current(db::Executor txn, QString name) {
    const QVariant value = co_await txn.queryValue(u"SELECT value FROM sequences WHERE name = ?"_s, name);
    if (value.isNull()) {
        co_return 0;
    }
    if (value.typeId() == QMetaType::LongLong) {
        co_return value.toLongLong();
    }
    co_return qint64(std::trunc(value.toDouble()));
}

QCoro::Task<> Sequences::bumpTo(db::Executor db, QString name, qint64 value) {
    co_await db.execute(u"INSERT OR IGNORE INTO sequences(name, value) VALUES(?, 0)"_s, name);
    co_await db.execute(u"UPDATE sequences SET value = MAX(value, ?) WHERE name = ?"_s, value, name);
}

QCoro::Task<> Sequences::recordBatch(db::Executor txn, QString batchId, std::vector<qint64> serials) {
    if (std::optional<BatchNumber> batch = parseBatchId(batchId)) {
        co_await bumpTo(txn, batchDay(batch->day), batch->number);
    }
    qint64 highest = 0;
    for (qint64 serial : serials) {
        highest = std::max(highest, serial);
    }
    if (highest > 0) {
        co_await bumpTo(txn, cardSerial, highest);
    }
}

QCoro::Task<> Sequences::seedFromData(db::Executor db) {
    const qint64 highestSerial =
        (co_await db.queryValue(u"SELECT COALESCE(MAX(serial), 0) FROM cards"_s)).toLongLong();
    if (highestSerial > 0) {
        co_await bumpTo(db, cardSerial, highestSerial);
    }
    std::map<QString, qint64> highestPerDay;
    const db::Rows batches = co_await db.query(u"SELECT id FROM batches"_s);
    for (const db::Row &row : batches) {
        if (std::optional<BatchNumber> batch = parseBatchId(row.text(u"id"))) {
            qint64 &highest = highestPerDay[batch->day];
            highest = std::max(highest, batch->number);
        }
    }
    for (const auto &[day, number] : highestPerDay) {
        co_await bumpTo(db, batchDay(day), number);
    }
}

} // namespace tavix::ids
