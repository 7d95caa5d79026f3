// Sealing for the administrator's key pair, checked against real peers: the openssl command
// and Debian's python3-cryptography unwrap and decrypt what we seal, and open with AdminCrypto
// what they seal; openssl accepts our key forms and agrees on the key id.

#include "features/admin_delivery/admin_crypto.h"
#include "features/admin_delivery/router_access_credentials.h"
#include "support/test_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

using namespace tavix;
using namespace tavix::admin_delivery;
using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

struct Output {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Output run(const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = test::scratchDir() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString python = u"/usr/bin/python3"_s;

bool havePeers() {
    return !QStandardPaths::findExecutable(u"openssl"_s).isEmpty() &&
           run(python, {u"-c"_s, u"import cryptography"_s}).code == 0;
}

// One key pair for the whole program: generating costs a moment.
const AdminKeyMaterial &pair() {
    static const AdminKeyMaterial made = AdminCrypto::generateKeyPair(2048);
    return made;
}

Json payload() {
    RouterAccessCredentials credentials;
    credentials.host = u"10.0.0.1"_s;
    credentials.password = u"كلمة-سر"_s;
    credentials.apiPort = 8729;
    credentials.routerName = u"الفرع"_s;
    return credentials.toMap();
}

const char *const pythonSealer = R"(
import base64, json, os, sys
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
der = base64.b64decode(sys.argv[1])
pem = b"-----BEGIN RSA PUBLIC KEY-----\n" + base64.encodebytes(der) + b"-----END RSA PUBLIC KEY-----\n"
public = serialization.load_pem_public_key(pem)
key = AESGCM.generate_key(bit_length=256)
nonce = os.urandom(12)
ct = AESGCM(key).encrypt(nonce, json.dumps({"host": "py", "apiPort": 1}, separators=(",", ":")).encode(), None)
wrapped = public.encrypt(key, padding.OAEP(mgf=padding.MGF1(hashes.SHA256()), algorithm=hashes.SHA256(), label=None))
print(json.dumps({"encKey": base64.b64encode(wrapped).decode(), "iv": base64.b64encode(nonce).decode(),
                  "ct": base64.b64encode(ct).decode()}))
)";

const char *const pythonOpener = R"(
import base64, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key = bytes.fromhex(sys.argv[1])
print(AESGCM(key).decrypt(base64.b64decode(sys.argv[2]), base64.b64decode(sys.argv[3]), None).decode())
)";

const char *const pythonNumbers = R"(
import sys
from cryptography.hazmat.primitives.serialization import load_pem_private_key
key = load_pem_private_key(open(sys.argv[1], "rb").read(), password=None)
n = key.private_numbers()
p, q, d, e = n.p, n.q, n.d, n.public_numbers.e
print(e, (e * d) % ((p - 1) * (q - 1)))
)";

class AdminCryptoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!havePeers()) {
            GTEST_SKIP() << "needs the openssl command and Debian's python3-cryptography";
        }
    }
};

TEST_F(AdminCryptoTest, OurKeyFormsAreWhatOpensslReadsAndTheIdIsItsDigest) {
    const AdminKeyMaterial &keys = pair();
    const QString der = writeFile(u"public.der"_s, QByteArray::fromBase64(keys.publicDerBase64.toLatin1()));
    const QString pem = writeFile(u"private.pem"_s, keys.privatePem.toUtf8());

    EXPECT_EQ(run(u"openssl"_s, {u"asn1parse"_s, u"-inform"_s, u"DER"_s, u"-in"_s, der}).code, 0);
    const Output check = run(u"openssl"_s, {u"rsa"_s, u"-check"_s, u"-noout"_s, u"-in"_s, pem});
    EXPECT_EQ(check.code, 0) << check.err.constData();
    EXPECT_TRUE(check.out.contains("RSA key ok")) << check.out.constData();
    // The public half openssl derives from our PEM is our DER, byte for byte.
    const Output derived = run(u"openssl"_s, {u"rsa"_s, u"-in"_s, pem, u"-RSAPublicKey_out"_s, u"-outform"_s, u"DER"_s});
    EXPECT_EQ(derived.out, readFile(der));
    const Output digest = run(u"openssl"_s, {u"dgst"_s, u"-sha256"_s, u"-r"_s, der});
    EXPECT_EQ(keys.keyId, QString::fromLatin1(digest.out.left(16)));
    EXPECT_EQ(AdminCrypto::keyIdOfPrivate(keys.privatePem), keys.keyId);
    EXPECT_EQ(AdminPublicKey::keyIdOf(keys.publicDerBase64), keys.keyId);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{16}$"_s).match(keys.keyId).hasMatch());

    // e·d ≡ 1 modulo (p−1)(q−1), as python reads the numbers of our text.
    const Output numbers = run(python, {u"-c"_s, QString::fromLatin1(pythonNumbers), pem});
    EXPECT_EQ(numbers.out.trimmed(), QByteArray("65537 1")) << numbers.err.constData();

    // PEM layout: boundary lines, body lines of 64 but the last, no final line feed.
    const QStringList lines = keys.privatePem.split(u'\n');
    EXPECT_EQ(lines.first(), AdminCrypto::pemBegin);
    EXPECT_EQ(lines.last(), AdminCrypto::pemEnd);
    for (qsizetype i = 1; i + 2 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 64) << i;
    }
    EXPECT_LE(lines[lines.size() - 2].size(), 64);
    EXPECT_FALSE(keys.privatePem.endsWith(u'\n'));
}

