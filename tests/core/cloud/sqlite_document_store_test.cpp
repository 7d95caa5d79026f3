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
