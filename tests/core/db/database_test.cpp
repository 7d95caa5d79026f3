/*
 * Exercises the asynchronous Database wrapper against real files in the scratch folder, and drives
 * each returned task to completion with test::waitFor. The helpers open a database with a small
 * schema and read back item labels. The schema has an items table and a parents/children pair
 * linked by a cascading foreign key. The tests cover value round trips, rejected statements,
 * foreign key enforcement, transaction commit and rollback, and isolation of an open transaction
 * from outside statements. They also cover one shared handle per path and batched execution. pause
 * hands control back to the event loop, so other queued work gets a chance to run while a
 * transaction is held open.
 */
#include "core/db/database.h"
#include "core/utils/tasks.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace tavix;
using namespace tavix::db;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Each test passes its own distinct name, so no two tests in this file touch the same database
// file.
QString pathFor(const char *name) {
    return test::scratchDir() + u"/"_s + QString::fromLatin1(name);
}

// Opens the database and applies the schema as one multi-statement script. IF NOT EXISTS lets a
// second call on the same path leave its tables and rows alone.
std::shared_ptr<Database> openAt(const QString &path) {
    std::shared_ptr<Database> db = test::waitFor(Database::open(path));
    // executeScript takes several statements at once, while execute rejects a string holding two
    // of them (see RefusesMalformedStatementsWithoutRunningThem).
    test::waitFor(
        db->executeScript(u"CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, label TEXT);"
                          "CREATE TABLE IF NOT EXISTS parents (id TEXT PRIMARY KEY);"
                          "CREATE TABLE IF NOT EXISTS children (id TEXT PRIMARY KEY, "
                          "  parent_id TEXT NOT NULL REFERENCES parents(id) ON DELETE CASCADE);"_s));
    return db;
}

// Returns labels in id order, so comparisons also check the order in which rows were inserted with
// auto-assigned ids.
QStringList labels(const std::shared_ptr<Database> &db) {
    QStringList out;
    for (const Row &row : test::waitFor(db->query(u"SELECT label FROM items ORDER BY id"_s))) {
        out.append(row.text(u"label"));
    }
    return out;
}

// Suspends the calling coroutine on a single-shot QTimer, and the event loop keeps running
// meanwhile. The timer lives in the coroutine frame, so it outlives the suspension.
QCoro::Task<> pause(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

} // namespace

// The expected outputs show the conversions: int and bool come back as qint64 (true gives 1), and
// the empty string stays non-null instead of becoming NULL. The value one above 2^53 cannot be
// held exactly by a double, so reading it back unchanged shows integers are never routed through
// floating point.
TEST(Database, BindsAndReadsBackEveryKindOfValue) {
    auto db = test::waitFor(Database::open(pathFor("values.db")));
    test::waitFor(db->execute(u"CREATE TABLE v (x)"_s));
    struct Case {
        QVariant in;
        QVariant out;
    } cases[] = {
        {QVariant(), QVariant()},
        {QVariant(qint64(9'007'199'254'740'993LL)), QVariant(qint64(9'007'199'254'740'993LL))},
        {QVariant(42), QVariant(qint64(42))},
        {QVariant(true), QVariant(qint64(1))},
        {QVariant(2.5), QVariant(2.5)},
        {QVariant(u"كارت — ١٢"_s), QVariant(u"كارت — ١٢"_s)},
        {QVariant(u""_s), QVariant(u""_s)},
        {QVariant(QByteArray("\x00\x01\xff", 3)), QVariant(QByteArray("\x00\x01\xff", 3))},
    };
    for (const Case &c : cases) {
        // Clearing the table first leaves exactly one row, so queryValue reads this case's value
        // and no earlier one.
        test::waitFor(db->execute(u"DELETE FROM v"_s));
        test::waitFor(db->execute(u"INSERT INTO v(x) VALUES(?)"_s, SqlArgs{c.in}));
        const QVariant back = test::waitFor(db->queryValue(u"SELECT x FROM v"_s));
        // Null-ness, type and value are checked separately, so an integer returned as a double
        // fails with its own message. The input type name labels the failing case.
        EXPECT_EQ(back.isNull(), c.out.isNull()) << c.in.typeName();
        EXPECT_EQ(back.typeId(), c.out.typeId()) << c.in.typeName();
        EXPECT_EQ(back, c.out) << c.in.typeName();
    }
    // std::optional binds NULL when empty.
    test::waitFor(db->execute(u"DELETE FROM v"_s));
    // Here the arguments are passed variadically. An empty optional binds NULL and an engaged one
    // binds its value.
    test::waitFor(
        db->execute(u"INSERT INTO v(x) VALUES(?), (?)"_s, std::optional<qint64>(), std::optional<qint64>(7)));
    const Rows rows = test::waitFor(db->query(u"SELECT x FROM v ORDER BY rowid"_s));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].at(0).isNull());
    EXPECT_EQ(rows[1].at(0), QVariant(qint64(7)));
}

