/*
 * Tests the low-level API transport against the simulated router: tagged requests over one
 * connection, per-request timeouts, dropped and fatal sessions, mapping of socket failures to
 * connection errors, and certificate pinning over TLS. The helpers open a transport with
 * connectApiTransport, wrap it in an ApiConnection, log in, and then send word lists and wait for
 * each ApiResponse. Failures surface either as ApiProtocolException with a kind (trap, timeout,
 * lost, fatal) or, while opening, as MikroTikException, often a RouterConnectException carrying a
 * RouterConnectFailure kind.
 */
#include "infrastructure/mikrotik/api/api_connection.h"
#include "infrastructure/mikrotik/api/api_socket.h"
#include "infrastructure/mikrotik/net/hashes.h"
#include "router_sim.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using tavix::routersim::Behaviour;
using tavix::routersim::RouterSim;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds a loopback endpoint with a two-second connect timeout; TLS is off unless asked for.
ApiEndpoint endpoint(quint16 port, bool tls = false) {
    ApiEndpoint e;
    e.host = u"127.0.0.1"_s;
    e.port = port;
    e.tls = tls;
    e.connectTimeout = 2s;
    return e;
}

// Waits for the transport to open and wraps it in an ApiConnection; an opening failure throws out
// of waitFor.
std::unique_ptr<ApiConnection> open(const ApiEndpoint &e) {
    return std::make_unique<ApiConnection>(tavix::test::waitFor(connectApiTransport(e)));
}

// The failure of opening the endpoint, as the exception the client would raise.
std::exception_ptr openFailure(const ApiEndpoint &e, std::chrono::milliseconds limit = 10s) {
    // Returns the exception thrown while opening, or nullptr if the endpoint opened.
    try {
        tavix::test::waitFor(connectApiTransport(e), limit);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Sends one sentence and waits up to ten seconds; timeout, when given, is the request's own limit
// inside the connection.
ApiResponse call(ApiConnection &connection, QStringList words,
                 std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    return tavix::test::waitFor(connection.send(std::move(words), timeout), 10s);
}

// Logs in as admin with a 16-second request timeout, the same timeout the client tests use for
// /login.
void login(ApiConnection &connection, const QString &password) {
    tavix::test::waitFor(
        connection.send({u"/login"_s, u"=name=admin"_s, u"=password="_s + password}, 16s, false));
}

} // namespace

TEST(ApiTransport, CarriesTaggedRequestsToTheSimulatedRouter) {
    RouterSim sim;
    sim.setLogin(u"admin"_s, u"secret"_s);
    ASSERT_TRUE(sim.listen());
    sim.addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"card-1"_s}, {u"comment"_s, u"a=b ZQV=60"_s}});
    // answerAfter delays only the resource print, so the second request is answered first.
    sim.script(u"/system/resource/print"_s, Behaviour::answerAfter(150ms));
    auto connection = open(endpoint(sim.port()));
    login(*connection, u"secret"_s);

    // The slow request is answered after the fast one: replies come back matched by tag.
    auto slow = connection->send({u"/system/resource/print"_s});
    auto fast = connection->send({u"/ip/hotspot/user/print"_s, u"?name=card-1"_s});
    // The fast reply resolves while the slow one is still pending, which the in-flight count of 1
    // confirms. A comment containing '=' comes back whole.
    EXPECT_EQ(tavix::test::waitFor(std::move(fast)).rows.value(0).value(u"comment"_s), u"a=b ZQV=60"_s);
    EXPECT_EQ(connection->inFlight(), 1);
    EXPECT_EQ(tavix::test::waitFor(std::move(slow)).rows.value(0).value(u"board-name"_s), u"hAP ac2"_s);

    sim.script(u"/ip/hotspot/user/add"_s,
               Behaviour::trapWith(u"failure: already have user with such name"_s).once());
    // The scripted trap fails only this request, as an ApiProtocolException of kind trap; the
    // connection stays usable.
    try {
        call(*connection, {u"/ip/hotspot/user/add"_s, u"=name=card-1"_s});
        FAIL();
    } catch (const ApiProtocolException &e) {
        EXPECT_EQ(e.kind(), ApiErrorKind::trap);
    }
    // A successful add answers !done with a ret id that begins with '*'.
    EXPECT_EQ(call(*connection, {u"/ip/hotspot/user/add"_s, u"=name=card-2"_s}).done.value(u"ret"_s).left(1),
              u"*"_s);
}

