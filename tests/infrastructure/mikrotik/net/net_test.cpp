/*
 * Tests the router network helpers: digest and fingerprint text, certificate pinning on first use,
 * and the mapping of platform connection failures to router errors. It also covers MNDP reply
 * parsing, discovery over loopback and subnet scanning. Replies are built as a fixed header
 * followed by type-length-value entries. One case table feeds both the parser test and a
 * cross-check against tshark, which reads the cases from a capture file that pcapOf writes.
 * Discovery and scanning use a local UDP responder and TCP servers on loopback addresses, so no
 * router is needed.
 */
#include "infrastructure/mikrotik/net/cert_trust.h"
#include "infrastructure/mikrotik/net/hashes.h"
#include "infrastructure/mikrotik/net/mndp.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::net;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Encodes an entry as a big-endian 16-bit type, a big-endian 16-bit length, then the value.
// `declaredLength` lets a case claim more bytes than follow: `tlv(7, "7.1", 40)` declares 40 but
// carries 3.
QByteArray tlv(quint16 type, const QByteArray &value, int declaredLength = -1) {
    QByteArray out(4, '\0');
    qToBigEndian<quint16>(type, out.data());
    qToBigEndian<quint16>(static_cast<quint16>(declaredLength < 0 ? value.size() : declaredLength),
                          out.data() + 2);
    return out + value;
}

// Prepends the fixed four-byte header that every well-formed case begins with.
QByteArray reply(const QList<QByteArray> &entries) {
    QByteArray out = QByteArray::fromHex("00000001");
    for (const auto &entry : entries) {
        out += entry;
    }
    return out;
}

const QByteArray macEntry = tlv(1, QByteArray::fromHex("4c5e0c112233"));

struct MndpCase {
    const char *name;
    QByteArray datagram;
    // Empty when the parser must reject the datagram.
    std::optional<DiscoveredRouter> router;
};

// The cases show the parser's rules. A missing address entry, or one of 16 bytes, falls back to
// the sender address passed to parse. A later entry of the same type overrides an earlier one. A
// truncated entry after a complete one keeps the fields read so far, but a datagram with no
// complete entry yields nothing.
QList<MndpCase> mndpCases() {
    auto router = [](QString address, QString identity, QString board, QString version) {
        DiscoveredRouter r;
        r.address = std::move(address);
        r.identity = std::move(identity);
        r.board = std::move(board);
        r.version = std::move(version);
        return std::optional<DiscoveredRouter>(r);
    };
    return {
        {"full",
         reply({macEntry, tlv(5, " Office "), tlv(7, "7.15.3 (stable)"), tlv(12, "hAP ac2"),
                tlv(17, QByteArray::fromHex("c0a85801"))}),
         router(u"192.168.88.1"_s, u"Office"_s, u"hAP ac2"_s, u"7.15.3 (stable)"_s)},
        {"no ipv4 entry", reply({tlv(5, "gw")}), router(u"10.0.0.5"_s, u"gw"_s, u""_s, u""_s)},
        {"ipv6 in the ipv4 entry", reply({tlv(17, QByteArray(16, '\x01')), tlv(12, "RB750")}),
         router(u"10.0.0.5"_s, u""_s, u"RB750"_s, u""_s)},
        {"later entry wins", reply({tlv(5, "first"), tlv(5, "second")}),
         router(u"10.0.0.5"_s, u"second"_s, u""_s, u""_s)},
        {"truncated after one entry", reply({tlv(5, "gw"), tlv(7, "7.1", 40)}),
         router(u"10.0.0.5"_s, u"gw"_s, u""_s, u""_s)},
        {"seven bytes", QByteArray::fromHex("00000001000500"), std::nullopt},
        {"single entry too long", reply({tlv(5, "abcd", 200)}), std::nullopt},
        {"header only", QByteArray::fromHex("0000000100"), std::nullopt},
    };
}