// A placeholder count that does not match the arguments (none given for one ?, or two given)
// raises ArgumentError. So does a string with two statements. A syntax error instead comes back
// from the engine as DatabaseException.
TEST(Database, RefusesMalformedStatementsWithoutRunningThem) {
    auto db = openAt(pathFor("malformed.db"));
    EXPECT_THROW(test::waitFor(db->execute(u"INSERT INTO items(label) VALUES(?)"_s)), ArgumentError);
    EXPECT_THROW(test::waitFor(db->execute(u"INSERT INTO items(label) VALUES(?)"_s, u"a"_s, u"b"_s)),
                 ArgumentError);
    EXPECT_THROW(test::waitFor(db->execute(u"INSERT INTO items(label) VALUES('a'); DELETE FROM items"_s)),
                 ArgumentError);
    EXPECT_THROW(test::waitFor(db->execute(u"SELEC nothing"_s)), DatabaseException);
    // The table is still empty, so none of the rejected calls inserted anything, not even the
    // first half of the two-statement string.
    EXPECT_TRUE(labels(db).isEmpty());
    // A value that looks like SQL stays a value.
    test::waitFor(db->execute(u"INSERT INTO items(label) VALUES(?)"_s, u"x'); DROP TABLE items; --"_s));
    EXPECT_EQ(labels(db), QStringList{u"x'); DROP TABLE items; --"_s});
}

TEST(Database, ForeignKeysAreEnforcedAndCascade) {
    auto db = openAt(pathFor("fk.db"));
    try {
        test::waitFor(db->execute(u"INSERT INTO children(id, parent_id) VALUES('c', 'missing')"_s));
        FAIL() << "a child without its parent was accepted";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.extendedCode(), 787); // SQLITE_CONSTRAINT_FOREIGNKEY
        EXPECT_TRUE(e.message().startsWith(u"تعذّر تنفيذ أمر في قاعدة البيانات"_s));
    }
    test::waitFor(db->execute(u"INSERT INTO parents(id) VALUES('p')"_s));
    test::waitFor(db->execute(u"INSERT INTO children(id, parent_id) VALUES('c', 'p')"_s));
    // The child disappears only through ON DELETE CASCADE, which also shows foreign keys are
    // switched on for this connection.
    test::waitFor(db->execute(u"DELETE FROM parents"_s));
    EXPECT_EQ(test::waitFor(db->queryValue(u"SELECT count(*) FROM children"_s)).toInt(), 0);
}

TEST(Database, TransactionCommitsOrRollsBackAsAWhole) {
    auto db = openAt(pathFor("txn.db"));
    // The value passed to co_return in the body becomes the result of transaction once it commits.
    const int result = test::waitFor(db->transaction([](Transaction txn) -> QCoro::Task<int> {
        co_await txn.execute(u"INSERT INTO items(label) VALUES(?)"_s, u"kept"_s);
        co_return 7;
    }));
    EXPECT_EQ(result, 7);

    // A copy of the handle is kept outside the body, so its state can be checked after the
    // transaction has ended.
    std::optional<Transaction> escaped;
    EXPECT_THROW(test::waitFor(db->transaction([&](Transaction txn) -> QCoro::Task<> {
                     escaped = txn;
                     co_await txn.execute(u"INSERT INTO items(label) VALUES(?)"_s, u"lost"_s);
                     throw StateError(u"فشل"_s);
                 })),
                 StateError);
    EXPECT_EQ(labels(db), QStringList{u"kept"_s});

    // A failing statement inside the body rolls the whole transaction back.
    EXPECT_THROW(test::waitFor(db->transaction([](Transaction txn) -> QCoro::Task<> {
                     co_await txn.execute(u"INSERT INTO items(label) VALUES(?)"_s, u"lost too"_s);
                     // The empty table gave "kept" id 1, so inserting id 1 again breaks the
                     // primary key, and the earlier "lost too" insert is rolled back with it.
                     co_await txn.execute(u"INSERT INTO items(id, label) VALUES(1, 'duplicate id')"_s);
                 })),
                 DatabaseException);
    EXPECT_EQ(labels(db), QStringList{u"kept"_s});

    // The handle of an ended transaction cannot be used any more.
    ASSERT_TRUE(escaped);
    // Copies of a Transaction share its state. The copy taken inside the body reports inactive and
    // refuses further statements with StateError.
    EXPECT_FALSE(escaped->isActive());
    EXPECT_THROW(test::waitFor(escaped->execute(u"DELETE FROM items"_s)), StateError);
    EXPECT_EQ(labels(db), QStringList{u"kept"_s});
}