TEST_F(AdminCryptoTest, WhatWeSealOpensWithOpensslAndPythonAndBack) {
    const AdminKeyMaterial &keys = pair();
    const Json sealedPayload = payload();
    const SealedBox box = AdminCrypto::seal(sealedPayload, {keys.keyId, keys.publicDerBase64});
    EXPECT_EQ(box.alg, u"RSA-OAEP-SHA256+AES-256-GCM"_s);
    EXPECT_EQ(box.keyId, keys.keyId);
    EXPECT_EQ(QByteArray::fromBase64(box.encKey.toLatin1()).size(), 256);

    // Ours opens ours with the members in their order.
    EXPECT_EQ(AdminCrypto::open(box, keys.privatePem).dump(), sealedPayload.dump());
    const SealedBox again = AdminCrypto::seal(sealedPayload, {keys.keyId, keys.publicDerBase64});
    EXPECT_NE(again.encKey, box.encKey);
    EXPECT_NE(again.iv, box.iv);
    EXPECT_NE(again.ct, box.ct);

    // openssl unwraps our content key; python decrypts our "ct" with it.
    const QString pem = writeFile(u"private.pem"_s, keys.privatePem.toUtf8());
    const QString wrapped = writeFile(u"wrapped.bin"_s, QByteArray::fromBase64(box.encKey.toLatin1()));
    const Output unwrapped = run(u"openssl"_s, {u"pkeyutl"_s, u"-decrypt"_s, u"-inkey"_s, pem, u"-in"_s, wrapped,
                                             u"-pkeyopt"_s, u"rsa_padding_mode:oaep"_s, u"-pkeyopt"_s,
                                             u"rsa_oaep_md:sha256"_s, u"-pkeyopt"_s, u"rsa_mgf1_md:sha256"_s});
    ASSERT_EQ(unwrapped.code, 0) << unwrapped.err.constData();
    ASSERT_EQ(unwrapped.out.size(), 32);
    const Output opened = run(python, {u"-c"_s, QString::fromLatin1(pythonOpener), QString::fromLatin1(unwrapped.out.toHex()),
                                    box.iv, box.ct});
    EXPECT_EQ(opened.out.trimmed(), QByteArray::fromStdString(sealedPayload.dump())) << opened.err.constData();

    // A box python sealed opens with ours.
    const Output sealed = run(python, {u"-c"_s, QString::fromLatin1(pythonSealer), keys.publicDerBase64});
    ASSERT_EQ(sealed.code, 0) << sealed.err.constData();
    const Json fields = Json::parse(sealed.out.toStdString());
    SealedBox foreign;
    foreign.encKey = QString::fromStdString(fields["encKey"].get<std::string>());
    foreign.iv = QString::fromStdString(fields["iv"].get<std::string>());
    foreign.ct = QString::fromStdString(fields["ct"].get<std::string>());
    EXPECT_EQ(AdminCrypto::open(foreign, keys.privatePem).dump(), R"({"host":"py","apiPort":1})");

    // A content key openssl wrapped with our public key (read as PKCS#1 DER) opens our "ct".
    const QString der = writeFile(u"public.der"_s, QByteArray::fromBase64(keys.publicDerBase64.toLatin1()));
    const QString spki = test::scratchDir() + u"/public.pem"_s;
    ASSERT_EQ(run(u"openssl"_s, {u"rsa"_s, u"-RSAPublicKey_in"_s, u"-inform"_s, u"DER"_s, u"-in"_s, der,
                                 u"-pubout"_s, u"-out"_s, spki}).code, 0);
    const QString keyFile = writeFile(u"content.key"_s, unwrapped.out);
    const Output rewrapped = run(u"openssl"_s, {u"pkeyutl"_s, u"-encrypt"_s, u"-pubin"_s, u"-inkey"_s, spki, u"-in"_s,
                                             keyFile, u"-pkeyopt"_s, u"rsa_padding_mode:oaep"_s, u"-pkeyopt"_s,
                                             u"rsa_oaep_md:sha256"_s, u"-pkeyopt"_s, u"rsa_mgf1_md:sha256"_s});
    ASSERT_EQ(rewrapped.code, 0) << rewrapped.err.constData();
    SealedBox byOpenssl = box;
    byOpenssl.encKey = QString::fromLatin1(rewrapped.out.toBase64());
    EXPECT_EQ(AdminCrypto::open(byOpenssl, keys.privatePem).dump(), sealedPayload.dump());
}

