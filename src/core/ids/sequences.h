#pragma once

#include "core/db/database.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QString>
#include <vector>

namespace tavix::ids {

// Named counters that only ever move up: "card_serial" (the highest card serial reserved or
// saved) and one "batch:<yyyymmdd>" per day (the highest batch number of that day). Keeps no
// state: every operation runs on the executor it is given, normally the caller's transaction.
class Sequences {
public:
    static inline const QString cardSerial = QStringLiteral("card_serial");

    // "batch:" followed by the compact day.
    static QString batchDay(QStringView day);
    // The batch id pattern: group 1 the compact date, group 2 the number.
    static const QRegularExpression &batchIdRe();

    // A counter's value; 0 when it does not exist.
    static QCoro::Task<qint64> current(db::Executor txn, QString name);
    // Raises a counter to `value`; a lower value leaves it as it is.
    static QCoro::Task<> bumpTo(db::Executor db, QString name, qint64 value);
    // Records a saved or reserved batch: its day's number and the highest of its serials.
    static QCoro::Task<> recordBatch(db::Executor txn, QString batchId, std::vector<qint64> serials);
    // Raises the counters to what the cards and batches already hold.
    static QCoro::Task<> seedFromData(db::Executor db);
};

} // namespace tavix::ids