// A pcap file with each datagram sent from 10.0.0.5:5678 to the broadcast address.
QByteArray pcapOf(const QList<QByteArray> &datagrams) {
    // Each packet is a 16-byte record header followed by a frame made of a link header, a 20-byte
    // IPv4 header, an 8-byte UDP header and the payload.
    QByteArray file = QByteArray::fromHex("d4c3b2a1020004000000000000000000ffff000001000000");
    for (const QByteArray &payload : datagrams) {
        QByteArray udp(8, '\0');
        qToBigEndian<quint16>(5678, udp.data());
        qToBigEndian<quint16>(5678, udp.data() + 2);
        // The UDP length covers its own 8-byte header plus the payload, for example 8 + 11 = 19
        // for an 11-byte payload. Its checksum stays zero.
        qToBigEndian<quint16>(static_cast<quint16>(8 + payload.size()), udp.data() + 4);
        QByteArray ip = QByteArray::fromHex("4500000000004000401100000a000005ffffffff");
        // The IPv4 total length is 20 + 8 + payload, written at offset 2 before the checksum is
        // computed over the header.
        qToBigEndian<quint16>(static_cast<quint16>(20 + udp.size() + payload.size()), ip.data() + 2);
        quint32 sum = 0;
        // Sums the ten 16-bit words of the header, folds the carries back into the low 16 bits,
        // and stores the one's complement at offset 10.
        for (int i = 0; i < 20; i += 2) {
            sum += qFromBigEndian<quint16>(ip.constData() + i);
        }
        while (sum >> 16) {
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        qToBigEndian<quint16>(static_cast<quint16>(~sum), ip.data() + 10);
        const QByteArray frame = QByteArray::fromHex("ffffffffffff4c5e0c1122330800") + ip + udp + payload;
        QByteArray record(16, '\0');
        // The captured length and the original length at offsets 8 and 12 are both the full frame
        // size, so the capture is untruncated.
        qToLittleEndian<quint32>(static_cast<quint32>(frame.size()), record.data() + 8);
        qToLittleEndian<quint32>(static_cast<quint32>(frame.size()), record.data() + 12);
        file += record + frame;
    }
    return file;
}

// Answers every discovery request with the given replies.
class MndpResponder {
public:
    // Binds an ephemeral loopback port. Each datagram received counts as one request and is
    // answered with every reply, in list order, sent back to the sender's address and port.
    explicit MndpResponder(QList<QByteArray> replies)
        : m_replies(std::move(replies)) {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram request = m_socket.receiveDatagram();
                ++requests;
                for (const QByteArray &r : m_replies) {
                    m_socket.writeDatagram(r, request.senderAddress(),
                                           static_cast<quint16>(request.senderPort()));
                }
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }
    int requests = 0;

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_replies;
};

// Targets a loopback responder with short gaps and timeouts so a test runs in well under a second.
// The empty candidate list means no probing unless a test sets one.
DiscoveryOptions loopbackDiscovery(quint16 targetPort) {
    DiscoveryOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    options.bindPort = 0;
    options.target = QHostAddress::LocalHost;
    options.targetPort = targetPort;
    options.requestGap = 30ms;
    options.listenTime = 300ms;
    options.probeTimeout = 300ms;
    options.probeCandidates = QStringList{};
    return options;
}

} // namespace