TEST_F(AdminCryptoTest, ATraditionalOpensslKeyImportsWithTheIdOfItsPublicHalf) {
    const QString pem = test::scratchDir() + u"/traditional.pem"_s;
    ASSERT_EQ(run(u"openssl"_s, {u"genrsa"_s, u"-traditional"_s, u"-out"_s, pem, u"2048"_s}).code, 0);
    const QString text = QString::fromUtf8(readFile(pem));
    // The rule recomputes e from d modulo (p−1)(q−1): openssl's d is taken modulo λ, so the id
    // is that of (n, e') with e' = d⁻¹ mod (p−1)(q−1), which python works out independently.
    const char *const expected = R"(
import hashlib, sys
from cryptography.hazmat.primitives.serialization import load_pem_private_key
n = load_pem_private_key(open(sys.argv[1], "rb").read(), password=None).private_numbers()
e = pow(n.d, -1, (n.p - 1) * (n.q - 1))
def integer(v):
    b = v.to_bytes((v.bit_length() + 8) // 8, "big")
    return b"\x02" + length(len(b)) + b
def length(k):
    return bytes([k]) if k < 128 else bytes([0x80 | ((k.bit_length() + 7) // 8)]) + k.to_bytes((k.bit_length() + 7) // 8, "big")
body = integer(n.public_numbers.n) + integer(e)
print(hashlib.sha256(b"\x30" + length(len(body)) + body).hexdigest()[:16])
)";
    const Output id = run(python, {u"-c"_s, QString::fromLatin1(expected), pem});
    ASSERT_EQ(id.code, 0) << id.err.constData();
    EXPECT_EQ(AdminCrypto::keyIdOfPrivate(text), QString::fromLatin1(id.out.trimmed()));
    // Windows line ends, indentation or no boundary lines read the same.
    QString crlf = text;
    crlf.replace(u"\n"_s, u"\r\n"_s);
    QString bare = text;
    bare.remove(QRegularExpression(u"-----[A-Z ]+-----"_s));
    bare.replace(u"\n"_s, u"\n   "_s);
    EXPECT_EQ(AdminCrypto::publicOf(crlf).derBase64, AdminCrypto::publicOf(text).derBase64);
    EXPECT_EQ(AdminCrypto::publicOf(bare).derBase64, AdminCrypto::publicOf(text).derBase64);
}

// One row per failure text, with what causes it.
TEST_F(AdminCryptoTest, EveryFailureHasItsMessage) {
    const AdminKeyMaterial &keys = pair();
    const SealedBox good = AdminCrypto::seal(payload(), {keys.keyId, keys.publicDerBase64});
    const QString pkcs8Path = test::scratchDir() + u"/pkcs8.pem"_s;
    ASSERT_EQ(run(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"RSA"_s, u"-pkeyopt"_s, u"rsa_keygen_bits:1024"_s,
                                 u"-out"_s, pkcs8Path}).code, 0);
    const QString pkcs8 = QString::fromUtf8(readFile(pkcs8Path));
    const AdminKeyMaterial other = AdminCrypto::generateKeyPair(1024);
    const SealedBox forOther = AdminCrypto::seal(payload(), {other.keyId, other.publicDerBase64});
    SealedBox flipped = good;
    QByteArray ct = QByteArray::fromBase64(good.ct.toLatin1());
    ct[3] = char(ct[3] ^ 0x01);
    flipped.ct = QString::fromLatin1(ct.toBase64());
    SealedBox noIv = good;
    noIv.iv.clear();
    // p·q ≠ n: the modulus swapped for another key's.
    const RsaPrivateKey mine = AdminCrypto::privateKeyFromPem(keys.privatePem);
    RsaPrivateKey mismatched = AdminCrypto::privateKeyFromPem(other.privatePem);
    mismatched.modulus = mine.modulus;
    const QString badModulus = AdminCrypto::privateKeyToPem(mismatched);
    // A JSON array sealed the way objects are.
    const SealedBox notObject = AdminCrypto::seal(Json::array({1, 2}), {keys.keyId, keys.publicDerBase64});

    struct Row {
        const char *cause;
        std::function<void()> action;
        QString message;
    };
    const QList<Row> rows{
        {"sealing for an empty key", [] { AdminCrypto::seal(payload(), {u"x"_s, u"   "_s}); },
         crypto_errors::noAdminKey},
        {"a public key that is not base64 DER",
         [] { AdminCrypto::seal(payload(), {u"x"_s, u"bm90IGEga2V5"_s}); }, crypto_errors::badPublicKey},
        {"a box without its nonce", [&] { AdminCrypto::open(noIv, keys.privatePem); }, crypto_errors::incompleteBox},
        {"boundary lines and blanks only",
         [] { AdminCrypto::privateKeyFromPem(u"-----BEGIN RSA PRIVATE KEY-----\n \n-----END RSA PRIVATE KEY-----"_s); },
         crypto_errors::emptyPrivateKey},
        {"a PKCS#8 key from openssl genpkey", [&] { AdminCrypto::keyIdOfPrivate(pkcs8); },
         crypto_errors::unsupportedPrivateKey},
        {"random text", [] { AdminCrypto::keyIdOfPrivate(u"hello world"_s); }, crypto_errors::badPrivateKey},
        {"p·q ≠ n", [&] { AdminCrypto::keyIdOfPrivate(badModulus); }, crypto_errors::badPrivateKey},
        {"a box sealed for another key", [&] { AdminCrypto::open(forOther, keys.privatePem); }, crypto_errors::wrongKey},
        {"one flipped byte of ct", [&] { AdminCrypto::open(flipped, keys.privatePem); }, crypto_errors::damagedBox},
        {"a sealed array", [&] { AdminCrypto::open(notObject, keys.privatePem); }, crypto_errors::damagedBox},
    };
    for (const Row &row : rows) {
        try {
            row.action();
            ADD_FAILURE() << row.cause << ": no failure";
        } catch (const CryptoException &e) {
            EXPECT_EQ(e.message(), row.message) << row.cause;
        }
    }
}

// The payload's per-member rules, and the fixed card format whatever templates it carries.
TEST(RouterAccessCredentialsTest, MembersReadByTheirRules) {
    struct Row {
        const char *name;
        Json payload;
        std::function<void(const RouterAccessCredentials &)> check;
    };
    const QList<Row> rows{
        {"empty", Json::object(),
         [](const RouterAccessCredentials &c) {
             EXPECT_EQ(c.username, u"admin"_s);
             EXPECT_EQ(c.mode, u"auto"_s);
             EXPECT_EQ(c.commentTemplate, u"{batch} {card}"_s);
             EXPECT_EQ(c.cardIdPrefix, u"MO"_s);
             EXPECT_EQ(c.currency, u"ج"_s);
             EXPECT_EQ(c.defaultTimeMode, u"usage"_s);
             EXPECT_FALSE(c.apiPort);
             EXPECT_TRUE(c.usageMinutesBlank);
         }},
        {"an empty mode and comment", Json{{"mode", ""}, {"username", ""}, {"commentTemplate", ""}},
         [](const RouterAccessCredentials &c) {
             EXPECT_EQ(c.mode, u"auto"_s);
             EXPECT_EQ(c.username, u"admin"_s);
             EXPECT_EQ(c.commentTemplate, QString()); // stays empty
         }},
        {"Yes with a space", Json{{"useTls", "Yes "}},
         [](const RouterAccessCredentials &c) { EXPECT_TRUE(c.useTls); }},
        {"maybe", Json{{"useTls", "maybe"}, {"usageMinutesBlank", "maybe"}},
         [](const RouterAccessCredentials &c) {
             EXPECT_FALSE(c.useTls);
             EXPECT_TRUE(c.usageMinutesBlank);
         }},
        {"numbers and flags", Json{{"useTls", 0}, {"noValidityMarker", 2}, {"apiPort", 8729.9}, {"host", 10}},
         [](const RouterAccessCredentials &c) {
             EXPECT_FALSE(c.useTls);
             EXPECT_TRUE(c.noValidityMarker);
             EXPECT_EQ(c.apiPort, 8729);
             EXPECT_EQ(c.host, u"10"_s);
         }},
        {"another template", Json{{"commentTemplate", "{batch}"}, {"mode", "rest"}, {"apiPort", nullptr}},
         [](const RouterAccessCredentials &c) {
             EXPECT_EQ(c.format(), tavix::batch::RouterUserFormat::vuvazuv());
             EXPECT_EQ(c.connection().connectionMode, mikrotik::RouterConnectionMode::rest);
             EXPECT_FALSE(c.connection().apiPort);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.check(RouterAccessCredentials::fromMap(row.payload));
    }
    EXPECT_THROW(RouterAccessCredentials::fromMap(Json{{"apiPort", "8728"}}), FormatError);
    EXPECT_THROW(RouterAccessCredentials::fromMap(Json{{"commentTemplate", 5}}), FormatError);
    RouterAccessCredentials full;
    full.apiPort = 8728;
    full.password = u"سر"_s;
    EXPECT_EQ(RouterAccessCredentials::fromMap(full.toMap()), full);
    EXPECT_EQ(full.toMap().begin().key(), "host");
    EXPECT_EQ(full.toMap().size(), 18u);
}

} // namespace
