// The connect button against the simulated router on 127.0.0.1: plain and TLS, API and REST,
// MNDP answered on loopback and a sweep of the loopback network.

#include "settings_fixture.h"

#include "infrastructure/mikrotik/api/test_certificates.h"
#include "rest_server.h"
#include "mndp_responder.h"
#include "router_sim.h"

#include <QTcpServer>

using namespace tavix;
using namespace tavix::settings_screen;
using namespace Qt::StringLiterals;

namespace {

using routersim::MndpResponder;

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // free again once the server goes
}

class ConnectionTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        sim.setLogin(u"admin"_s, u"pw"_s);
        ASSERT_TRUE(sim.listen());
    }
    std::unique_ptr<SettingsController> formFor(const QString &host, const QString &apiPort, const QString &mode) {
        store(u"router.connectionMode"_s, mode);
        auto c = open();
        c->setHost(host);
        c->setApiPort(apiPort);
        c->setPassword(u"pw"_s);
        return c;
    }
    void connect(SettingsController &c) { test::waitFor(c.runConnectionTest(), std::chrono::seconds(60)); }

    routersim::RouterSim sim;
};

TEST_F(ConnectionTest, AnAnsweringRouterIsShownAndTheFormSavedAtOnce) {
    const QString port = QString::number(sim.port());
    auto c = formFor(u"127.0.0.1"_s, port, u"api"_s);
    connect(*c);
    EXPECT_TRUE(c->statusSuccess());
    EXPECT_EQ(c->statusText(), u"متصل عبر API (المنفذ "_s + port + u") — MikroTik — RouterOS 7.14.3 (stable) — hAP ac2 — CPU 3%"_s);
    EXPECT_TRUE(c->showAutoSaved());
    EXPECT_FALSE(c->connecting());
    EXPECT_EQ(stored(u"router.host"_s), u"127.0.0.1"_s);
    EXPECT_EQ(stored(u"router.connectionMode"_s), u"api"_s);
    EXPECT_EQ(stored(u"router.lastIp"_s), u"127.0.0.1"_s);
    EXPECT_EQ(secrets->value(u"router.password"_s), std::optional<QString>(u"pw"_s));
}

TEST_F(ConnectionTest, AnApiSetUpThatOnlyRestAnswersIsSavedAsRest) {
    routersim::RestServer rest(sim);
    ASSERT_TRUE(rest.listen());
    auto c = formFor(u"127.0.0.1:"_s + QString::number(rest.port()), QString::number(closedPort()), u"api"_s);
    connect(*c);
    EXPECT_TRUE(c->statusSuccess());
    EXPECT_EQ(c->statusText(), u"متصل عبر REST — MikroTik — RouterOS 7.14.3 (stable) — hAP ac2 — CPU 3%"_s);
    EXPECT_TRUE(c->restMode());
    EXPECT_EQ(stored(u"router.connectionMode"_s), u"rest"_s);
}

TEST_F(ConnectionTest, AnApiPortTypedAfterTheHostIsTheOneTestedAndSaved) {
    const QString port = QString::number(sim.port());
    auto c = formFor(u"127.0.0.1:"_s + port, QString(), u"api"_s);
    connect(*c);
    EXPECT_TRUE(c->statusSuccess());
    EXPECT_EQ(c->statusText(), u"متصل عبر API (المنفذ "_s + port + u") — MikroTik — RouterOS 7.14.3 (stable) — hAP ac2 — CPU 3%"_s);
    EXPECT_EQ(c->host(), u"127.0.0.1"_s);
    EXPECT_EQ(c->apiPort(), port);
    EXPECT_FALSE(c->dirty());
    EXPECT_EQ(stored(u"router.host"_s), u"127.0.0.1"_s);
    EXPECT_EQ(stored(u"router.apiPort"_s), port);
    EXPECT_EQ(stored(u"router.connectionMode"_s), u"api"_s);
}

TEST_F(ConnectionTest, AnAutomaticSetUpStoresTheModeThatAnswered) {
    auto c = formFor(u"127.0.0.1"_s, QString::number(sim.port()), u"auto"_s);
    connect(*c);
    EXPECT_TRUE(c->statusSuccess());
    EXPECT_EQ(stored(u"router.connectionMode"_s), u"auto"_s);
    EXPECT_EQ(stored(u"router.detectedMode"_s), u"api@127.0.0.1"_s);
}

