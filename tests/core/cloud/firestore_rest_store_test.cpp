// The REST store against a scripted HTTP responder on 127.0.0.1: the requests it sends, the token
// it puts on them, the one refresh after a 401, and how refusals become the store's codes.

#include "core/cloud/account.h"
#include "core/cloud/firestore_rest_store.h"
#include "failure_code.h"
#include "support/scripted_server.h"
#include "support/wait.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;
using test::Reply;
using test::Request;
using test::ScriptedServer;

namespace {

// Hands out "t1" until asked to refresh, then "t2", "t3"...
class CountingTokens final : public IdTokenSource {
public:
    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override {
        if (forceRefresh) {
            ++refreshes;
        }
        co_return u"t%1"_s.arg(refreshes + 1);
    }
    int refreshes = 0;
};

const QByteArray userDocument =
    R"({"name":"projects/demo-p/databases/(default)/documents/users/u1","fields":{"email":{"stringValue":"a@b.c"}}})";

QByteArray errorBody(int code, const char *status) {
    return R"({"error":{"code":)" + QByteArray::number(code) + R"(,"message":"server text","status":")" +
           status + "\"}}";
}

class RestStore : public ::testing::Test {
protected:
    ScriptedServer server;
    std::shared_ptr<CountingTokens> tokens = std::make_shared<CountingTokens>();
    FirestoreRestStore store{server.base(), u"demo-p"_s, tokens};
};

} // namespace

TEST_F(RestStore, A401RefreshesTheTokenOnceAndSendsAgain) {
    server.script({{401, errorBody(401, "UNAUTHENTICATED")}, {200, userDocument}});
    const DocumentSnapshot doc = test::waitFor(store.get(u"users/u1"_s));
    EXPECT_TRUE(doc.exists);
    EXPECT_EQ(doc.fields.value(u"email"_s).string(), u"a@b.c"_s);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].authorization, "Bearer t1");
    EXPECT_EQ(server.requests[1].authorization, "Bearer t2");
    EXPECT_EQ(tokens->refreshes, 1);

    // A second refusal is final: no second refresh.
    server.requests.clear();
    server.script({{401, errorBody(401, "UNAUTHENTICATED")}});
    EXPECT_EQ(test::failureCode(store.commit({DocumentWrite::remove(u"users/u1"_s)})), u"unauthenticated"_s);
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(tokens->refreshes, 2);
}

TEST_F(RestStore, WithoutATokenRequestsGoBareAndAreNotRepeated) {
    FirestoreRestStore signedOut(server.base(), u"demo-p"_s, nullptr);
    server.script({{401, errorBody(401, "UNAUTHENTICATED")}});
    EXPECT_THROW(test::waitFor(signedOut.get(u"config/app"_s)), AccountException);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].authorization.isEmpty());
}

TEST_F(RestStore, SendsTheDocumentsInterfaceRequests) {
    server.script({{200, userDocument},
                   {200, R"([{"readTime":"2024-05-01T10:00:00Z"}])"},
                   {200, R"([{"readTime":"2024-05-01T10:00:00Z"}])"},
                   {200, R"({"writeResults":[{}],"commitTime":"2024-05-01T10:00:00Z"})"}});
    test::waitFor(store.get(u"users/a b"_s));
    const DocumentQuery messages =
        DocumentQuery::collection(u"users/u1/messages"_s).orderByField({u"at"_s}, true).limitTo(100);
    EXPECT_TRUE(test::waitFor(store.query(messages)).isEmpty());
    test::waitFor(store.query(DocumentQuery::collectionGroup(u"access"_s).limitTo(100)));
    const QList<DocumentWrite> writes{DocumentWrite::merge(u"config/app"_s, {{u"announcement"_s, u"x"_s}})};
    test::waitFor(store.commit(writes));

    ASSERT_EQ(server.requests.size(), 4);
    EXPECT_EQ(server.requests[0].method, "GET");
    EXPECT_EQ(server.requests[0].target, "/v1/projects/demo-p/databases/(default)/documents/users/a%20b");
    EXPECT_EQ(server.requests[1].method, "POST");
    EXPECT_EQ(server.requests[1].target,
              "/v1/projects/demo-p/databases/(default)/documents/users/u1:runQuery");
    EXPECT_EQ(QJsonDocument::fromJson(server.requests[1].body),
              QJsonDocument::fromJson(store.codec().runQueryBody(messages)));
    EXPECT_EQ(server.requests[2].target, "/v1/projects/demo-p/databases/(default)/documents:runQuery");
    EXPECT_EQ(server.requests[3].target, "/v1/projects/demo-p/databases/(default)/documents:commit");
    EXPECT_EQ(QJsonDocument::fromJson(server.requests[3].body),
              QJsonDocument::fromJson(store.codec().commitBody(writes)));
    EXPECT_EQ(server.requests[3].authorization, "Bearer t1");
}

TEST_F(RestStore, RefusalsBecomeTheStoreCodesWithTheStatusNameInTheText) {
    struct Case {
        Reply reply;
        const char *code;
        const char *inText;
    } cases[] = {
        {{403, errorBody(403, "PERMISSION_DENIED")}, "permission-denied", "(PERMISSION_DENIED)"},
        {{404, errorBody(404, "NOT_FOUND")}, "not-found", "(NOT_FOUND)"},
        {{409, errorBody(409, "ALREADY_EXISTS")}, "already-exists", "(ALREADY_EXISTS)"},
        {{400, errorBody(400, "FAILED_PRECONDITION")}, "failed-precondition", "(FAILED_PRECONDITION)"},
        {{409, errorBody(409, "ABORTED")}, "aborted", "(ABORTED)"},
        {{503, "<html>busy</html>"}, "unavailable", "(HTTP 503)"},
        {{200, {}, true}, "unavailable", "(UNAVAILABLE)"},
    };
    for (const Case &c : cases) {
        server.script({c.reply});
        try {
            test::waitFor(store.commit({DocumentWrite::update(u"users/u1"_s, {{u"guest"_s, false}})}));
            ADD_FAILURE() << c.code << ": committed";
        } catch (const AccountException &e) {
            EXPECT_EQ(e.code().toStdString(), c.code);
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.inText))) << e.message().toStdString();
        }
    }
    // A missing document is an answer to a read, not a failure.
    server.script({{404, errorBody(404, "NOT_FOUND")}});
    const DocumentSnapshot missing = test::waitFor(store.get(u"users/none"_s));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.path, u"users/none"_s);
}
