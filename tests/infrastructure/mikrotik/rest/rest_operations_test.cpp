// The operation families over REST where they differ from the API client: four adds in flight,
// whole-list lookups, chunked removals and reads, and the reboot that takes the router away.

#include "infrastructure/mikrotik/api/api_client_fixture.h"
#include "rest_client_fixture.h"

#include <QJsonDocument>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>

using namespace tavix;
using namespace tavix::mikrotik;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST_F(RestClientTest, AddsRunFourAtATimeAndExistingUsersCountAsAdded) {
    seedUsers(u"u"_s, 3); // u0, u1, u2 exist already
    QList<RouterHotspotUser> users;
    for (int i = 0; i < 10; ++i) {
        RouterHotspotUser user;
        user.name = u"u"_s + QString::number(i);
        user.profile = u"default"_s;
        users << user;
    }
    server.script(u"/ip/hotspot/user"_s, RestBehaviour::answerAfter(20ms).forMethod("PUT"));
    QStringList added = await(client().addHotspotUsers(users));
    added.sort();
    QStringList expected;
    for (const RouterHotspotUser &user : users) {
        expected << user.name;
    }
    expected.sort();
    EXPECT_EQ(added, expected);
    EXPECT_EQ(server.maxInFlight(), 4);
    EXPECT_EQ(sim.menu(u"/ip/hotspot/user"_s).size(), 10);
    const QJsonObject body = QJsonDocument::fromJson(server.requests("PUT", u"/ip/hotspot/user"_s).first().body).object();
    EXPECT_EQ(body.value(u"password"_s).toString(), QString()) << "the password is always sent";
}

TEST_F(RestClientTest, RemovalsReadTheWholeListAndSendChunksOfFifty) {
    seedUsers(u"u"_s, 115);
    QStringList names;
    for (int i = 0; i < 120; ++i) {
        names << u"u"_s + QString::number(i);
    }
    const RemoveUsersReport report = await(client().removeHotspotUsers(names));
    EXPECT_EQ(report.removed.size(), 115);
    EXPECT_EQ(report.notFound, (QStringList{u"u115"_s, u"u116"_s, u"u117"_s, u"u118"_s, u"u119"_s}));
    const QList<RestRequest> removals = server.requests("POST", u"/ip/hotspot/user/remove"_s);
    ASSERT_EQ(removals.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(removals.at(2).body).object().value(u".id"_s).toString().split(u',').size(), 15);
    EXPECT_TRUE(sim.menu(u"/ip/hotspot/user"_s).isEmpty());
}

TEST_F(RestClientTest, TextFilesAreReadInChunksByByteOffset) {
    const QString text = QString(70000, u'x');
    sim.addRow(u"/file"_s, {{u"name"_s, u"big.txt"_s}, {u"contents"_s, text}, {u"size"_s, u"70000"_s}});
    EXPECT_EQ(await(client().readTextFile(u"big.txt"_s)), text);
    QStringList offsets;
    for (const RestRequest &request : server.requests("POST", u"/file/read"_s)) {
        offsets << QJsonDocument::fromJson(request.body).object().value(u"offset"_s).toString();
    }
    EXPECT_EQ(offsets, (QStringList{u"0"_s, u"32000"_s, u"64000"_s}));

    const QString arabic = u"بطاقات الشبكة ١٢٣"_s;
    sim.addRow(u"/file"_s, {{u"name"_s, u"ar.txt"_s}, {u"contents"_s, arabic}, {u"size"_s, u"40"_s}});
    EXPECT_EQ(await(client().readTextFile(u"ar.txt"_s)), arabic);

    // One ASCII byte first, then two-byte letters: byte 32000 is the second half of a letter.
    const QString cut = u"x"_s + u"بطاقات"_s.repeated(6000);
    sim.addRow(u"/file"_s, {{u"name"_s, u"cut.txt"_s}, {u"contents"_s, cut}, {u"size"_s, u"72001"_s}});
    EXPECT_EQ(await(client().readTextFile(u"cut.txt"_s)), cut);
}

TEST_F(RestClientTest, ARebootCountsAsDoneOnlyWhenTheRequestWentOut) {
    server.script(u"/system/reboot"_s, RestBehaviour::closeConnection());
    await(client().rebootRouter());
    // The connection closed before any answer: the write is not sent a second time.
    EXPECT_EQ(server.requests("POST", u"/system/reboot"_s).size(), 1);

    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    RouterOsRestConfig c = config();
    c.host = u"127.0.0.1:"_s + QString::number(closedPort);
    resetClient(c);
    const std::exception_ptr error = failure(client().rebootRouter());
    EXPECT_NE(dynamic_cast<const RouterConnectException *>(asMikroTikException(error)), nullptr)
        << "a router that was never reached did not reboot";
}

TEST_F(RestClientTest, RemoteAccessSetUpNeedsTheApi) {
    expectRouterError(failure(client().enableRemoteAccess(true)), ClientRules::remoteAccessNeedsApiText);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
