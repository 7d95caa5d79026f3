/*
 * Tests the id scheme built on two parts. Sequences keeps named counters in the sequences table
 * that only ever rise. IdGenerator, driven by a settable TestClock, uses those counters inside a
 * transaction to reserve a batch id and a run of card serials. A batch id is B, the clock's day
 * and a per-day number. The fixture pins the clock to one minute before midnight, and its helpers
 * insert batches and cards directly, read a counter, and run a reservation in its own transaction.
 * The plain tests cover card id formatting, short ids made from the clock in base 36 plus a random
 * suffix, random codes for each charset, and provider wiring.
 */
#include "core/ids/id_generator.h"
#include "core/ids/sequences.h"
#include "support/database_fixture.h"
#include "support/test_clock.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::ids;
using namespace Qt::StringLiterals;

namespace {

class IdsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // One minute before midnight, so moving the clock two minutes ahead crosses into the next
        // day.
        clock->set(QDateTime(QDate(2025, 3, 14), QTime(23, 59), Qt::LocalTime));
    }

    // Only the id matters to these tests; the other columns get placeholder values.
    void addBatch(const QString &id) {
        run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json) "
            "VALUES(?, 1, 0, 'p', 't', '{}')"_s,
            db::sqlArgs(id));
    }
    // A card row names its batch, so the shared batch is inserted the first time a card needs it.
    // The username differs per serial.
    void addCard(qint64 serial) {
        if (!test::waitFor(db()->queryFirst(u"SELECT id FROM batches WHERE id = 'B19990101-001'"_s))) {
            addBatch(u"B19990101-001"_s);
        }
        run(u"INSERT INTO cards(id, serial, batch_id, username, password, profile, created_at, updated_at) "
            "VALUES(?, ?, 'B19990101-001', ?, '', 'p', 1, 1)"_s,
            db::sqlArgs(IdGenerator::cardId(u"mo", serial), serial, u"user"_s + QString::number(serial)));
    }
    // A counter that was never written reads 0.
    qint64 counter(const QString &name) { return test::waitFor(Sequences::current(db(), name)); }
    // reserve has to run inside a transaction. Its counter changes are kept once the transaction
    // ends without an error.
    Reservation reserve(int count) {
        return test::waitFor(db()->transaction(
            [this, count](db::Transaction txn) { return generator.reserve(std::move(txn), count); }));
    }

    // The generator shares this clock, so clock->set changes the time it sees.
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>();
    IdGenerator generator{clock};
};

} // namespace

TEST_F(IdsTest, CountersOnlyMoveUp) {
    EXPECT_EQ(counter(u"x"_s), 0);
    struct Step {
        qint64 bumpTo;
        qint64 after;
    } steps[] = {{5, 5}, {3, 5}, {5, 5}, {9, 9}, {0, 9}};
    for (const Step &step : steps) {
        test::waitFor(Sequences::bumpTo(db(), u"x"_s, step.bumpTo));
        EXPECT_EQ(counter(u"x"_s), step.after) << step.bumpTo;
    }
    // A missing counter is created at 0, then raised: here not above 0.
    test::waitFor(Sequences::bumpTo(db(), u"y"_s, -4));
    EXPECT_EQ(test::waitFor(db()->queryValue(u"SELECT value FROM sequences WHERE name = 'y'"_s)),
              QVariant(qint64(0)));
    // A stored fraction reads truncated.
    run(u"INSERT INTO sequences(name, value) VALUES('z', 7.9)"_s);
    EXPECT_EQ(counter(u"z"_s), 7);
}

