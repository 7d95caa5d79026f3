#include "core/cloud/router_secret.h"

#include "core/utils/app_exception.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tavix::FormatError;
using tavix::cloud::RouterSecret;

namespace {

const char *const pythonLibrary = "/usr/lib/python3/dist-packages/cryptography/hazmat/primitives/ciphers/aead.py";

// Runs an independent AES-256-GCM implementation (python3-cryptography) with the key the
// system derives: SHA-256 of label "|" uid. "seal" prints the sealed text of the password,
// "sealhex" the sealed text of raw bytes given in hex, "open" the password of the sealed text.
QString python(const QString &mode, const QString &uid, const QString &text) {
    const QString script = uR"(
import base64, hashlib, os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
mode, label, uid, text = sys.argv[1:5]
key = AESGCM(hashlib.sha256((label + "|" + uid).encode("utf-8")).digest())
if mode in ("seal", "sealhex"):
    plain = bytes.fromhex(text) if mode == "sealhex" else text.encode("utf-8")
    nonce = os.urandom(12)
    sys.stdout.write(base64.b64encode(nonce + key.encrypt(nonce, plain, None)).decode())
else:
    data = base64.b64decode(text)
    sys.stdout.buffer.write(key.decrypt(data[:12], data[12:], None))
)"_s;
    QProcess process;
    process.start(u"/usr/bin/python3"_s, {u"-c"_s, script, mode, RouterSecret::keyLabel(), uid, text});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(RouterSecretSealing, AgreesWithAnIndependentImplementationBothWays) {
    if (!QFile::exists(QString::fromLatin1(pythonLibrary))) {
        GTEST_SKIP() << "python3-cryptography is not installed (scripts/install-deps.sh installs it)";
    }
    EXPECT_EQ(RouterSecret::keyLabel(), u"nuvex-kits/device-vault/v2"_s);
    const QString uid = u"Xk29uidA"_s;
    for (const QString &password : {u""_s, u"admin"_s, u"كلمة سر 123 !@#"_s, QString(300, u'x')}) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_EQ(python(u"open"_s, uid, RouterSecret::seal(uid, password)), password);
        EXPECT_EQ(RouterSecret::open(uid, python(u"seal"_s, uid, password)), password);
    }
    // Sealed correctly, but the bytes inside are not UTF-8.
    EXPECT_THROW(RouterSecret::open(uid, python(u"sealhex"_s, uid, u"61fffe62"_s)), FormatError);
}

TEST(RouterSecretSealing, FreshNonceEachTimeAndTheLayoutOfTheSealedText) {
    const QString uid = u"u1"_s;
    const QString first = RouterSecret::seal(uid, u"secret"_s);
    const QString second = RouterSecret::seal(uid, u"secret"_s);
    EXPECT_NE(first, second);
    EXPECT_EQ(RouterSecret::open(uid, first), u"secret"_s);
    EXPECT_EQ(RouterSecret::open(uid, second), u"secret"_s);
    // nonce 12 + ciphertext 6 + tag 16 bytes
    EXPECT_EQ(QByteArray::fromBase64(first.toLatin1()).size(), 12 + 6 + 16);
    const QString empty = RouterSecret::seal(uid, QString());
    EXPECT_EQ(empty.size(), 40);
    EXPECT_EQ(RouterSecret::open(uid, empty), QString());
}

TEST(RouterSecretSealing, RefusesEverythingThatDoesNotOpen) {
    const QString uid = u"u1"_s;
    const QString sealed = RouterSecret::seal(uid, u"secret"_s);
    QByteArray altered = QByteArray::fromBase64(sealed.toLatin1());
    altered[13] = char(altered[13] ^ 1);
    struct Case {
        const char *what;
        QString uid;
        QString sealed;
    };
    const Case cases[] = {
        {"another user id", u"u2"_s, sealed},
        {"altered ciphertext", uid, QString::fromLatin1(altered.toBase64())},
        {"not base64", uid, u"***not base64***"_s},
        {"empty text", uid, QString()},
        {"twelve bytes", uid, QString::fromLatin1(QByteArray(12, 'a').toBase64())},
        {"shorter than nonce and tag", uid, QString::fromLatin1(QByteArray(20, 'a').toBase64())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            RouterSecret::open(c.uid, c.sealed);
            ADD_FAILURE() << "opened";
        } catch (const FormatError &e) {
            EXPECT_EQ(e.message(), u"بيانات تالفة"_s);
        }
    }
}
