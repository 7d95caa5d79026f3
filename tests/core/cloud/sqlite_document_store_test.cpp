// What only the embedded store has: its file, its commit hook and its transactions.

#include "core/cloud/account.h"
#include "core/cloud/local_cloud_database.h"
#include "core/cloud/sqlite_document_store.h"
#include "failure_code.h"
#include "support/container_fixture.h"
#include "support/database_fixture.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

class LocalStore : public ::testing::Test {
protected:
    void SetUp() override {
        path = test::scratchDir() + u'/' +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               u".db"_s;
        database = test::waitFor(db::Database::open(path));
        store = std::make_shared<SqliteDocumentStore>(database);
    }
    void TearDown() override {
        store.reset();
        test::waitFor(database->close());
    }

    QString path;
    std::shared_ptr<db::Database> database;
    std::shared_ptr<SqliteDocumentStore> store;
};

} // namespace

TEST_F(LocalStore, KeepsTheTypedJsonInItsOwnTableAndSurvivesReopening) {
    test::waitFor(
        store->commit({DocumentWrite::replace(u"users/u1"_s, {{u"appBuild"_s, 41}, {u"ratio"_s, 0.5}})}));
    EXPECT_EQ(
        test::rowsOf(database, u"SELECT path, collection, collection_id, fields FROM store_documents"_s),
        (QStringList{
            uR"(users/u1|users|users|{"appBuild":{"integerValue":"41"},"ratio":{"doubleValue":0.5}})"_s}));

    store.reset();
    test::waitFor(database->close());
    database = test::waitFor(db::Database::open(path));
    store = std::make_shared<SqliteDocumentStore>(database);
    EXPECT_TRUE(test::waitFor(store->get(u"users/u1"_s)).fields.value(u"appBuild"_s) == DocumentValue(41));
}

TEST_F(LocalStore, ConcurrentCreatesOfOneDocumentLeaveOne) {
    QCoro::Task<> first = store->commit({DocumentWrite::create(u"users/u1"_s, {{u"by"_s, u"first"_s}})});
    QCoro::Task<> second = store->commit({DocumentWrite::create(u"users/u1"_s, {{u"by"_s, u"second"_s}})});
    const QString a = test::failureCode(std::move(first));
    const QString b = test::failureCode(std::move(second));
    QStringList outcomes{a, b};
    outcomes.sort();
    EXPECT_EQ(outcomes, (QStringList{u"(no failure)"_s, u"already-exists"_s}));
    EXPECT_EQ(test::waitFor(store->get(u"users/u1"_s)).fields.value(u"by"_s).string(),
              a == u"(no failure)"_s ? u"first"_s : u"second"_s);
}

TEST_F(LocalStore, CommitHookReadsTheStoreBeforeTheBatchAndChangesTheWrites) {
    test::waitFor(store->commit({DocumentWrite::replace(u"users/old"_s, {{u"guest"_s, true}})}));
    QStringList seen;
    store->setCommitHook([&seen](LocalDocumentReader reader,
                                 QList<DocumentWrite> writes) -> QCoro::Task<QList<DocumentWrite>> {
        auto listing = reader.query(DocumentQuery::collection(u"users"_s).whereEqual({u"guest"_s}, false));
        const QList<DocumentSnapshot> members = co_await std::move(listing);
        auto reading = reader.get(writes.first().path);
        const DocumentSnapshot before = co_await std::move(reading);
        seen << QString::number(members.size()) << (before.exists ? u"exists"_s : u"missing"_s);
        if (members.isEmpty()) {
            writes.first().fields.insert(u"role"_s, u"admin"_s);
        }
        co_return writes;
    });
    test::waitFor(store->commit({DocumentWrite::create(u"users/new"_s, {{u"guest"_s, false}})}));
    test::waitFor(store->commit({DocumentWrite::create(u"users/later"_s, {{u"guest"_s, false}})}));
    EXPECT_EQ(seen, (QStringList{u"0"_s, u"missing"_s, u"1"_s, u"missing"_s}));
    EXPECT_EQ(test::waitFor(store->get(u"users/new"_s)).fields.value(u"role"_s).string(), u"admin"_s);
    EXPECT_FALSE(test::waitFor(store->get(u"users/later"_s)).fields.contains(u"role"_s));

    // A failing hook fails the commit, and nothing of the batch is written.
    store->setCommitHook([](LocalDocumentReader, QList<DocumentWrite>) -> QCoro::Task<QList<DocumentWrite>> {
        throw AccountException(u"رفض"_s, u"permission-denied"_s);
        co_return {};
    });
    EXPECT_EQ(test::failureCode(store->commit({DocumentWrite::replace(u"users/x"_s, {})})),
              u"permission-denied"_s);
    store->setCommitHook({});
    EXPECT_FALSE(test::waitFor(store->get(u"users/x"_s)).exists);
}

TEST_F(LocalStore, RefusesMalformedPathsBeforeTouchingTheFile) {
    EXPECT_EQ(test::failureCode(store->commit({DocumentWrite::replace(u"users"_s, {})})),
              u"invalid-argument"_s);
    EXPECT_EQ(test::failureCode(store->commit({DocumentWrite::replace(u"users//x"_s, {})})),
              u"invalid-argument"_s);
    EXPECT_THROW(test::waitFor(store->get(u"users/a/messages"_s)), AccountException);
    EXPECT_THROW(test::waitFor(store->query(DocumentQuery::collection(u"users/a"_s))), AccountException);
}

namespace {

QStringList paths(const QList<DocumentSnapshot> &docs) {
    QStringList out;
    for (const DocumentSnapshot &doc : docs) {
        out << doc.path;
    }
    return out;
}

} // namespace

