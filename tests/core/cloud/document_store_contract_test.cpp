// One behaviour for both document stores: the embedded store on a real database file always, and
// the Firestore REST store when a Firestore endpoint is configured for the tests:
//   TAVIX_TEST_FIRESTORE_URL      e.g. http://127.0.0.1:8080/v1 (an emulator)
//   TAVIX_TEST_FIRESTORE_PROJECT  e.g. demo-tavix
//   TAVIX_TEST_FIRESTORE_TOKEN    optional bearer token ("owner" lets an emulator skip its rules)
// Each test names its collections with a fresh prefix, so runs against one server do not meet.

#include "core/cloud/account.h"
#include "core/cloud/firestore_rest_store.h"
#include "core/cloud/sqlite_document_store.h"
#include "failure_code.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

class FixedToken final : public IdTokenSource {
public:
    explicit FixedToken(QString token)
        : m_token(std::move(token)) {}
    QCoro::Task<std::optional<QString>> idToken(bool) override { co_return m_token; }

private:
    QString m_token;
};

QString testName() {
    return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
        .replace(u'/', u'_');
}

class StoreContract : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        prefix = u"t"_s + newDocumentId().left(8) + u'_';
        if (QByteArray(GetParam()) == "local") {
            database = test::waitFor(db::Database::open(test::scratchDir() + u'/' + testName() + u".db"_s));
            store = std::make_shared<SqliteDocumentStore>(database);
            return;
        }
        const QString url = qEnvironmentVariable("TAVIX_TEST_FIRESTORE_URL");
        const QString project = qEnvironmentVariable("TAVIX_TEST_FIRESTORE_PROJECT");
        if (url.isEmpty() || project.isEmpty()) {
            GTEST_SKIP() << "no Firestore endpoint configured (set TAVIX_TEST_FIRESTORE_URL and "
                            "TAVIX_TEST_FIRESTORE_PROJECT to run the contract against it)";
        }
        const QString token = qEnvironmentVariable("TAVIX_TEST_FIRESTORE_TOKEN");
        store = std::make_shared<FirestoreRestStore>(
            QUrl(url), project, token.isEmpty() ? nullptr : std::make_shared<FixedToken>(token));
    }
    void TearDown() override {
        store.reset();
        if (database) {
            test::waitFor(database->close());
        }
    }

    // A collection or document path with this test's prefix on every collection id.
    QString at(const QString &path) const {
        QStringList segments = path.split(u'/');
        for (qsizetype i = 0; i < segments.size(); i += 2) {
            segments[i] = prefix + segments[i];
        }
        return segments.join(u'/');
    }

    void commit(QList<DocumentWrite> writes) { test::waitFor(store->commit(std::move(writes))); }
    QString commitFails(QList<DocumentWrite> writes) {
        return test::failureCode(store->commit(std::move(writes)));
    }
    DocumentSnapshot get(const QString &path) { return test::waitFor(store->get(at(path))); }
    QList<DocumentSnapshot> query(DocumentQuery q) { return test::waitFor(store->query(std::move(q))); }
    QStringList ids(const QList<DocumentSnapshot> &docs) {
        QStringList out;
        for (const DocumentSnapshot &doc : docs) {
            out.append(doc.id());
        }
        return out;
    }
    void put(const QString &path, DocumentFields fields) {
        commit({DocumentWrite::replace(at(path), std::move(fields))});
    }

    QString prefix;
    std::shared_ptr<db::Database> database;
    std::shared_ptr<DocumentStore> store;
};

} // namespace

TEST_P(StoreContract, FieldsComeBackWithTheirTypes) {
    const DocumentFields fields{
        {u"count"_s, 7},
        {u"ratio"_s, 1.0},
        {u"flag"_s, false},
        {u"nothing"_s, nullptr},
        {u"text"_s, u"نص"_s},
        {u"at"_s, DocumentTimestamp{1'714'557'600, 123'456'000}},
        {u"list"_s, DocumentArray{}},
        {u"empty"_s, DocumentFields{}},
        {u"nested"_s, DocumentFields{{u"deep"_s, DocumentArray{1, 2.5, u"x"_s}}}},
    };
    put(u"docs/typed"_s, fields);
    const DocumentSnapshot read = get(u"docs/typed"_s);
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.path, at(u"docs/typed"_s));
    EXPECT_TRUE(read.fields == fields);
    EXPECT_TRUE(read.fields.value(u"count"_s).isInteger());
    EXPECT_TRUE(read.fields.value(u"ratio"_s).isDouble());

    const DocumentSnapshot missing = get(u"docs/none"_s);
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.fields.isEmpty());
}

TEST_P(StoreContract, CreateRefusesAnExistingDocument) {
    commit({DocumentWrite::create(at(u"users/u1"_s), {{u"email"_s, u"first@x.y"_s}})});
    EXPECT_EQ(commitFails({DocumentWrite::create(at(u"users/u1"_s), {{u"email"_s, u"second@x.y"_s}})}),
              u"already-exists"_s);
    EXPECT_EQ(get(u"users/u1"_s).fields.value(u"email"_s).string(), u"first@x.y"_s);
}