// recordBatch raises the day counter only when the id is upper-case B, eight date digits, a dash
// and three or more digits. It raises the serial counter to the largest serial given. In the first
// case, number 7 and serials up to 12 give 7 and 12, and later smaller values move nothing.
TEST_F(IdsTest, RecordingABatchRaisesItsDayAndSerialCounters) {
    struct Case {
        QString batchId;
        std::vector<qint64> serials;
        qint64 day, serial;
    } cases[] = {
        {u"B20250314-007"_s, {5, 12, 3}, 7, 12}, {u"B20250314-003"_s, {8}, 7, 12}, // nothing moves back
        {u"B20250314-1000"_s, {}, 1000, 12},                                       // four digits count
        {u"X20250314-2000"_s, {40}, 1000, 40}, // not a batch id: only the serials count
        {u"B2025031-2000"_s, {}, 1000, 40},    // seven-digit date
        {u"b20250314-3000"_s, {}, 1000, 40},   // lower-case b
        {u"B20250314-12"_s, {0}, 1000, 40},    // two digits
    };
    for (const Case &c : cases) {
        test::waitFor(Sequences::recordBatch(db(), c.batchId, c.serials));
        // batchDay builds the counter name for a day, and the last line checks its exact form.
        EXPECT_EQ(counter(Sequences::batchDay(u"20250314")), c.day) << c.batchId.toStdString();
        EXPECT_EQ(counter(Sequences::cardSerial), c.serial) << c.batchId.toStdString();
    }
    EXPECT_EQ(Sequences::batchDay(u"20250314"), u"batch:20250314"_s);
}

// Three cards take number 001 and serials 1 to 3. Deleting the batch leaves the day counter, so
// the next reservation takes 002 with serials 4 and 5. The serial counter then holds the last
// serial used, 5.
TEST_F(IdsTest, BatchIdsCountPerDayAndAreNeverReused) {
    const Reservation first = reserve(3);
    EXPECT_EQ(first.batchId, u"B20250314-001"_s);
    EXPECT_EQ(first.firstSerial, 1);
    addBatch(first.batchId);
    run(u"DELETE FROM batches"_s);
    const Reservation second = reserve(2);
    EXPECT_EQ(second.batchId, u"B20250314-002"_s); // the deleted batch keeps its number
    EXPECT_EQ(second.firstSerial, 4);
    EXPECT_EQ(counter(Sequences::cardSerial), 5);

    // The day counter's name includes the day, so a new day starts again at 001.
    clock->set(QDateTime(QDate(2025, 3, 15), QTime(0, 1), Qt::LocalTime));
    EXPECT_EQ(reserve(1).batchId, u"B20250315-001"_s);
}

// The counter says 4, but batch 009 exists, so the higher of the two wins and gives 010. With 999
// and 1000 present, the numbers compare as integers, giving 1001.
TEST_F(IdsTest, ExistingBatchesNewerThanTheCounterAreSkipped) {
    test::waitFor(Sequences::bumpTo(db(), Sequences::batchDay(u"20250314"), 4));
    addBatch(u"B20250314-009"_s);
    EXPECT_EQ(reserve(1).batchId, u"B20250314-010"_s);
    addBatch(u"B20250314-999"_s);
    addBatch(u"B20250314-1000"_s);
    EXPECT_EQ(reserve(1).batchId, u"B20250314-1001"_s);
}

// Cards 7 and 120 with counter 0 give 121, the highest plus one. Raising the counter to 150 then
// gives 151. Neither call moves the counter.
TEST_F(IdsTest, SerialsFollowTheHigherOfCardsAndCounter) {
    for (qint64 serial : {7, 120}) {
        addCard(serial);
    }
    EXPECT_EQ(test::waitFor(generator.nextCardSerial(db())), 121);
    test::waitFor(Sequences::bumpTo(db(), Sequences::cardSerial, 150));
    EXPECT_EQ(test::waitFor(generator.nextCardSerial(db())), 151);

    // Reserving no cards still takes a batch id but leaves the serial counter.
    const Reservation empty = reserve(0);
    EXPECT_EQ(empty.batchId, u"B20250314-001"_s);
    EXPECT_EQ(empty.firstSerial, 151);
    EXPECT_EQ(counter(Sequences::cardSerial), 150);
}

TEST_F(IdsTest, ARolledBackReservationLeavesTheCountersUntouched) {
    EXPECT_THROW(test::waitFor(db()->transaction([this](db::Transaction txn) -> QCoro::Task<> {
                     co_await generator.reserve(txn, 10);
                     throw StateError(u"فشل الحفظ"_s);
                 })),
                 StateError);
    // An empty sequences table shows that the rolled-back reservation wrote no counter at all, so
    // the next reservation starts again at 001.
    EXPECT_EQ(test::waitFor(db()->queryValue(u"SELECT count(*) FROM sequences"_s)).toInt(), 0);
    EXPECT_EQ(reserve(1).batchId, u"B20250314-001"_s);
}