// Known test vectors for SHA-256 and MD5. A fingerprint is the SHA-256 of the input as upper-case
// hex byte pairs joined by colons.
TEST(Hashes, DigestsAndFingerprints) {
    EXPECT_EQ(hexOf(sha256({})), u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s);
    EXPECT_EQ(hexOf(sha256("abc")), u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    EXPECT_EQ(hexOf(md5("")), u"d41d8cd98f00b204e9800998ecf8427e"_s);
    EXPECT_EQ(
        fingerprintOf("abc"),
        u"BA:78:16:BF:8F:01:CF:EA:41:41:40:DE:5D:AE:22:23:B0:03:61:A3:96:17:7A:9C:B4:10:FF:61:F2:00:15:AD"_s);
}

// With no pin, the first certificate is accepted and becomes the value captureFirstUse returns. A
// different certificate then fails and is recorded as the mismatch, which a later matching check
// does not clear.
TEST(CertTrust, TrustsOnFirstUseThenPins) {
    CertTrust fresh;
    EXPECT_TRUE(fresh.check("cert-a"));
    EXPECT_EQ(fresh.captureFirstUse(), fingerprintOf("cert-a"));
    EXPECT_FALSE(fresh.check("cert-b"));
    EXPECT_EQ(fresh.mismatch(), fingerprintOf("cert-b"));
    EXPECT_TRUE(fresh.check("cert-a"));
    EXPECT_EQ(fresh.mismatch(), fingerprintOf("cert-b")); // never cleared

    EXPECT_EQ(CertTrust(u""_s).pinned(), std::nullopt);
    CertTrust lowerCase(fingerprintOf("cert-a").toLower());
    EXPECT_FALSE(lowerCase.check("cert-a")); // pins compare as exact text
    CertTrust plain;
    EXPECT_EQ(plain.captureFirstUse(), std::nullopt); // nothing seen, nothing pinned
}

TEST(CertTrust, MapsPlatformFailures) {
    using Kind = PlatformFailure::Kind;
    const QString label = u"[fe80::1]:443"_s;
    struct Case {
        PlatformFailure failure;
        std::optional<RouterConnectFailure> kind; // none: a plain router failure
        QString message;
    };
    // Each case pairs a failure with the connect kind it must map to, or none for a plain router
    // failure, and the message shown. The second case shows that a handshake failure reported by
    // the HTTP client still maps to the TLS kind.
    const Case cases[] = {
        {{Kind::tls, u"handshake failed"_s, {}, {}, false},
         RouterConnectFailure::tls,
         u"فشل اتصال HTTPS الآمن بالراوتر ([fe80::1]:443) — تأكد من تفعيل www-ssl وشهادته، أو استخدم طريقة API"_s},
        {{Kind::httpClient, u"SSL Handshake failed"_s, {}, {}, false},
         RouterConnectFailure::tls,
         u"فشل اتصال HTTPS الآمن بالراوتر ([fe80::1]:443) — تأكد من تفعيل www-ssl وشهادته، أو استخدم طريقة API"_s},
        {{Kind::socket, u"Connection failed"_s, u"No connection could be made"_s, 10061, false},
         RouterConnectFailure::refused,
         u"الراوتر ([fe80::1]:443) رفض الاتصال — فعّل خدمة www أو www-ssl وتأكد من المنفذ"_s},
        {{Kind::socket, u"Connection timed out"_s, {}, {}, false},
         RouterConnectFailure::timeout,
         u"انتهت مهلة الاتصال بالراوتر ([fe80::1]:443) — تأكد أنك على نفس الشبكة وأن الخدمة مفعّلة"_s},
        {{Kind::socket, u"Connection timed out"_s, u"connection reset by peer"_s, {}, false},
         std::nullopt,
         u"تعذر الوصول إلى الراوتر ([fe80::1]:443) — تأكد أنك على نفس الشبكة"_s},
        {{Kind::httpClient, u"Failed host lookup"_s, {}, {}, true},
         RouterConnectFailure::unreachable,
         u"تعذر العثور على الراوتر ([fe80::1]:443) — تحقق من العنوان"_s},
    };
    const CertTrust trust;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const auto mapped = mapPlatformError(c.failure, label, trust);
        const MikroTikException *error = asMikroTikException(mapped);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message(), c.message);
        const auto *connect = dynamic_cast<const RouterConnectException *>(error);
        // The kind is compared only when the error is a connect exception, so a plain router error
        // must match an empty expectation.
        EXPECT_EQ(connect ? std::optional(connect->kind()) : std::nullopt, c.kind);
        EXPECT_TRUE(error->details().has_value());
    }
    // An `other` failure maps to no exception at all.
    EXPECT_EQ(mapPlatformError({Kind::other, u"x"_s, {}, {}, false}, label, trust), nullptr);

    CertTrust pinned(fingerprintOf("a"));
    // Recording a mismatch on the pinned trust makes the next mapped failure report the changed
    // fingerprint, whatever the failure text was.
    pinned.check("b");
    const auto mismatch =
        mapPlatformError({Kind::httpClient, u"socket closed"_s, {}, {}, true}, label, pinned);
    const MikroTikException *error = asMikroTikException(mismatch);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(dynamic_cast<const RouterConnectException *>(error), nullptr);
    EXPECT_TRUE(error->message().startsWith(u"بصمة شهادة HTTPS للراوتر ([fe80::1]:443) تغيّرت!"_s));
    EXPECT_EQ(error->details(), u"expected "_s + fingerprintOf("a") + u" got "_s + fingerprintOf("b"));
}