TEST_P(StoreContract, UpdateAndGuardedDeleteOfAMissingDocumentAreNotFound) {
    EXPECT_EQ(commitFails({DocumentWrite::update(at(u"users/ghost"_s), {{u"guest"_s, false}})}),
              u"not-found"_s);
    EXPECT_EQ(commitFails({DocumentWrite::remove(at(u"users/ghost"_s)).when(Precondition::MustExist)}),
              u"not-found"_s);
    EXPECT_FALSE(get(u"users/ghost"_s).exists);

    put(u"users/u1"_s, {{u"role"_s, u"operator"_s}, {u"map"_s, DocumentFields{{u"a"_s, 1}, {u"b"_s, 2}}}});
    commit({DocumentWrite::update(at(u"users/u1"_s), {{fieldPath(u"map.b"_s), 3}})});
    EXPECT_TRUE(
        get(u"users/u1"_s).fields ==
        (DocumentFields{{u"role"_s, u"operator"_s}, {u"map"_s, DocumentFields{{u"a"_s, 1}, {u"b"_s, 3}}}}));
    commit({DocumentWrite::remove(at(u"users/u1"_s)), DocumentWrite::remove(at(u"users/never"_s))});
    EXPECT_FALSE(get(u"users/u1"_s).exists);
}

TEST_P(StoreContract, MergeKeepsOtherFieldsAndNestedLeaves) {
    put(u"config/app"_s, {{u"announcement"_s, u"hello"_s},
                          {u"unknownToTheRecord"_s, 5},
                          {u"features"_s, DocumentFields{{u"qr_card"_s, true}, {u"pos_mode"_s, false}}}});
    commit({DocumentWrite::merge(
        at(u"config/app"_s), {{u"features"_s, DocumentFields{{u"pos_mode"_s, true}, {u"app-lock"_s, true}}},
                              {u"minAppVersion"_s, 3}})});
    EXPECT_TRUE(get(u"config/app"_s).fields ==
                (DocumentFields{
                    {u"announcement"_s, u"hello"_s},
                    {u"unknownToTheRecord"_s, 5},
                    {u"minAppVersion"_s, 3},
                    {u"features"_s,
                     DocumentFields{{u"qr_card"_s, true}, {u"pos_mode"_s, true}, {u"app-lock"_s, true}}}}));
    // An update writes the named top-level field whole; a merge into a missing document makes it.
    commit({DocumentWrite::update(at(u"config/app"_s), {{u"features"_s, DocumentFields{{u"push"_s, true}}}}),
            DocumentWrite::merge(at(u"config/other"_s), {{u"a"_s, 1}})});
    EXPECT_TRUE(get(u"config/app"_s).fields.value(u"features"_s) ==
                DocumentValue(DocumentFields{{u"push"_s, true}}));
    EXPECT_TRUE(get(u"config/other"_s).fields == (DocumentFields{{u"a"_s, 1}}));
}

TEST_P(StoreContract, OrderByLeavesOutDocumentsWithoutTheFieldAndSortsByType) {
    put(u"items/a"_s, {{u"n"_s, 2}});
    put(u"items/b"_s, {{u"n"_s, 1.5}});
    put(u"items/c"_s, {{u"other"_s, 1}});
    put(u"items/d"_s, {{u"n"_s, u"text"_s}});
    put(u"items/e"_s, {{u"n"_s, nullptr}});
    put(u"items/g"_s, {{u"n"_s, 1.0}});
    put(u"items/f"_s, {{u"n"_s, 1}});
    EXPECT_EQ(ids(query(DocumentQuery::collection(at(u"items"_s)).orderByField({u"n"_s}))),
              (QStringList{u"e"_s, u"f"_s, u"g"_s, u"b"_s, u"a"_s, u"d"_s}));
    EXPECT_EQ(ids(query(DocumentQuery::collection(at(u"items"_s)).orderByField({u"n"_s}, true).limitTo(4))),
              (QStringList{u"d"_s, u"a"_s, u"b"_s, u"g"_s}));
    // Without an order: every document, by name.
    EXPECT_EQ(ids(query(DocumentQuery::collection(at(u"items"_s)))),
              (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s}));
}