TEST_F(ConnectionTest, ANewTlsRouterIsPinnedAndAChangedCertificateIsReportedAndNotSaved) {
    const auto certificate = mikrotik::test::selfSigned(u"router"_s);
    routersim::RouterSim tlsSim;
    tlsSim.setLogin(u"admin"_s, u"pw"_s);
    ASSERT_TRUE(tlsSim.listenTls(certificate.certificate, certificate.key));
    const QString port = QString::number(tlsSim.tlsPort());
    store(u"router.tls"_s, u"1"_s);
    auto c = formFor(u"127.0.0.1"_s, port, u"api"_s);
    connect(*c);
    ASSERT_TRUE(c->statusSuccess()) << c->statusText().toStdString();
    const QString openssl =
        mikrotik::test::runTool(u"openssl"_s, {u"x509"_s, u"-noout"_s, u"-fingerprint"_s, u"-sha256"_s, u"-in"_s,
                                               certificate.certFile});
    const QString fingerprint = openssl.section(u'=', 1).trimmed();
    ASSERT_FALSE(fingerprint.isEmpty());
    EXPECT_EQ(stored(u"router.apiCertSha256"_s), fingerprint);
    c.reset();

    // The same router, now with another certificate: reported as changed, nothing looked for or saved.
    MndpResponder mndp({MndpResponder::announcement("other", 0x7f000001)});
    discovery.targetPort = mndp.port();
    const auto other = mikrotik::test::selfSigned(u"impostor"_s);
    routersim::RouterSim impostor;
    impostor.setLogin(u"admin"_s, u"pw"_s);
    ASSERT_TRUE(impostor.listenTls(other.certificate, other.key));
    store(u"router.apiPort"_s, QString::number(impostor.tlsPort()));
    auto again = open();
    again->setPassword(u"pw"_s);
    connect(*again);
    EXPECT_FALSE(again->statusSuccess());
    EXPECT_TRUE(again->statusText().startsWith(u"بصمة شهادة API-SSL للراوتر (127.0.0.1:"_s + QString::number(impostor.tlsPort()) +
                                               u") تغيّرت!"_s))
        << again->statusText().toStdString();
    EXPECT_EQ(mndp.requests(), 0);
    EXPECT_EQ(stored(u"router.apiCertSha256"_s), fingerprint);
    EXPECT_EQ(stored(u"router.lastIp"_s), u"127.0.0.1"_s); // from the first test only
    EXPECT_EQ(again->host(), u"127.0.0.1"_s);
}

TEST_F(ConnectionTest, AnEmptyHostIsFoundThroughMndpAndSaved) {
    MndpResponder mndp({MndpResponder::announcement("office", 0x7f000001)});
    discovery.targetPort = mndp.port();
    auto c = formFor(QString(), QString::number(sim.port()), u"api"_s);
    connect(*c);
    EXPECT_GE(mndp.requests(), 1);
    EXPECT_TRUE(c->statusSuccess()) << c->statusText().toStdString();
    EXPECT_EQ(c->host(), u"127.0.0.1"_s);
    EXPECT_EQ(stored(u"router.host"_s), u"127.0.0.1"_s);
}

TEST_F(ConnectionTest, ARefusedTypedHostIsNotTriedAgainAndNothingElseIsFound) {
    store(u"router.host"_s, u"127.0.0.1"_s);
    auto c = formFor(u"127.0.0.1"_s, QString::number(sim.port()), u"api"_s);
    c->setPassword(u"wrong"_s);
    connect(*c);
    EXPECT_FALSE(c->statusSuccess());
    EXPECT_EQ(c->statusText(),
              u"لم يُعثر على راوتر على الشبكة. تأكّد من اتصال هاتفك بشبكة الراوتر، أو اكتب العنوان يدوياً (الافتراضي 192.168.88.1)."_s);
    EXPECT_EQ(sim.received(u"/login"_s).size(), 1);
}

TEST_F(ConnectionTest, AHostFoundOnlyByTheSweepGetsNoRestLogin) {
    routersim::RestServer web(sim);
    if (!web.listen(80)) {
        GTEST_SKIP() << "port 80 of 127.0.0.1 is taken";
    }
    scan.networks = QStringList{u"127.0.0"_s};
    scan.apiPorts = {closedPort()};
    scan.webPorts = {80};
    auto c = formFor(QString(), QString::number(closedPort()), u"api"_s);
    connect(*c);
    EXPECT_FALSE(c->statusSuccess());
    EXPECT_EQ(c->statusText(), u"عُثر على أجهزة لكن تعذّر الدخول — تأكّد من اسم المستخدم وكلمة المرور."_s);
    EXPECT_TRUE(web.requests().isEmpty());
    EXPECT_EQ(stored(u"router.host"_s), u"-"_s);
}

TEST_F(ConnectionTest, AnInvalidPortStopsBeforeAnyTraffic) {
    auto c = formFor(u"127.0.0.1"_s, u"70000"_s, u"api"_s);
    connect(*c);
    EXPECT_EQ(c->statusText(), u"منفذ API غير صالح (1 - 65535)"_s);
    EXPECT_EQ(sim.connectionCount(), 0);
}

TEST_F(ConnectionTest, AGuestIsStoppedBeforeAnyTraffic) {
    auto c = formFor(u"127.0.0.1"_s, QString::number(sim.port()), u"api"_s);
    account->signInAsGuest();
    connect(*c);
    EXPECT_EQ(account->prompts, 1);
    EXPECT_EQ(sim.connectionCount(), 0);
    EXPECT_EQ(c->statusText(), QString());
}

} // namespace