// order records when each step happened, and outsideDone shows whether the outside insert has
// finished at the moment it is checked.
TEST(Database, NoStatementSlipsIntoAnOpenTransaction) {
    auto db = openAt(pathFor("isolation.db"));
    std::vector<QString> order;
    bool outsideDone = false;
    auto outside = [&]() -> QCoro::Task<> {
        co_await db->execute(u"INSERT INTO items(label) VALUES('outside')"_s);
        order.push_back(u"outside insert"_s);
        outsideDone = true;
    };
    auto transaction = db->transaction([&](Transaction txn) -> QCoro::Task<> {
        order.push_back(u"txn insert"_s);
        co_await txn.execute(u"INSERT INTO items(label) VALUES('inside')"_s);
        // While the transaction waits, a statement of someone else is handed in.
        spawn(outside(), u"test"_s);
        // For 30 ms the event loop is free, and the outside statement would run during that time
        // if it were not held back.
        co_await pause(30ms);
        EXPECT_FALSE(outsideDone);
        order.push_back(u"txn rollback"_s);
        throw StateError(u"تراجع"_s);
    });
    EXPECT_THROW(test::waitFor(std::move(transaction)), StateError);
    // waitUntil gives the spawned coroutine time to finish after the rollback. The ASSERT stops
    // the test if it never does.
    ASSERT_TRUE(test::waitUntil([&] { return outsideDone; }));
    EXPECT_EQ(order, (std::vector<QString>{u"txn insert"_s, u"txn rollback"_s, u"outside insert"_s}));
    // The outside statement ran after the rollback, on its own.
    EXPECT_EQ(labels(db), QStringList{u"outside"_s});
}

TEST(Database, OneHandlePerPathUntilClosed) {
    const QString path = pathFor("shared.db");
    auto first = openAt(path);
    auto second = test::waitFor(Database::open(path));
    // While a path is open, open hands back the same Database object instead of a second
    // connection.
    EXPECT_EQ(first.get(), second.get());

    test::waitFor(first->execute(u"INSERT INTO items(label) VALUES('a')"_s));
    // Closing through one holder closes the shared object for every holder, so second then reports
    // closed and its queries raise StateError.
    test::waitFor(first->close());
    EXPECT_FALSE(second->isOpen());
    EXPECT_THROW(test::waitFor(second->query(u"SELECT * FROM items"_s)), StateError);
    test::waitFor(first->close()); // a second close does nothing

    auto reopened = test::waitFor(Database::open(path));
    // first still owns the closed object, so the new one cannot share its address, and the
    // inequality really shows a fresh handle.
    EXPECT_NE(reopened.get(), first.get());
    EXPECT_EQ(labels(reopened), QStringList{u"a"_s});
}

TEST(Database, ExecuteManyRunsOneStatementForEachSetOfValues) {
    auto db = openAt(pathFor("many.db"));
    // executeMany runs the statement once per SqlArgs and returns the total of changed rows: three
    // single-row inserts give 3.
    const qint64 changed = test::waitFor(db->transaction([](Transaction txn) -> QCoro::Task<qint64> {
        std::vector<SqlArgs> rows{sqlArgs(u"a"_s), sqlArgs(u"b"_s), sqlArgs(u"c"_s)};
        co_return co_await txn.executeMany(u"INSERT INTO items(label) VALUES(?)"_s, rows);
    }));
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(labels(db), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
}
