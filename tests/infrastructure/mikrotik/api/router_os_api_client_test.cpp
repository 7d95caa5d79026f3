/*
 * Tests RouterOsApiClient on top of the transport: connection sharing and idle expiry, resending
 * reads but not writes after a lost connection, login failures and the legacy challenge login,
 * error mapping, closing, address handling, shared open failures, certificate pinning, and the
 * helpers that build query and attribute words. Most tests use the ApiClientTest fixture's
 * simulated router and a TestClock injected through the config, so idle and login timeouts can be
 * crossed without waiting. Each operation returns a QCoro task; await() takes its result, and
 * failure() takes the exception it ends with.
 */
#include "api_client_fixture.h"
#include "infrastructure/mikrotik/api/api_codec.h"
#include "infrastructure/mikrotik/net/hashes.h"
#include "support/test_clock.h"
#include "test_certificates.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using tavix::test::TestClock;
using tavix::test::waitUntil;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Message for a connection lost mid-request, naming the loopback host the fixture uses.
const QString lostText = u"انقطع الاتصال بالراوتر (127.0.0.1) — أعد المحاولة"_s;
// Message for a login the router rejects.
const QString wrongLoginText = u"اسم المستخدم أو كلمة المرور غير صحيحة (أو مجموعة المستخدم بلا صلاحية api)"_s;

} // namespace

// Three operations started before any of them runs must wait on the same connection attempt, so
// the sim sees one connection and one /login.
TEST_F(ApiClientTest, OperationsStartedTogetherShareOneSocketAndOneLogin) {
    seedUsers(u"u"_s, 3);
    auto users = client().listHotspotUsers();
    auto active = client().getActiveUsers();
    auto names = client().getHotspotUsernames();
    EXPECT_EQ(await(std::move(users)).size(), 3);
    EXPECT_TRUE(await(std::move(active)).isEmpty());
    EXPECT_EQ(await(std::move(names)).size(), 3);
    EXPECT_EQ(sim.connectionCount(), 1);
    EXPECT_EQ(sim.received(u"/login"_s).size(), 1);
}

// Idle time runs from the last use. After 89 s the socket is reused; 90 s after that a new one is
// opened and logged in, and the old one is closed.
TEST_F(ApiClientTest, ReusesTheConnectionUntilItHasBeenIdleFor90Seconds) {
    auto clock = std::make_shared<TestClock>();
    auto c = config();
    c.clock = clock;
    auto api = makeClient(c);
    await(api->getActiveUsers());
    clock->advance(89s);
    await(api->getActiveUsers());
    EXPECT_EQ(sim.connectionCount(), 1);
    clock->advance(90s);
    await(api->getActiveUsers());
    EXPECT_EQ(sim.connectionCount(), 2);
    EXPECT_EQ(sim.received(u"/login"_s).size(), 2);
    EXPECT_TRUE(waitUntil([&] { return sim.openConnections() == 1; })); // the idle one was closed
}

TEST_F(ApiClientTest, AReadLostInFlightIsSentOnceMoreOnAFreshConnection) {
    seedUsers(u"u"_s, 2);
    // A read dropped once is resent on a new connection, giving two sends and two connections.
    sim.script(u"/ip/hotspot/user/print"_s, Behaviour::dropConnection().once());
    EXPECT_EQ(await(client().listHotspotUsers()).size(), 2);
    EXPECT_EQ(sim.received(u"/ip/hotspot/user/print"_s).size(), 2);
    EXPECT_EQ(sim.connectionCount(), 2);

    // Lost a second time, the read is reported; the next one works again.
    sim.script(u"/ip/hotspot/user/print"_s, Behaviour::dropConnection().limit(2));
    expectRouterError(failure(client().listHotspotUsers()), lostText, std::nullopt);
    EXPECT_EQ(sim.received(u"/ip/hotspot/user/print"_s).size(), 4);
    EXPECT_EQ(await(client().listHotspotUsers()).size(), 2);
}