TEST(IdGenerator, CardIdsAndShortIds) {
    struct Case {
        const char16_t *prefix;
        qint64 serial;
        QString id;
    } cases[] = {{u"mo", 7, u"MO-000007"_s}, {u"MO", 1234567, u"MO-1234567"_s}, {u"Ab", 0, u"AB-000000"_s}};
    for (const Case &c : cases) {
        EXPECT_EQ(IdGenerator::cardId(c.prefix, c.serial), c.id);
    }
    auto clock =
        std::make_shared<test::TestClock>(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC));
    const QString id = IdGenerator(clock).shortId(u"TX");
    const QRegularExpressionMatch match =
        QRegularExpression(u"^TX-([0-9A-Z]+)-([A-HJKMNP-Z2-9]{4})$"_s).match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    EXPECT_EQ(match.captured(1), QString::number(1'700'000'000'000LL, 36).toUpper());
}

TEST(IdGenerator, RandomCodesUseEveryCharacterOfTheirAlphabetAndNoOther) {
    IdGenerator generator(std::make_shared<test::TestClock>());
    // A zero or negative length yields an empty code.
    EXPECT_EQ(generator.randomCode(0, CodeCharset::digits), QString());
    EXPECT_EQ(generator.randomCode(-3, CodeCharset::digits), QString());
    EXPECT_EQ(generator.randomCode(6, CodeCharset::digits).size(), 6);
    struct Case {
        CodeCharset charset;
        const char *name;
        int size;
        QString label;
        QString never;
    } cases[] = {
        {CodeCharset::digits, "digits", 10, u"أرقام فقط"_s, u"a"_s},
        {CodeCharset::lowercase, "lowercase", 23, u"حروف صغيرة"_s, u"ilo"_s},
        {CodeCharset::uppercase, "uppercase", 23, u"حروف كبيرة"_s, u"ILO"_s},
        {CodeCharset::alphanumeric, "alphanumeric", 31, u"حروف وأرقام"_s, u"01ILO"_s},
    };
    for (const Case &c : cases) {
        const QString alphabet = codeCharsetAlphabet(c.charset);
        EXPECT_EQ(alphabet.size(), c.size) << c.name;
        EXPECT_EQ(codeCharsetName(c.charset), QString::fromLatin1(c.name));
        EXPECT_EQ(codeCharsetFromName(QString::fromLatin1(c.name)), c.charset);
        EXPECT_EQ(codeCharsetLabel(c.charset), c.label);
        // 3000 draws: every character shows up (a skewed or truncated draw would miss some).
        const QString code = generator.randomCode(3000, c.charset);
        QSet<QChar> seen(code.begin(), code.end());
        EXPECT_EQ(seen, QSet<QChar>(alphabet.begin(), alphabet.end())) << c.name;
        for (QChar bad : c.never) {
            EXPECT_FALSE(seen.contains(bad)) << c.name;
        }
    }
    // Name lookup is case-sensitive, so a capitalised name finds no charset.
    EXPECT_EQ(codeCharsetFromName(u"Digits"), std::nullopt);
}

TEST(IdGenerator, ProviderTakesTheAppClock) {
    state::ProviderContainer container;
    // 36^3 ms reads "1000" in base 36, hence the expected RS-1000- prefix. The database is
    // overridden with an empty pointer, and shortId still works without one.
    auto clock = std::make_shared<test::TestClock>(QDateTime::fromMSecsSinceEpoch(36LL * 36 * 36, Qt::UTC));
    container.overrideWithValue(appClockProvider, std::shared_ptr<AppClock>(clock));
    container.overrideWithValue(db::dbProvider, std::shared_ptr<db::Database>());
    EXPECT_TRUE(container.read(idGeneratorProvider)->shortId(u"RS").startsWith(u"RS-1000-"_s));
}
