// The authentication service over the cloud's REST sign-in service, against the real
// authentication emulator that scripts/auth-emulator.sh starts (it writes "host:port project"
// into the state folder). Without it the tests are skipped, except in CI.

#include "core/cloud/auth_service.h"
#include "core/cloud/rest_identity.h"
#include "core/security/secret_store.h"
#include "host/api/plugin_registry.h"
#include "host/plugins/secure_storage_keychain.h"
#include "support/account_failure.h"
#include "support/auth_refusals.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <QCoro/QCoroNetworkReply>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

class RestAuth : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(QStringLiteral(TAVIX_AUTH_EMULATOR_STATE "/address"));
        const QStringList address =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed().split(u' ') : QStringList();
        if (address.size() != 2) {
            if (qEnvironmentVariable("CI") == u"true"_s) {
                FAIL() << "the authentication emulator is not running";
            }
            GTEST_SKIP() << "the authentication emulator is not running";
        }
        origin = QUrl(u"http://"_s + address[0]);
        project = address[1];
        start();
    }

    void start() {
        service.reset();
        identity = std::make_shared<RestIdentity>(RestIdentityEndpoints::emulator(origin, u"demo-key"_s), secrets, clock);
        service = FirebaseAuthService::create(identity, clock);
        ASSERT_TRUE(test::waitUntil([&] { return service->restored(); }));
    }

    QString uniqueEmail() { return u"u"_s + QUuid::createUuid().toString(QUuid::Id128).left(12) + u"@example.com"_s; }

    // The emulator's own calls: its out-of-band codes and links, and the administrator's calls.
    QJsonObject emulatorCall(const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        QNetworkRequest request(QUrl(origin.toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("Authorization", "Bearer owner");
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? network.get(request)
                            : network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        test::waitFor(qCoro(reply.get()).waitForFinished());
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    QString oobCodeFor(const QString &email, const QString &type) {
        const QJsonArray codes =
            emulatorCall("GET", u"/emulator/v1/projects/"_s + project + u"/oobCodes"_s).value(u"oobCodes"_s).toArray();
        QString found;
        for (const QJsonValue &code : codes) {
            if (code[u"email"_s].toString() == email && code[u"requestType"_s].toString() == type) {
                found = QUrl(code[u"oobLink"_s].toString()).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            }
        }
        return found;
    }

    QUrl origin;
    QString project;
    QNetworkAccessManager network;
    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>(QDateTime::currentDateTimeUtc());
    std::shared_ptr<RestIdentity> identity;
    std::shared_ptr<FirebaseAuthService> service;
};

} // namespace

TEST_F(RestAuth, RegisterVerifyAndTheRefreshedTokenCarriesIt) {
    const QString email = uniqueEmail();
    const QString uid = test::waitFor(service->registerUser(email, u"secret-1"_s, u"سارة"_s));
    EXPECT_FALSE(uid.isEmpty());
    EXPECT_TRUE(service->needsEmailVerification());
    EXPECT_EQ(service->currentDisplayName(), u"سارة"_s);
    EXPECT_FALSE(test::waitFor(service->reloadAndCheckVerified()));
    const QString code = oobCodeFor(email, u"VERIFY_EMAIL"_s);
    ASSERT_FALSE(code.isEmpty());
    emulatorCall("GET", code); // the link the e-mail would carry
    EXPECT_TRUE(test::waitFor(service->reloadAndCheckVerified()));
    EXPECT_FALSE(service->needsEmailVerification());
    const QString token = test::waitFor(identity->idToken(false)).value_or(QString());
    const QByteArray claims = QByteArray::fromBase64(token.section(u'.', 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
    EXPECT_TRUE(QJsonDocument::fromJson(claims).object().value(u"email_verified"_s).toBool());
}

TEST_F(RestAuth, ServerRefusalsReadAsTheirTexts) {
    const QString taken = uniqueEmail();
    test::waitFor(service->registerUser(taken, u"secret-1"_s, {}));
    test::waitFor(service->signOut());
    const QString disabled = uniqueEmail();
    const QString disabledUid = test::waitFor(service->registerUser(disabled, u"secret-1"_s, {}));
    test::waitFor(service->signOut());
    emulatorCall("POST", u"/identitytoolkit.googleapis.com/v1/projects/"_s + project + u"/accounts:update"_s,
                 {{u"localId"_s, disabledUid}, {u"disableUser"_s, true}});

    // With the project's e-mail privacy off the server tells the two apart; with it on it does not.
    struct Privacy {
        bool on;
        QString wrongPassword;
        QString unknownEmail;
    } privacies[] = {{false, u"wrong-password"_s, u"user-not-found"_s},
                     {true, u"invalid-credential"_s, u"invalid-credential"_s}};
    for (const Privacy &privacy : privacies) {
        emulatorCall("PATCH", u"/emulator/v1/projects/"_s + project + u"/config"_s,
                     {{u"emailPrivacyConfig"_s, QJsonObject{{u"enableImprovedEmailPrivacy"_s, privacy.on}}}});
        SCOPED_TRACE(privacy.on ? "e-mail privacy on" : "e-mail privacy off");
        test::expectSharedRefusals(*service, taken, disabled, uniqueEmail(), privacy.wrongPassword,
                                   privacy.unknownEmail);
    }
    emulatorCall("PATCH", u"/emulator/v1/projects/"_s + project + u"/config"_s,
                 {{u"emailPrivacyConfig"_s, QJsonObject{{u"enableImprovedEmailPrivacy"_s, false}}}});
}

TEST_F(RestAuth, AGuestLinkKeepsTheUidAndTheSessionSurvivesARestartUntilDeletion) {
    const QString uid = test::waitFor(service->signInAnonymously());
    EXPECT_TRUE(service->isAnonymous());
    test::waitFor(service->linkWithEmail(uniqueEmail(), u"secret-1"_s, {}));
    EXPECT_FALSE(service->isAnonymous());
    EXPECT_EQ(identity->currentUser()->uid, uid);
    EXPECT_EQ(test::accountFailure(service->linkWithEmail(uniqueEmail(), u"secret-2"_s, {})).code(),
              u"provider-already-linked"_s);

    start();
    EXPECT_EQ(identity->currentUser() ? identity->currentUser()->uid : QString(), uid);
    // The account goes away behind this device's back: the next refresh signs out.
    emulatorCall("POST", u"/identitytoolkit.googleapis.com/v1/projects/"_s + project + u"/accounts:delete"_s,
                 {{u"localId"_s, uid}});
    EXPECT_THROW(test::waitFor(identity->idToken(true)), CloudServiceException);
    EXPECT_FALSE(identity->currentUser().has_value());
    EXPECT_FALSE(secrets->value(RestIdentity::sessionKey()).has_value());
}

TEST_F(RestAuth, ASessionComesBackFromTheDesktopsCredentialStore) {
    host::PluginRegistry registry;
    host::registerSecureStorage(registry);
    // One run of the program: a client over the desktop's credential store.
    auto run = [&] {
        auto keyring = std::make_shared<security::PlatformSecretStore>(&registry);
        auto client = std::make_shared<RestIdentity>(RestIdentityEndpoints::emulator(origin, u"demo-key"_s), keyring,
                                                     clock);
        auto auth = FirebaseAuthService::create(client, clock);
        EXPECT_TRUE(test::waitUntil([&] { return auth->restored(); }));
        return std::make_tuple(keyring, client, auth);
    };
    auto [keyring, client, auth] = run();
    const QString uid = test::waitFor(auth->registerUser(uniqueEmail(), u"secret-1"_s, {}));
    ASSERT_TRUE(keyring->persistent()) << "no credential store on the session bus";
    auth.reset();
    client.reset();

    auto [nextKeyring, nextClient, nextAuth] = run();
    ASSERT_TRUE(nextClient->currentUser());
    EXPECT_EQ(nextClient->currentUser()->uid, uid);
    test::waitFor(nextAuth->signOut());
    EXPECT_EQ(test::waitFor(nextKeyring->read(RestIdentity::sessionKey())), std::nullopt);
}