TEST(ApiTransport, LateRepliesAndSilentRouters) {
    RouterSim sim;
    ASSERT_TRUE(sim.listen());
    auto connection = open(endpoint(sim.port()));
    login(*connection, QString());

    // A stalled request is older: the late one times out alone and its reply is ignored.
    sim.script(u"/tool/torch"_s, Behaviour::stallForever());
    sim.script(u"/system/identity/print"_s, Behaviour::answerAfter(400ms).once());
    // The torch request stalls under a 20-second limit, so it stays pending while the later
    // request times out.
    auto stalled = connection->send({u"/tool/torch"_s}, 20s);
    try {
        // The identity answer arrives after 400 ms, past the 100 ms limit, so this call fails with
        // a timeout. Its late reply must then be dropped and not matched to another request.
        call(*connection, {u"/system/identity/print"_s}, 100ms);
        FAIL();
    } catch (const ApiProtocolException &e) {
        EXPECT_EQ(e.kind(), ApiErrorKind::timeout);
    }
    EXPECT_EQ(call(*connection, {u"/system/identity/print"_s}).rows.value(0).value(u"name"_s), u"MikroTik"_s);
    // The connection survives because the older stalled request is still waiting on it.
    EXPECT_FALSE(connection->isClosed());

    // Alone and silent: the connection is dropped and the stalled request fails with it.
    connection.reset();
    connection = open(endpoint(sim.port()));
    login(*connection, QString());
    sim.script(u"/system/clock/print"_s, Behaviour::stallForever());
    try {
        // With only one request pending, its timeout closes the whole connection.
        call(*connection, {u"/system/clock/print"_s}, 100ms);
        FAIL();
    } catch (const ApiProtocolException &e) {
        EXPECT_EQ(e.kind(), ApiErrorKind::timeout);
    }
    EXPECT_TRUE(connection->isClosed());
    EXPECT_TRUE(tavix::test::waitUntil([&] { return sim.openConnections() <= 1; }));
    // Keeps the stalled task in scope until the end, so it is not destroyed while its request is
    // pending.
    Q_UNUSED(stalled);
}

TEST(ApiTransport, DroppedAndFatalConnections) {
    RouterSim sim;
    ASSERT_TRUE(sim.listen());
    auto connection = open(endpoint(sim.port()));
    login(*connection, QString());
    sim.script(u"/system/reboot"_s, Behaviour::dropConnection());
    try {
        // A dropped connection fails the pending request with kind lost.
        call(*connection, {u"/system/reboot"_s});
        FAIL();
    } catch (const ApiProtocolException &e) {
        EXPECT_EQ(e.kind(), ApiErrorKind::lost);
    }
    // A new connection is needed because the previous one was lost.
    connection = open(endpoint(sim.port()));
    login(*connection, QString());
    try {
        // /quit makes the simulated router end the session, which the transport reports as fatal
        // with the router's text.
        call(*connection, {u"/quit"_s});
        FAIL();
    } catch (const ApiProtocolException &e) {
        EXPECT_EQ(e.kind(), ApiErrorKind::fatal);
        EXPECT_EQ(e.message(), u"session terminated on request"_s);
    }
}