TEST_P(StoreContract, IdOrderPagesWithStartAfter) {
    for (const QString &id : {u"d3"_s, u"d1"_s, u"d7"_s, u"d2"_s, u"d5"_s, u"d4"_s, u"d6"_s}) {
        put(u"users/"_s + id, {{u"guest"_s, id == u"d4"_s}});
    }
    QList<QStringList> pages;
    std::optional<DocumentSnapshot> last;
    for (int round = 0; round < 5; ++round) {
        DocumentQuery page = DocumentQuery::collection(at(u"users"_s)).orderById().limitTo(3);
        if (last) {
            page.after(*last);
        }
        const QList<DocumentSnapshot> docs = query(page);
        pages.append(ids(docs));
        if (docs.size() < 3) {
            break;
        }
        last = docs.last();
    }
    EXPECT_EQ(pages,
              (QList<QStringList>{{u"d1"_s, u"d2"_s, u"d3"_s}, {u"d4"_s, u"d5"_s, u"d6"_s}, {u"d7"_s}}));
    EXPECT_TRUE(
        query(DocumentQuery::collection(at(u"users"_s)).orderById().after({at(u"users/d7"_s), true, {}}))
            .isEmpty());
}

TEST_P(StoreContract, CollectionGroupMatchesTheCollectionNameOnly) {
    put(u"users/u1/access/router"_s, {{u"scope"_s, u"one"_s}});
    put(u"users/u2/access/router"_s, {{u"scope"_s, u"two"_s}});
    put(u"access/top"_s, {{u"scope"_s, u"root"_s}});
    put(u"users/u1/other/z/access/deep"_s, {{u"scope"_s, u"deep"_s}});
    put(u"users/u1/accessX/router"_s, {{u"scope"_s, u"near miss"_s}});
    put(u"users/u1/access/router/access2/x"_s, {{u"scope"_s, u"near miss"_s}});

    QStringList paths;
    QStringList parents;
    for (const DocumentSnapshot &doc : query(DocumentQuery::collectionGroup(prefix + u"access"_s))) {
        paths.append(doc.path);
        parents.append(parentDocumentOf(doc.path));
    }
    paths.sort();
    EXPECT_EQ(paths, (QStringList{at(u"access/top"_s), at(u"users/u1/access/router"_s),
                                  at(u"users/u1/other/z/access/deep"_s), at(u"users/u2/access/router"_s)}));
    EXPECT_EQ(parents.count(QString()), 1); // the root-level one has no parent document

    EXPECT_EQ(ids(query(DocumentQuery::collection(at(u"users/u1/access"_s)))), (QStringList{u"router"_s}));
    EXPECT_EQ(
        ids(query(DocumentQuery::collectionGroup(prefix + u"access"_s).whereEqual({u"scope"_s}, u"two"_s))),
        (QStringList{u"router"_s}));
}

TEST_P(StoreContract, AFailingBatchWritesNothing) {
    put(u"users/u1"_s, {{u"v"_s, 1}});
    EXPECT_EQ(commitFails({DocumentWrite::replace(at(u"users/new"_s), {{u"v"_s, 1}}),
                           DocumentWrite::merge(at(u"users/u1"_s), {{u"v"_s, 2}}),
                           DocumentWrite::update(at(u"users/missing"_s), {{u"v"_s, 3}})}),
              u"not-found"_s);
    EXPECT_EQ(
        commitFails({DocumentWrite::remove(at(u"users/u1"_s)),
                     DocumentWrite::create(at(u"users/u1"_s), {{u"v"_s, 9}}).when(Precondition::MustExist),
                     DocumentWrite::create(at(u"users/new"_s), {{u"v"_s, 4}})}),
        u"not-found"_s);
    EXPECT_FALSE(get(u"users/new"_s).exists);
    EXPECT_TRUE(get(u"users/u1"_s).fields == (DocumentFields{{u"v"_s, 1}}));
    // Each precondition sees the writes before it in the batch.
    commit({DocumentWrite::create(at(u"users/u2"_s), {{u"v"_s, 1}}),
            DocumentWrite::update(at(u"users/u2"_s), {{u"w"_s, 2}})});
    EXPECT_TRUE(get(u"users/u2"_s).fields == (DocumentFields{{u"v"_s, 1}, {u"w"_s, 2}}));
}

TEST_P(StoreContract, OneEqualsOnePointZero) {
    put(u"numbers/p"_s, {{u"v"_s, 1}});
    put(u"numbers/q"_s, {{u"v"_s, 1.0}});
    put(u"numbers/r"_s, {{u"v"_s, 2}});
    put(u"numbers/s"_s, {{u"v"_s, u"1"_s}});
    put(u"numbers/t"_s, {{u"w"_s, 1}});
    EXPECT_EQ(ids(query(DocumentQuery::collection(at(u"numbers"_s)).whereEqual({u"v"_s}, 1))),
              (QStringList{u"p"_s, u"q"_s}));
    EXPECT_EQ(ids(query(DocumentQuery::collection(at(u"numbers"_s)).whereEqual({u"v"_s}, 1.0))),
              (QStringList{u"p"_s, u"q"_s}));
    EXPECT_EQ(ids(query(DocumentQuery::collection(at(u"numbers"_s)).whereEqual({u"v"_s}, u"1"_s))),
              (QStringList{u"s"_s}));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values("local", "firestore"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });
