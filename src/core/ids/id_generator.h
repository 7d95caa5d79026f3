#pragma once

#include "core/db/database.h"
#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace tavix::ids {

// The alphabets of random codes, in their fixed order; stored by name.
enum class CodeCharset { digits, lowercase, uppercase, alphanumeric };

QString codeCharsetName(CodeCharset charset);
QString codeCharsetAlphabet(CodeCharset charset);
// The label of the generation screen.
QString codeCharsetLabel(CodeCharset charset);
std::optional<CodeCharset> codeCharsetFromName(QStringView name);

// A batch id and the first serial reserved for its cards.
struct Reservation {
    QString batchId;
    qint64 firstSerial = 0;
};

// Makes every identifier the application invents. Batch ids and card serials are reserved
// against the counters inside the caller's transaction, the one that saves the batch.
class IdGenerator {
public:
    explicit IdGenerator(std::shared_ptr<AppClock> clock);

    // `length` characters drawn uniformly from the alphabet; empty for a length of 0 or less.
    QString randomCode(int length, CodeCharset charset) const;
    // prefix-<now in ms, base 36>-<4 alphanumeric characters>, e.g. TX-LQ3K9Z1B-7HQA.
    QString shortId(QStringView prefix) const;
    // PREFIX-000042: the prefix upper-cased and the serial with at least 6 digits.
    static QString cardId(QStringView prefix, qint64 serial);

    QCoro::Task<QString> nextBatchId(db::Executor txn) const;
    QCoro::Task<qint64> nextCardSerial(db::Executor txn) const;
    // Reserves a batch id and `count` serials from the first one returned.
    QCoro::Task<Reservation> reserve(db::Executor txn, int count) const;

private:
    std::shared_ptr<AppClock> m_clock;
};

std::shared_ptr<IdGenerator> buildIdGenerator(state::Ref &ref);

inline const state::Provider<std::shared_ptr<IdGenerator>> idGeneratorProvider{QStringLiteral("idGenerator"),
                                                                               buildIdGenerator};

} // namespace tavix::ids