TEST(ApiTransport, OpeningFailuresBecomeRouterErrors) {
    // A port nobody listens on.
    QTcpServer probe;
    // Binding and then closing a listener yields a local port that very likely has no listener, so
    // the connect is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const auto refused = openFailure(endpoint(closedPort));
    const auto *refusedError = dynamic_cast<const RouterConnectException *>(asMikroTikException(refused));
    ASSERT_NE(refusedError, nullptr);
    EXPECT_EQ(refusedError->kind(), RouterConnectFailure::refused);
    // The refused message names the port and the host, and points to the API service setting.
    EXPECT_EQ(refusedError->message(),
              u"المنفذ "_s + QString::number(closedPort) +
                  u" مغلق على الراوتر (127.0.0.1) — فعّل خدمة api في IP → Services"_s);

    // A name that does not resolve.
    ApiEndpoint unknown = endpoint(8728);
    // The .invalid top-level name is reserved and never resolves, so the failure is classed as
    // unreachable.
    unknown.host = u"no-such-router.invalid"_s;
    const auto lookupFailure = openFailure(unknown);
    const auto *lookup = dynamic_cast<const RouterConnectException *>(asMikroTikException(lookupFailure));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->kind(), RouterConnectFailure::unreachable);
    EXPECT_EQ(lookup->message(), u"تعذر العثور على الراوتر (no-such-router.invalid) — تحقق من العنوان"_s);

    // A listener that accepts TCP but never completes the TLS handshake.
    QTcpServer silent;
    // The listener accepts TCP but never speaks TLS, so only the 300 ms connect timeout ends the
    // handshake.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ApiEndpoint tls = endpoint(silent.serverPort(), true);
    tls.connectTimeout = 300ms;
    const auto timeoutFailure = openFailure(tls);
    const auto *timeout = dynamic_cast<const RouterConnectException *>(asMikroTikException(timeoutFailure));
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(timeout->kind(), RouterConnectFailure::timeout);
    EXPECT_EQ(timeout->message(),
              u"انتهت مهلة الاتصال بالراوتر (127.0.0.1:"_s + QString::number(silent.serverPort()) +
                  u") — تأكد أنك على نفس الشبكة وأن خدمة api-ssl مسموحة من عنوانك (Available From)"_s);
    // A timeout carries no details text.
    EXPECT_EQ(timeout->details(), std::nullopt);
}

TEST(ApiTransport, PinsTheCertificateOnFirstUseAndRefusesAnother) {
    // Two different self-signed certificates serve as the pinned one and the impostor.
    const Certificate first = selfSigned(u"router-a"_s);
    const Certificate second = selfSigned(u"router-b"_s);
    // The fingerprint form is openssl's own.
    const QString openssl = runTool(
        u"openssl"_s, {u"x509"_s, u"-noout"_s, u"-fingerprint"_s, u"-sha256"_s, u"-in"_s, first.certFile});
    // The fingerprint is the text after '=' in openssl's output. For SHA-256 that is 32 bytes as
    // colon-separated hex, 32*2 + 31 = 95 characters.
    EXPECT_EQ(net::fingerprintOf(first.certificate.toDer()), openssl.section(u'=', 1));
    EXPECT_EQ(net::fingerprintOf(first.certificate.toDer()).size(), 95);

    RouterSim a;
    ASSERT_TRUE(a.listenTls(first.certificate, first.key));
    ApiEndpoint e = endpoint(a.tlsPort(), true);
    auto connection = open(e);
    login(*connection, QString());
    EXPECT_EQ(call(*connection, {u"/system/identity/print"_s}).rows.size(), 1);
    // Without a pin, the first TLS connect records the seen fingerprint in the endpoint's shared
    // trust object.
    EXPECT_EQ(e.trust->lastSeen(), net::fingerprintOf(first.certificate.toDer()));
    // captureFirstUse hands out the first-seen fingerprint once, so the caller can store it; later
    // calls return nullopt.
    EXPECT_EQ(e.trust->captureFirstUse(), e.trust->lastSeen());
    EXPECT_EQ(e.trust->captureFirstUse(), std::nullopt); // once only

    // Another certificate behind the same pin.
    RouterSim b;
    ASSERT_TRUE(b.listenTls(second.certificate, second.key));
    // The same trust object, now pinned to the first certificate, meets the second router.
    e.port = b.tlsPort();
    const auto refused = openFailure(e);
    const MikroTikException *error = asMikroTikException(refused);
    ASSERT_NE(error, nullptr);
    // A pin mismatch is a plain MikroTikException, not a connection failure, and its details give
    // both fingerprints.
    EXPECT_EQ(dynamic_cast<const RouterConnectException *>(error), nullptr);
    EXPECT_EQ(
        error->message(),
        u"بصمة شهادة API-SSL للراوتر (127.0.0.1:"_s + QString::number(b.tlsPort()) +
            u") تغيّرت! قد يكون الاتصال معترَضاً. إن كنت غيّرت الشهادة بنفسك فأعد تعيين الشهادة الموثوقة من الإعدادات."_s);
    EXPECT_EQ(error->details(), u"expected "_s + net::fingerprintOf(first.certificate.toDer()) + u" got "_s +
                                    net::fingerprintOf(second.certificate.toDer()));
    // The mismatch stays: even the right router is now reported with it.
    e.port = a.tlsPort();
    // Connecting again to the router that matches the pin still succeeds.
    EXPECT_NO_THROW(tavix::test::waitFor(connectApiTransport(e)));
}

