#include "core/ids/id_generator.h"

#include "core/db/app_database.h"
#include "core/ids/secure_random.h"
#include "core/ids/sequences.h"
#include "core/utils/formatters.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::ids {

namespace {
struct CharsetInfo {
    CodeCharset charset;
    const char16_t *name;
    const char16_t *alphabet;
    const char16_t *label;
};

constexpr CharsetInfo charsets[] = {
    {CodeCharset::digits, u"digits", u"0123456789", u"أرقام فقط"},
    {CodeCharset::lowercase, u"lowercase", u"abcdefghjkmnpqrstuvwxyz", u"حروف صغيرة"},
    {CodeCharset::uppercase, u"uppercase", u"ABCDEFGHJKMNPQRSTUVWXYZ", u"حروف كبيرة"},
    {CodeCharset::alphanumeric, u"alphanumeric", u"ABCDEFGHJKMNPQRSTUVWXYZ23456789", u"حروف وأرقام"},
};

const CharsetInfo &info(CodeCharset charset) {
    return charsets[int(charset)];
}

QString padded(qint64 number, int width) {
    return u"%1"_s.arg(number, width, 10, QLatin1Char('0'));
}

QCoro::Task<QString> nextBatchIdOn(db::Executor txn, QString day) {
    qint64 number = co_await Sequences::current(txn, Sequences::batchDay(day));
    // A batch of that day may be newer than the counter (restored from a backup). Longer ids
    // first, so a four-digit number wins over a three-digit one.
    const QVariant latest = co_await txn.queryValue(
        u"SELECT id FROM batches WHERE id LIKE ? ORDER BY length(id) DESC, id DESC LIMIT 1"_s,
        u"B"_s + day + u"-%"_s);
    const QRegularExpressionMatch match = Sequences::batchIdRe().match(latest.toString());
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 existing = match.captured(2).toLongLong(&ok);
        if (ok) {
            number = std::max(number, existing);
        }
    }
    co_return u"B"_s + day + u"-"_s + padded(number + 1, 3);
}

QCoro::Task<qint64> nextCardSerialOn(db::Executor txn) {
    const qint64 saved =
        (co_await txn.queryValue(u"SELECT COALESCE(MAX(serial), 0) FROM cards"_s)).toLongLong();
    const qint64 counted = co_await Sequences::current(txn, Sequences::cardSerial);
    co_return std::max(saved, counted) + 1;
}

QCoro::Task<Reservation> reserveOn(db::Executor txn, QString day, int count) {
    Reservation reservation;
    reservation.batchId = co_await nextBatchIdOn(txn, day);
    reservation.firstSerial = co_await nextCardSerialOn(txn);
    std::vector<qint64> serials;
    if (count > 0) {
        serials.push_back(reservation.firstSerial + count - 1);
    }
    co_await Sequences::recordBatch(txn, reservation.batchId, serials);
    co_return reservation;
}
} // namespace

QString codeCharsetName(CodeCharset charset) {
    return QString::fromUtf16(info(charset).name);
}
QString codeCharsetAlphabet(CodeCharset charset) {
    return QString::fromUtf16(info(charset).alphabet);
}
QString codeCharsetLabel(CodeCharset charset) {
    return QString::fromUtf16(info(charset).label);
}

std::optional<CodeCharset> codeCharsetFromName(QStringView name) {
    for (const CharsetInfo &c : charsets) {
        if (name == QStringView(c.name)) {
            return c.charset;
        }
    }
    return std::nullopt;
}

IdGenerator::IdGenerator(std::shared_ptr<AppClock> clock)
    : m_clock(std::move(clock)) {}

QString IdGenerator::randomCode(int length, CodeCharset charset) const {
    const QString alphabet = codeCharsetAlphabet(charset);
    QString code;
    code.reserve(std::max(length, 0));
    for (int i = 0; i < length; ++i) {
        code.append(alphabet.at(secureIndex(int(alphabet.size()))));
    }
    return code;
}

QString IdGenerator::shortId(QStringView prefix) const {
    return prefix.toString() + u"-"_s + QString::number(m_clock->nowMs(), 36).toUpper() + u"-"_s +
           randomCode(4, CodeCharset::alphanumeric);
}

QString IdGenerator::cardId(QStringView prefix, qint64 serial) {
    return prefix.toString().toUpper() + u"-"_s + padded(serial, 6);
}

QCoro::Task<QString> IdGenerator::nextBatchId(db::Executor txn) const {
    return nextBatchIdOn(std::move(txn), fmtCompactDate(m_clock->now()));
}

QCoro::Task<qint64> IdGenerator::nextCardSerial(db::Executor txn) const {
    return nextCardSerialOn(std::move(txn));
}

QCoro::Task<Reservation> IdGenerator::reserve(db::Executor txn, int count) const {
    return reserveOn(std::move(txn), fmtCompactDate(m_clock->now()), count);
}

std::shared_ptr<IdGenerator> buildIdGenerator(state::Ref &ref) {
    // Rebuilt with the database handle, like every service that works on it.
    ref.watch(db::dbProvider);
    return std::make_shared<IdGenerator>(ref.watch(appClockProvider));
}

} // namespace tavix::ids