TEST(Mndp, ParsesReplies) {
    for (const auto &c : mndpCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mndp::parse(c.datagram, u"10.0.0.5"_s), c.router);
    }
    // Text is one character per byte, without UTF-8 decoding.
    const auto latin = Mndp::parse(reply({tlv(5, u"راوتر"_s.toUtf8())}), u"10.0.0.5"_s);
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->identity, QString::fromLatin1(u"راوتر"_s.toUtf8()));
    // An empty sender address makes even a valid reply parse to nothing.
    EXPECT_EQ(Mndp::parse(reply({tlv(5, "x")}), u""_s), std::nullopt);

    DiscoveredRouter r;
    r.address = u"192.168.88.1"_s;
    // The subtitle joins the non-empty parts with " · " and prefixes the version with "RouterOS".
    EXPECT_EQ(r.subtitle(), u"192.168.88.1"_s);
    r.board = u"hAP ac²"_s;
    r.version = u"7.15.3"_s;
    EXPECT_EQ(r.subtitle(), u"192.168.88.1 · hAP ac² · RouterOS 7.15.3"_s);
}

TEST(Mndp, AgreesWithTheWiresharkDissector) {
    const QString tshark = QStandardPaths::findExecutable(u"tshark"_s);
    if (tshark.isEmpty()) {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh installs it)";
    }
    QList<QByteArray> datagrams;
    const auto cases = mndpCases();
    for (const auto &c : cases) {
        datagrams << c.datagram;
    }
    const QString path = tavix::test::scratchDir() + u"/mndp.pcap"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pcapOf(datagrams));
    file.close();

    QProcess process;
    // The -d option decodes UDP port 5678 as MNDP, and the fields output prints one tab-separated
    // line per packet. `occurrence=l` takes the last occurrence of a field, matching the parser's
    // "later entry wins" rule.
    process.start(tshark, {u"-r"_s, path, u"-d"_s, u"udp.port==5678,mndp"_s, u"-T"_s, u"fields"_s, u"-E"_s,
                           u"occurrence=l"_s, u"-e"_s, u"mndp.identity"_s, u"-e"_s, u"mndp.version"_s,
                           u"-e"_s, u"mndp.board"_s, u"-e"_s, u"mndp.ipv4address"_s});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    // The split can leave a trailing empty line, so at least one line per case is required rather
    // than an exact count.
    ASSERT_GE(lines.size(), cases.size()) << process.readAllStandardError().toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QStringList fields = lines[i].split(u'\t');
        const auto ours = Mndp::parse(cases[i].datagram, u"10.0.0.5"_s);
        const DiscoveredRouter none;
        // Rejected cases are compared with an empty router, so tshark must also report empty
        // fields for them.
        const DiscoveredRouter &r = ours ? *ours : none;
        EXPECT_EQ(fields.value(0).trimmed(), r.identity);
        EXPECT_EQ(fields.value(1).trimmed(), r.version);
        EXPECT_EQ(fields.value(2).trimmed(), r.board);
        // An address entry counts only when it is exactly four bytes; the dissector reads the
        // first four of a longer one, so compare where ours came from the entry.
        if (ours && ours->address != u"10.0.0.5"_s) {
            EXPECT_EQ(fields.value(3), r.address);
        }
    }
}

