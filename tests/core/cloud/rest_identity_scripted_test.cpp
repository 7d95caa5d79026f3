// The REST sign-in client against a scripted responder on 127.0.0.1, for what the emulator does
// not do: a refusal that asks for a recent sign-in, an ID token that expires, and a refused token
// on a user call and on the document store, each renewed once and asked again.

#include "core/cloud/auth_service.h"
#include "core/cloud/firestore_rest_store.h"
#include "core/cloud/rest_identity.h"
#include "core/security/secret_store.h"
#include "support/account_failure.h"
#include "support/scripted_server.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::Reply;

namespace {

QByteArray signInReply(const char *idToken) {
    return R"({"localId":"u1","idToken":")" + QByteArray(idToken) +
           R"(","refreshToken":"r1","expiresIn":"3600","email":"owner@example.com"})";
}
const QByteArray lookupReply =
    R"({"users":[{"localId":"u1","email":"owner@example.com","emailVerified":true,)"
    R"("providerUserInfo":[{"providerId":"password","email":"owner@example.com"}],"lastLoginAt":"1765000000000"}]})";
QByteArray refreshReply(const char *idToken) {
    return R"({"id_token":")" + QByteArray(idToken) +
           R"(","refresh_token":"r1","expires_in":"3600","user_id":"u1"})";
}
QByteArray refusal(int code, const char *message) {
    return R"({"error":{"code":)" + QByteArray::number(code) + R"(,"message":")" + message + "\"}}";
}

class ScriptedIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        const QString origin = server.origin().toString();
        identity = std::make_shared<RestIdentity>(
            RestIdentityEndpoints{QUrl(origin + u"/identitytoolkit/v1"_s), QUrl(origin + u"/securetoken/v1"_s),
                                  u"key"_s},
            secrets, clock);
        service = FirebaseAuthService::create(identity, clock);
        ASSERT_TRUE(test::waitUntil([&] { return service->restored(); }));
    }
    // Signs in with the token `idToken`; the requests of the sign-in are forgotten.
    void signIn(const char *idToken) {
        server.script({{200, signInReply(idToken)}, {200, lookupReply}});
        test::waitFor(service->signIn(u"owner@example.com"_s, u"secret-12"_s));
        server.requests.clear();
    }
    QStringList targets() const {
        QStringList paths;
        for (const test::Request &request : server.requests) {
            paths << QString::fromLatin1(request.target).section(u'?', 0, 0).section(u'/', -1);
        }
        return paths;
    }

    test::ScriptedServer server;
    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>(QDateTime::currentDateTimeUtc());
    std::shared_ptr<RestIdentity> identity;
    std::shared_ptr<FirebaseAuthService> service;
};

} // namespace

TEST_F(ScriptedIdentity, ARefusalForAnOldSignInReachesTheCallerAsItsCode) {
    signIn("t1");
    server.script({{400, refusal(400, "CREDENTIAL_TOO_OLD_LOGIN_AGAIN")}});
    const AccountException failure = test::accountFailure(service->deleteCurrentUser());
    EXPECT_EQ(failure.code(), u"requires-recent-login"_s);
    EXPECT_EQ(targets(), QStringList{u"accounts:delete"_s});
    // Still signed in: nothing was deleted.
    ASSERT_TRUE(identity->currentUser());
    EXPECT_EQ(identity->currentUser()->uid, u"u1"_s);
}

TEST_F(ScriptedIdentity, AnIdTokenNearItsExpiryIsRenewedBeforeUse) {
    signIn("t1");
    EXPECT_EQ(test::waitFor(identity->idToken(false)), u"t1"_s);
    EXPECT_TRUE(server.requests.isEmpty());
    clock->advance(std::chrono::seconds(3600 - RestIdentity::refreshMarginSeconds));
    server.script({{200, refreshReply("t2")}});
    EXPECT_EQ(test::waitFor(identity->idToken(false)), u"t2"_s);
    ASSERT_EQ(targets(), QStringList{u"token"_s});
    EXPECT_TRUE(server.requests[0].body.contains("grant_type=refresh_token"));
    EXPECT_TRUE(server.requests[0].body.contains("refresh_token=r1"));
}

TEST_F(ScriptedIdentity, ARefusedTokenGetsOneRefreshAndOneRetry) {
    signIn("t1");
    // A user call of the sign-in service.
    server.script({{401, refusal(401, "INVALID_ID_TOKEN")}, {200, refreshReply("t2")}, {200, "{}"}});
    test::waitFor(service->sendEmailVerification());
    EXPECT_EQ(targets(), (QStringList{u"accounts:sendOobCode"_s, u"token"_s, u"accounts:sendOobCode"_s}));
    EXPECT_TRUE(server.requests[0].body.contains("\"idToken\":\"t1\""));
    EXPECT_TRUE(server.requests[2].body.contains("\"idToken\":\"t2\""));

    // The document store, with the service as its token source.
    server.requests.clear();
    FirestoreRestStore store(server.base(), u"demo-p"_s, service);
    const QByteArray document =
        R"({"name":"projects/demo-p/databases/(default)/documents/users/u1","fields":{}})";
    server.script({{401, refusal(401, "UNAUTHENTICATED")}, {200, refreshReply("t3")}, {200, document}});
    const DocumentSnapshot snapshot = test::waitFor(store.get(u"users/u1"_s));
    EXPECT_TRUE(snapshot.exists);
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_EQ(server.requests[0].authorization, "Bearer t2");
    EXPECT_EQ(targets()[1], u"token"_s);
    EXPECT_EQ(server.requests[2].authorization, "Bearer t3");

    // A second refusal after the retry is the caller's failure, with no third attempt.
    server.requests.clear();
    server.script({{401, refusal(401, "UNAUTHENTICATED")}, {200, refreshReply("t4")}, {401, refusal(401, "UNAUTHENTICATED")}});
    EXPECT_FALSE(test::accountFailure(store.get(u"users/u1"_s)).code().isEmpty());
    EXPECT_EQ(server.requests.size(), 3);
}