// A limited query in the order of a field reads the order kept in the file; it answers what a
// reading of the whole collection answers, through ties, values of every type, cursors, filters
// that leave most documents out, later writes and a reopened file.
TEST_F(LocalStore, AKeptOrderAnswersWhatTheWholeCollectionAnswers) {
    const QList<DocumentValue> values{
        DocumentValue(),
        DocumentValue(false),
        DocumentValue(3),
        DocumentValue(-7.5),
        DocumentValue(2.5),
        DocumentValue(-3),
        DocumentValue(qint64(1) << 60),
        DocumentValue(std::nan("")),
        DocumentValue(DocumentTimestamp{1'700'000'000, 5}),
        DocumentValue(u"2024-05-01T10:00:00.000Z"_s),
        DocumentValue(u"2024-05-01T10:00:00.000Z and a tail past the key's length"_s),
        DocumentValue(u"2024-05-01T10:00:00.000Z and a tail past the key's length, too"_s),
        DocumentValue::bytes(QByteArray("\x01\xff", 2)),
        DocumentValue(DocumentFields{{u"a"_s, 1}})};
    QList<DocumentWrite> writes;
    for (int i = 0; i < 120; ++i) {
        DocumentFields fields{{u"kind"_s, i % 5 == 0 ? u"rare"_s : u"common"_s}};
        if (i % 11 != 0) { // some documents lack the field and are never listed
            fields.insert(u"at"_s, values[i % values.size()]);
        }
        writes.append(DocumentWrite::replace(u"users/u%1"_s.arg(i, 3, 10, QLatin1Char('0')), fields));
        writes.append(
            DocumentWrite::replace(u"users/u%1/messages/m"_s.arg(i, 3, 10, QLatin1Char('0')), fields));
    }
    test::waitFor(store->commit(writes));

    const auto expectSame = [&](DocumentQuery query, const char *what) {
        DocumentQuery whole = query;
        whole.limit.reset();
        QStringList expected = paths(test::waitFor(store->query(whole)));
        expected = expected.mid(0, *query.limit);
        EXPECT_EQ(paths(test::waitFor(store->query(query))), expected) << what;
    };
    const auto checkAll = [&](const char *when) {
        for (const bool descending : {true, false}) {
            for (const int limit : {1, 7, 30, 500}) {
                SCOPED_TRACE(::testing::Message()
                             << when << (descending ? " descending" : " ascending") << " limit " << limit);
                expectSame(
                    DocumentQuery::collection(u"users"_s).orderByField({u"at"_s}, descending).limitTo(limit),
                    "collection");
                expectSame(DocumentQuery::collectionGroup(u"messages"_s)
                               .orderByField({u"at"_s}, descending)
                               .limitTo(limit),
                           "collection group");
                expectSame(DocumentQuery::collection(u"users"_s)
                               .whereEqual({u"kind"_s}, u"rare"_s)
                               .orderByField({u"at"_s}, descending)
                               .limitTo(limit),
                           "filtered");
                const QList<DocumentSnapshot> first = test::waitFor(store->query(
                    DocumentQuery::collection(u"users"_s).orderByField({u"at"_s}, descending).limitTo(20)));
                expectSame(DocumentQuery::collection(u"users"_s)
                               .orderByField({u"at"_s}, descending)
                               .after(first.last())
                               .limitTo(limit),
                           "after a cursor");
            }
        }
    };
    checkAll("first reading");
    EXPECT_EQ(test::rowsOf(database, u"SELECT scope, field FROM store_orders ORDER BY scope"_s),
              (QStringList{uR"(c:users|["at"])"_s, uR"(g:messages|["at"])"_s}));

    // Writes after the order is kept: a document moves, loses its field, goes, comes.
    DocumentWrite dropField = DocumentWrite::merge(u"users/u002"_s, {});
    dropField.mask = QList<FieldPath>{{u"at"_s}};
    test::waitFor(
        store->commit({DocumentWrite::merge(u"users/u001"_s, {{u"at"_s, u"9999"_s}}), dropField,
                       DocumentWrite::replace(u"users/u003"_s, {{u"kind"_s, u"rare"_s}}),
                       DocumentWrite::remove(u"users/u004"_s),
                       DocumentWrite::replace(u"users/new"_s, {{u"at"_s, 2.75}, {u"kind"_s, u"rare"_s}}),
                       DocumentWrite::remove(u"users/u005/messages/m"_s)}));
    checkAll("after writes");

    store.reset();
    test::waitFor(database->close());
    database = test::waitFor(db::Database::open(path));
    store = std::make_shared<SqliteDocumentStore>(database);
    test::waitFor(store->commit({DocumentWrite::merge(u"users/u006"_s, {{u"at"_s, true}})}));
    checkAll("reopened");
}

class LocalStoreProvider : public test::ContainerTest {};

TEST_F(LocalStoreProvider, DocumentsGoToTheLocalCloudFileNotTheApplicationDatabase) {
    const std::shared_ptr<SqliteDocumentStore> &local = container->read(localDocumentStoreProvider);
    test::waitFor(local->commit({DocumentWrite::replace(u"config/app"_s, {{u"minAppVersion"_s, 2}})}));

    const QString cloudPath = localCloudDatabasePath(db()->path());
    EXPECT_EQ(QFileInfo(cloudPath).fileName(), u"cloud-local.db"_s);
    auto cloud = test::waitFor(db::Database::open(cloudPath));
    EXPECT_EQ(test::rowsOf(cloud, u"SELECT path FROM store_documents"_s), QStringList{u"config/app"_s});
    EXPECT_TRUE(rows(u"SELECT name FROM sqlite_master WHERE name = 'store_documents'"_s).isEmpty());
}