TEST(Mndp, DiscoversOnLoopbackAndProbesWhenNobodyAnswers) {
    MndpResponder responder({reply({tlv(5, "old"), tlv(17, QByteArray::fromHex("c0a8580a"))}),
                             reply({tlv(5, "new"), tlv(17, QByteArray::fromHex("c0a8580a"))}),
                             reply({tlv(5, "two"), tlv(17, QByteArray::fromHex("c0a85802"))})});
    // Two replies share one address; only the later identity is kept. Results are ordered by
    // address text, so .10 sorts before .2. The responder must have seen exactly two requests.
    const auto routers = tavix::test::waitFor(Mndp::discover(loopbackDiscovery(responder.port())));
    EXPECT_EQ(responder.requests, 2);
    ASSERT_EQ(routers.size(), 2);
    EXPECT_EQ(routers[0].address, u"192.168.88.10"_s); // text order
    EXPECT_EQ(routers[0].identity, u"new"_s);
    EXPECT_EQ(routers[1].address, u"192.168.88.2"_s);

    QTcpServer api;
    ASSERT_TRUE(api.listen(QHostAddress::LocalHost));
    DiscoveryOptions silent = loopbackDiscovery(responder.port() + 1 == 0 ? 1 : 9);
    silent.probePort = api.serverPort();
    silent.probeCandidates = QStringList{u"127.0.0.1"_s, u"127.0.0.2"_s};
    const auto probed = tavix::test::waitFor(Mndp::discover(silent));
    ASSERT_EQ(probed.size(), 1);
    EXPECT_EQ(probed[0].address, u"127.0.0.1"_s);
    EXPECT_TRUE(probed[0].foundByProbe);
}

TEST(Discovery, CandidatesAndPrivateNetworks) {
    const QList<QHostAddress> addresses{QHostAddress(u"192.168.1.23"_s), QHostAddress(u"10.5.6.7"_s),
                                        QHostAddress(u"192.168.1.99"_s), QHostAddress(u"127.0.0.1"_s),
                                        QHostAddress(u"172.20.0.4"_s),   QHostAddress(u"172.32.0.4"_s),
                                        QHostAddress(u"8.8.4.4"_s),      QHostAddress(u"fe80::1"_s)};
    EXPECT_EQ(Mndp::probeCandidates(addresses),
              (QStringList{u"192.168.1.1"_s, u"10.5.6.1"_s, u"172.20.0.1"_s, u"172.32.0.1"_s, u"8.8.4.1"_s,
                           u"192.168.88.1"_s}));
    EXPECT_EQ(Mndp::probeCandidates({QHostAddress(u"192.168.88.7"_s)}), QStringList{u"192.168.88.1"_s});
    EXPECT_EQ(privateNetworks(addresses), (QStringList{u"192.168.1"_s, u"10.5.6"_s, u"172.20.0"_s}));
    EXPECT_TRUE(privateNetworks({QHostAddress(u"8.8.8.8"_s), QHostAddress(u"169.254.3.4"_s)}).isEmpty());

    ScanOptions none;
    none.interfaceAddresses = [] { return QList<QHostAddress>{QHostAddress(u"169.254.3.4"_s)}; };
    // With only a link-local interface there is no network to scan, so the result is empty.
    EXPECT_TRUE(tavix::test::waitFor(scanRouterIps(none)).isEmpty());
}

TEST(Discovery, ScansANetworkGatewaysFirst) {
    // On the loopback network: the gateway .1 and .9 serve the API port, .7 only the web port.
    QTcpServer gatewayApi, otherApi, web;
    ASSERT_TRUE(gatewayApi.listen(QHostAddress(u"127.0.0.1"_s)));
    const quint16 apiPort = gatewayApi.serverPort();
    // The second API server listens on the same port at another loopback address, so one API port
    // list covers both hosts.
    ASSERT_TRUE(otherApi.listen(QHostAddress(u"127.0.0.9"_s), apiPort));
    ASSERT_TRUE(web.listen(QHostAddress(u"127.0.0.7"_s)));
    ScanOptions options;
    options.networks = QStringList{u"127.0.0"_s};
    options.apiPorts = {apiPort};
    options.webPorts = {web.serverPort()};
    // The expected order puts the two API hosts, gateway first, ahead of the host that serves only
    // the web port. The 60-second limit covers scanning the whole /24.
    const QStringList found = tavix::test::waitFor(scanRouterIps(options), 60s);
    EXPECT_EQ(found, (QStringList{u"127.0.0.1"_s, u"127.0.0.9"_s, u"127.0.0.7"_s}));
}