TEST(ApiTransport, ACertificateTheSystemTrustsIsNotPinned) {
    const auto [authority, router] = authorityAndRouter();
    RouterSim sim;
    ASSERT_TRUE(sim.listenTls(router.certificate, router.key));
    ApiEndpoint e = endpoint(sim.tlsPort(), true);
    // The test authority is trusted for this endpoint, so the router's chain verifies normally.
    e.trustedAuthorities = QList<QSslCertificate>{authority.certificate};
    e.trust = std::make_shared<net::CertTrust>(u"AA:BB"_s); // a pin that matches nothing
    auto connection = open(e);
    login(*connection, QString());
    EXPECT_EQ(call(*connection, {u"/system/identity/print"_s}).rows.size(), 1);
    // A certificate that passes normal verification is neither recorded nor compared, so even a
    // pin that matches nothing causes no mismatch.
    EXPECT_EQ(e.trust->lastSeen(), std::nullopt);
    EXPECT_EQ(e.trust->mismatch(), std::nullopt);
}

// mapApiSocketError turns a socket failure into a RouterConnectException. The message depends on
// the kind, and an IPv6 host is bracketed when the port is shown.
TEST(ApiSocketErrors, MapEveryFailureKind) {
    ApiEndpoint e = endpoint(8728);
    e.host = u"fe80::1"_s;
    struct Case {
        SocketFailure failure;
        std::optional<RouterConnectFailure> kind;
        QString message;
    };
    // Each case gives the socket failure (TLS flag, error string, native text, native code) with
    // the kind and message it must map to. A refusal is recognised from the error string, from the
    // native text, or from a native code alone, as the 10061 and 61 cases show.
    const Case cases[] = {
        {{false, u"Connection refused"_s, u""_s, std::nullopt},
         RouterConnectFailure::refused,
         u"المنفذ 8728 مغلق على الراوتر (fe80::1) — فعّل خدمة api في IP → Services"_s},
        {{false, u"error"_s, u"Verbindung verweigert"_s, 10061},
         RouterConnectFailure::refused,
         u"المنفذ 8728 مغلق على الراوتر (fe80::1) — فعّل خدمة api في IP → Services"_s},
        {{false, u"x"_s, u""_s, 61},
         RouterConnectFailure::refused,
         u"المنفذ 8728 مغلق على الراوتر (fe80::1) — فعّل خدمة api في IP → Services"_s},
        {{false, u"Operation timed out"_s, u""_s, std::nullopt},
         RouterConnectFailure::timeout,
         u"انتهت مهلة الاتصال بالراوتر ([fe80::1]:8728) — تأكد أنك على نفس الشبكة وأن خدمة api مسموحة من عنوانك"_s},
        {{false, u"Failed host lookup: 'x'"_s, u""_s, std::nullopt},
         RouterConnectFailure::unreachable,
         u"تعذر العثور على الراوتر (fe80::1) — تحقق من العنوان"_s},
        {{false, u"Network unreachable"_s, u""_s, 101},
         RouterConnectFailure::unreachable,
         u"تعذر الوصول إلى الراوتر ([fe80::1]:8728) — تأكد أنك على نفس الشبكة"_s},
        {{true, u"The remote host closed the connection"_s, u""_s, std::nullopt},
         RouterConnectFailure::tls,
         u"فشل اتصال API-SSL الآمن بالراوتر ([fe80::1]:8728) — عيّن شهادة لخدمة api-ssl في IP → Services أو عطّل الاتصال المشفّر"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const auto mapped = mapApiSocketError(c.failure, e);
        const auto *error = asMikroTikException(mapped);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message(), c.message);
        const auto *connect = dynamic_cast<const RouterConnectException *>(error);
        ASSERT_NE(connect, nullptr);
        EXPECT_EQ(connect->kind(), *c.kind);
    }
    const auto passed = std::make_exception_ptr(MikroTikException(u"x"_s, 401));
    // An exception that is already a MikroTikException passes through as the same exception_ptr.
    EXPECT_EQ(mapApiSocketError(passed, e), passed);
    const auto other = mapApiSocketError(std::make_exception_ptr(std::runtime_error("?")), e);
    // Any other exception becomes a generic connect error naming host and port.
    EXPECT_EQ(asMikroTikException(other)->message(), u"تعذر الاتصال بالراوتر ([fe80::1]:8728)"_s);
}