// For each write, a dropped connection must be reported with exactly one send.
TEST_F(ApiClientTest, AWriteLostInFlightIsNeverSentAgain) {
    seedUsers(u"u"_s, 1);
    struct Case {
        const char *name;
        QString command;
        std::function<QString(RouterOsApiClient &)> error;
        QString expected;
    };
    // Returns the MikroTikException message, or an empty string for any other exception.
    auto messageOf = [](std::exception_ptr error) {
        const MikroTikException *e = asMikroTikException(error);
        return e ? e->message() : QString();
    };
    HotspotUserUpdate update;
    update.password = u"new"_s;
    RouterHotspotUser user;
    user.name = u"fresh"_s;
    user.profile = u"default"_s;
    // The add case prefixes a count of users added, zero here. The remove case does not throw: it
    // returns a report listing the failed name and the first error.
    const Case cases[] = {
        {"update", u"/ip/hotspot/user/set"_s,
         [&](RouterOsApiClient &c) { return messageOf(failure(c.updateHotspotUser(u"*1"_s, update))); },
         lostText},
        {"disable", u"/ip/hotspot/user/set"_s,
         [&](RouterOsApiClient &c) { return messageOf(failure(c.setHotspotUsersDisabled({u"*1"_s}, true))); },
         lostText},
        {"reset counters", u"/ip/hotspot/user/reset-counters"_s,
         [&](RouterOsApiClient &c) { return messageOf(failure(c.resetHotspotUserCounters({u"*1"_s}))); },
         lostText},
        {"disconnect", u"/ip/hotspot/active/remove"_s,
         [&](RouterOsApiClient &c) { return messageOf(failure(c.disconnectActive(u"*9"_s))); }, lostText},
        {"add", u"/ip/hotspot/user/add"_s,
         [&](RouterOsApiClient &c) { return messageOf(failure(c.addHotspotUsers({user}))); },
         u"أُضيف 0 مستخدماً فقط — "_s + lostText},
        {"remove", u"/ip/hotspot/user/remove"_s,
         [&](RouterOsApiClient &c) {
             const RemoveUsersReport report = await(c.removeHotspotUsers({u"u0"_s}));
             EXPECT_EQ(report.failed, QStringList{u"u0"_s});
             return report.firstError ? report.firstError->message() : QString();
         },
         lostText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Old scripts are cleared so each case sees only its own drop.
        sim.clearScripts();
        sim.script(c.command, Behaviour::dropConnection().once());
        const qsizetype before = sim.received(c.command).size();
        EXPECT_EQ(c.error(client()), c.expected);
        EXPECT_EQ(sim.received(c.command).size(), before + 1);
    }
}

// Each login failure has its own text, code and details, and every failed connection is closed.
TEST_F(ApiClientTest, LoginFailuresHaveTheirOwnTexts) {
    const QString port = QString::number(sim.port());
    const QString closedDuringLogin =
        u"الراوتر (127.0.0.1) أغلق الاتصال أثناء تسجيل الدخول — تحقق من المستخدم وكلمة المرور وصلاحية api"_s;
    const QString unexpected = u"رد تسجيل دخول غير متوقع من الراوتر (127.0.0.1)"_s;
    struct Case {
        const char *name;
        std::optional<Behaviour> onLogin;
        QString password;
        QString message;
        std::optional<int> code;
        std::optional<QString> details;
    };
    // Builds a raw !done reply whose ret is the given challenge, standing in for the router's
    // answer to the first /login.
    auto challenge = [](const char *ret) {
        return Behaviour::rawBytes(
            ApiCodec::encodeSentence({u"!done"_s, u"=ret="_s + QString::fromLatin1(ret)}));
    };
    // Each case gives the /login behaviour and password to use, with the message, code and details
    // the error must carry.
    const Case cases[] = {
        {"wrong password", std::nullopt, u"wrong"_s, wrongLoginText, 401,
         u"invalid user name or password (6)"_s},
        {"silent port", Behaviour::stallForever(), simPassword,
         u"الراوتر (127.0.0.1) لم يرد على تسجيل الدخول — هل المنفذ "_s + port + u" لخدمة api؟"_s,
         std::nullopt, u"no reply to /login"_s},
        {"dropped", Behaviour::dropConnection(), simPassword, closedDuringLogin, std::nullopt, std::nullopt},
        {"fatal", Behaviour::fatalWith(u"too many sessions"_s), simPassword, closedDuringLogin, std::nullopt,
         u"too many sessions"_s},
        {"challenge not hexadecimal", challenge("zz"), simPassword, unexpected, std::nullopt,
         u"Invalid radix-16 number: zz"_s},
        {"challenge of odd length", challenge("abc"), simPassword, unexpected, std::nullopt, u"hex length"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearScripts();
        if (c.onLogin) {
            sim.script(u"/login"_s, *c.onLogin);
        }
        auto clock = std::make_shared<TestClock>();
        auto settings = config();
        settings.password = c.password;
        settings.clock = clock;
        auto api = makeClient(settings);
        const qsizetype logins = sim.received(u"/login"_s).size();
        auto running = api->getActiveUsers();
        // Waiting until /login arrives makes sure the clock is advanced only after the login timer
        // has started.
        ASSERT_TRUE(waitUntil([&] { return sim.received(u"/login"_s).size() > logins; }));
        if (c.onLogin && c.onLogin->action == Behaviour::Action::stall) {
            // A stalled login never answers; moving the injected clock past loginTimeout makes it
            // fail.
            clock->advance(RouterOsApiClient::loginTimeout);
        }
        expectRouterError(failure(std::move(running)), c.message, c.code, c.details);
        EXPECT_TRUE(waitUntil([&] { return sim.openConnections() == 0; })); // the failed one is closed
    }
}

// A modern router accepts the password in the first /login. A legacy one answers with a challenge,
// and the client then sends a second /login with a response word.
TEST_F(ApiClientTest, AnswersTheLegacyChallengeWithASecondLogin) {
    await(client().getActiveUsers());
    EXPECT_EQ(sent(u"/login"_s),
              (QList<QStringList>{{u"/login"_s, u"=name=admin"_s, u"=password=secret"_s}}));

    sim.setLegacyLogin(true);
    auto legacy = makeClient(config());
    await(legacy->getActiveUsers()); // the simulated router checks the answer
    const QList<QStringList> logins = sent(u"/login"_s);
    // Three logins: one from the first client, then the password and the response login from the
    // legacy client.
    ASSERT_EQ(logins.size(), 3);
    EXPECT_EQ(logins[1], (QStringList{u"/login"_s, u"=name=admin"_s, u"=password=secret"_s}));
    ASSERT_EQ(logins[2].size(), 3);
    EXPECT_EQ(logins[2].mid(0, 2), (QStringList{u"/login"_s, u"=name=admin"_s}));
    EXPECT_TRUE(logins[2][2].startsWith(u"=response=00"_s));
    // The response word is =response= (10 characters) plus "00" and 32 hex digits of an MD5 digest
    // (34 characters).
    EXPECT_EQ(logins[2][2].size(), 10 + 34);
}

TEST(ApiLoginChallenge, AgreesWithAPublishedClientLibrary) {
    // Skips when the Python library is absent, because its encode_password is the reference.
    if (!QFile::exists(u"/usr/lib/python3/dist-packages/librouteros/login.py"_s)) {
        GTEST_SKIP() << "python3-librouteros is not installed (scripts/install-deps.sh installs it)";
    }
    const QList<std::pair<QString, QString>> cases = {
        {u""_s, u"00000000000000000000000000000000"_s},
        {u"secret"_s, u"8a6545f6f596574e2452c93c08d82305"_s},
        {u"p@ss w0rd!"_s, u"ABCDEF0123456789ABCDEF0123456789"_s},
        {u"admin"_s, u"ffffffffffffffffffffffffffffffff"_s},
    };
    // The script takes the password and challenge pairs from argv and prints one encoded answer
    // per line, in the same order.
    QStringList arguments{u"-c"_s, u"import sys\nfrom librouteros.login import encode_password\n"
                                   u"a = sys.argv[1:]\n"
                                   u"for p, t in zip(a[0::2], a[1::2]): print(encode_password(t, p))"_s};
    for (const auto &[password, challenge] : cases) {
        arguments << password << challenge;
    }
    QProcess python;
    python.start(u"/usr/bin/python3"_s, arguments);
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList answers =
        QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(answers.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(RouterOsApiClient::challengeResponse(cases[i].first, cases[i].second), answers[i]);
    }
    // The library sends passwords as ASCII only; ours go as UTF-8, as RouterOS compares bytes.
    const QString arabic = u"كلمة-سر"_s;
    // The expected answer is "00" plus the hex MD5 of a zero byte, the UTF-8 password and the
    // challenge bytes.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(1, '\0') + arabic.toUtf8() + QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"),
        QCryptographicHash::Md5);
    // The challenge text is trimmed of surrounding blanks before it is hex-decoded.
    EXPECT_EQ(RouterOsApiClient::challengeResponse(arabic, u" 0102030405060708090a0b0c0d0e0f10\n"_s),
              u"00"_s + QString::fromLatin1(digest.toHex()));
}

// mapError turns a protocol error into a MikroTikException with the shown host in its text.
TEST(ApiErrorMapping, TurnsProtocolErrorsIntoRouterErrors) {
    const QString shown = u"10.0.0.1"_s;
    const QString rightsText =
        u"صلاحيات مستخدم الراوتر لا تكفي لهذه العملية — أضف لمجموعته read, write, api (و policy, test للصلاحية المتواصلة)"_s;
    struct Case {
        ApiErrorKind kind;
        QString text;
        QString message;
        std::optional<int> code;
        QString details;
    };
    // Device-mode refusals get their own text and code 400; permission refusals get 403. Other
    // traps get code 400 and the router's text with tags removed and whitespace collapsed; an
    // empty trap gets a generic text. Fatal, lost and timeout errors carry no code.
    const Case cases[] = {
        {ApiErrorKind::trap, u"not allowed by device-mode"_s, DeviceMode::refusalText, 400,
         u"not allowed by device-mode"_s},
        {ApiErrorKind::trap, u"not enough permissions (9)"_s, rightsText, 403,
         u"not enough permissions (9)"_s},
        {ApiErrorKind::trap, u"Access Denied"_s, rightsText, 403, u"Access Denied"_s},
        {ApiErrorKind::trap, u"action not allowed"_s, rightsText, 403, u"action not allowed"_s},
        {ApiErrorKind::trap, u"failure: already have user with such name"_s,
         u"الراوتر: failure: already have user with such name"_s, 400,
         u"failure: already have user with such name"_s},
        {ApiErrorKind::trap, u"<p>no   such\n item</p>"_s, u"الراوتر: no such item"_s, 400,
         u"no such item"_s},
        {ApiErrorKind::trap, QString(), u"خطأ من الراوتر"_s, 400, QString()},
        {ApiErrorKind::fatal, u"session terminated on request"_s,
         u"الراوتر (10.0.0.1) أنهى الاتصال: session terminated on request"_s, std::nullopt,
         u"session terminated on request"_s},
        {ApiErrorKind::fatal, QString(), u"الراوتر (10.0.0.1) أنهى الاتصال"_s, std::nullopt, QString()},
        {ApiErrorKind::lost, u"connection closed by router"_s,
         u"انقطع الاتصال بالراوتر (10.0.0.1) — أعد المحاولة"_s, std::nullopt,
         u"connection closed by router"_s},
        {ApiErrorKind::timeout, u"no reply to /ip/hotspot/user/print"_s,
         u"انتهت مهلة انتظار رد الراوتر (10.0.0.1) — تأكد من الشبكة ثم أعد المحاولة"_s, std::nullopt,
         u"no reply to /ip/hotspot/user/print"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const MikroTikException e = RouterOsApiClient::mapError(ApiProtocolException(c.kind, c.text), shown);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.details(), c.details);
    }
}

TEST_F(ApiClientTest, AClosedClientFailsEveryOperationWithoutTheNetwork) {
    sim.script(u"/ip/hotspot/user/print"_s, Behaviour::stallForever());
    // The read is left stalled so it is in flight when the client closes.
    auto reading = client().listHotspotUsers();
    ASSERT_TRUE(waitUntil([&] { return !sim.received(u"/ip/hotspot/user/print"_s).isEmpty(); }));
    // Closing twice must be harmless.
    client().close();
    client().close();
    // The in-flight read fails as lost and is not resent on a new connection.
    expectRouterError(failure(std::move(reading)), lostText); // not sent again
    // After close, new operations fail with closedText without connecting, so the sim still counts
    // one connection and one print.
    expectRouterError(failure(client().getActiveUsers()), ClientRules::closedText);
    expectRouterError(failure(client().removeHotspotUsers({u"a"_s})), ClientRules::closedText);
    EXPECT_EQ(sim.received(u"/ip/hotspot/user/print"_s).size(), 1);
    EXPECT_EQ(sim.connectionCount(), 1);
}

TEST_F(ApiClientTest, ShowsTheHostAloneAndReportsABadAddressOnUse) {
    const std::pair<QString, QString> shown[] = {
        {u"192.168.88.1:8080"_s, u"192.168.88.1"_s},
        {u"[fe80::1]:8729"_s, u"[fe80::1]"_s},
        {u"router.lan"_s, u"router.lan"_s},
        {u""_s, u""_s},
    };
    // The display name drops the port and keeps the brackets of an IPv6 host; an empty host shows
    // as empty.
    for (const auto &[host, name] : shown) {
        auto c = config();
        c.host = host;
        EXPECT_EQ(makeClient(c)->displayName(), name);
    }
    int connects = 0;
    auto c = config();
    c.host = QString();
    // The counting connector proves that an empty host is rejected before any connect is tried.
    c.apiConnector = [&connects](ApiEndpoint endpoint) {
        ++connects;
        return connectApiTransport(endpoint);
    };
    expectRouterError(failure(makeClient(c)->getActiveUsers()), u"أدخل عنوان الراوتر"_s);
    EXPECT_EQ(connects, 0);
}

TEST_F(ApiClientTest, AFailedOpenIsSharedByItsWaitersAndNotKept) {
    int connects = 0;
    auto c = config();
    // The connector fails after 10 ms, so both operations start while the same open is still
    // pending.
    c.apiConnector = [&connects](ApiEndpoint) -> QCoro::Task<std::unique_ptr<ApiTransport>> {
        ++connects;
        co_await QCoro::sleepFor(10ms);
        throw std::runtime_error("no route to the router");
    };
    auto api = makeClient(c);
    auto first = api->getActiveUsers();
    auto second = api->listHotspotUsers();
    const QString text = u"تعذر الاتصال بالراوتر (127.0.0.1:"_s + QString::number(sim.port()) + u')';
    // Both waiters get the same mapped error: unreachable, naming host and port, with the original
    // text as details.
    for (std::exception_ptr error : {failure(std::move(first)), failure(std::move(second))}) {
        expectRouterError(error, text, std::nullopt, u"no route to the router"_s);
        const auto *connect = dynamic_cast<const RouterConnectException *>(asMikroTikException(error));
        ASSERT_NE(connect, nullptr);
        EXPECT_EQ(connect->kind(), RouterConnectFailure::unreachable);
    }
    // One connector call served both waiters. The failure is not kept, so the next operation tries
    // again.
    EXPECT_EQ(connects, 1);
    failure(api->getActiveUsers());
    EXPECT_EQ(connects, 2);
}

// The certificate is seen during the TLS handshake, before login, so it is pinned even though the
// wrong password fails the login.
TEST_F(ApiClientTest, PinsTheRouterCertificateOnFirstUseEvenWhenTheLoginFails) {
    const Certificate certificate = selfSigned(u"router"_s);
    ASSERT_TRUE(sim.listenTls(certificate.certificate, certificate.key));
    QStringList pins;
    auto c = config();
    c.tls = true;
    c.port = sim.tlsPort();
    c.password = u"wrong"_s;
    c.onApiCertPinned = [&pins](const QString &fingerprint) { pins << fingerprint; };
    auto api = makeClient(c);
    expectRouterError(failure(api->getActiveUsers()), wrongLoginText, 401);
    expectRouterError(failure(api->getActiveUsers()), wrongLoginText, 401);
    // The callback fires once, though there were two connections, because the fingerprint is
    // reported only on first use.
    EXPECT_EQ(pins, QStringList{net::fingerprintOf(certificate.certificate.toDer())});

    // Built again with the stored pin, the client gets in and has nothing new to pin.
    c.password = simPassword;
    // With the stored fingerprint passed in, the same certificate matches and no new pin is
    // reported.
    c.pinnedFingerprint = pins.value(0);
    auto pinned = makeClient(c);
    EXPECT_TRUE(await(pinned->getActiveUsers()).isEmpty());
    EXPECT_EQ(pins.size(), 1);
}

TEST(ApiCommandWords, OrQueriesAndAttributeWords) {
    EXPECT_EQ(RouterOsApiClient::orQuery({}), QStringList());
    EXPECT_EQ(RouterOsApiClient::orQuery({u"a"_s}), QStringList{u"?name=a"_s});
    // For n names the query is n ?name= words followed by n-1 ?#| operators, which join them with
    // OR; no names gives no words.
    EXPECT_EQ(RouterOsApiClient::orQuery({u"a"_s, u"b"_s, u"c"_s}),
              (QStringList{u"?name=a"_s, u"?name=b"_s, u"?name=c"_s, u"?#|"_s, u"?#|"_s}));
    // Attribute words are =key=value; an empty value keeps its trailing '=', and a value
    // containing '=' is kept as it is.
    EXPECT_EQ(RouterOsApiClient::words({{u"name"_s, u"x=y"_s}, {u"comment"_s, QString()}}),
              (QStringList{u"=comment="_s, u"=name=x=y"_s}));
}

TEST_F(ApiClientTest, LooksItemsUpByNameAndRemovesThem) {
    const QStringList ids = seedUsers(u"u"_s, 3);
    // Lookup is by exact name, so "u" matches none of u0..u2 and fails with 404 and a message
    // built from the item kind.
    EXPECT_EQ(await(client().idOf(u"/ip/hotspot/user"_s, u"u1"_s, RouterItemKind::script)), ids[1]);
    expectRouterError(failure(client().idOf(u"/ip/hotspot/user"_s, u"u"_s, RouterItemKind::script)),
                      u"السكربت \"u\" غير موجود على الراوتر"_s, 404);
    await(client().removeByName(u"/ip/hotspot/user"_s, u"u2"_s));
    // Removing a name that does not exist sends nothing, so only u2's id reaches remove.
    await(client().removeByName(u"/ip/hotspot/user"_s, u"nobody"_s));
    EXPECT_EQ(sent(u"/ip/hotspot/user/remove"_s),
              (QList<QStringList>{{u"/ip/hotspot/user/remove"_s, u"=.id="_s + ids[2]}}));
    const QList<TextRow> rows =
        await(client().byNames(u"/ip/hotspot/user"_s, {u"u0"_s, u"u2"_s, u"u1"_s}, u"name"_s));
    // Only names that still exist come back, here u0 and u1, and each row holds only the field
    // that was asked for.
    EXPECT_EQ(rows, (QList<TextRow>{{{u"name"_s, u"u0"_s}}, {{u"name"_s, u"u1"_s}}}));
}

TEST_F(ApiClientTest, AddsWithoutTheCommentWhenTheRouterDoesNotKnowIt) {
    sim.menu(u"/system/script"_s);
    // A router that rejects the comment parameter gets the add again without the comment word.
    sim.script(u"/system/script/add"_s, Behaviour::trapWith(u"unknown parameter comment"_s).once());
    await(client().addWithComment(u"/system/script"_s, {u"=name=s"_s}, u"c"_s));
    EXPECT_EQ(sent(u"/system/script/add"_s),
              (QList<QStringList>{{u"/system/script/add"_s, u"=name=s"_s, u"=comment=c"_s},
                                  {u"/system/script/add"_s, u"=name=s"_s}}));
    // Any other refusal is the caller's.
    sim.script(u"/system/script/add"_s, Behaviour::trapWith(u"failure: already have such name"_s));
    // Any other trap is not retried: the error reaches the caller, and the send count grows by one
    // to three.
    expectRouterError(failure(client().addWithComment(u"/system/script"_s, {u"=name=s"_s}, u"c"_s)),
                      u"الراوتر: failure: already have such name"_s, 400);
    EXPECT_EQ(sent(u"/system/script/add"_s).size(), 3);
}
