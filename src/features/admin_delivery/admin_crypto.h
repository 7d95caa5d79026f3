#pragma once

// Public face: the sealing of router connections for the administrator's key pair, used by the
// administration panel's key card and by the deliveries that open the clients' grants.
//
// A hybrid scheme: a fresh AES-256-GCM key per sealing encrypts the payload (compact JSON), and
// RSA-OAEP (SHA-256, MGF1 with SHA-256, empty label) with the administrator's public key wraps
// that key. Public keys travel as base64 of the PKCS#1 RSAPublicKey DER, private keys as the
// PKCS#1 RSAPrivateKey in PEM; a key id is the first 8 bytes of SHA-256 over the public DER, in
// lower-case hex.
//
//   SealedBox box = AdminCrypto::seal(credentials.toMap(), AdminPublicKey{keyId, derBase64});
//   nlohmann::ordered_json payload = AdminCrypto::open(box, privatePem);
//
// Every failure the user can cause is a CryptoException with its Arabic message.

#include "core/cloud/access_records.h"
#include "core/utils/app_exception.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace tavix::admin_delivery {

using cloud::SealedBox;

class CryptoException : public AppException {
public:
    using AppException::AppException;
};

// An RSA public key by its numbers: big-endian magnitudes without leading zero bytes.
struct RsaPublicKey {
    QByteArray modulus;
    QByteArray exponent;
    bool operator==(const RsaPublicKey &) const = default;
};

// An RSA private key by the numbers the key text is read from; the public exponent is the
// inverse of the private exponent modulo (p−1)(q−1).
struct RsaPrivateKey {
    QByteArray modulus;
    QByteArray publicExponent;
    QByteArray privateExponent;
    QByteArray p;
    QByteArray q;

    RsaPublicKey publicKey() const { return {modulus, publicExponent}; }
};

// The administrator's key as published in the configuration.
struct AdminPublicKey {
    QString keyId;
    QString derBase64;

    bool isEmpty() const { return derBase64.trimmed().isEmpty(); }
    RsaPublicKey toRsa() const;
    // The key id of a public key's base64 DER.
    static QString keyIdOf(const QString &derBase64);
};

// A freshly generated pair in its text forms.
struct AdminKeyMaterial {
    QString keyId;
    QString publicDerBase64;
    QString privatePem;
};

class AdminCrypto {
public:
    static inline const QString pemBegin = QStringLiteral("-----BEGIN RSA PRIVATE KEY-----");
    static inline const QString pemEnd = QStringLiteral("-----END RSA PRIVATE KEY-----");

    // `payload` must be a JSON object; its members keep their order in the sealed text.
    static SealedBox seal(const nlohmann::ordered_json &payload, const AdminPublicKey &key);
    // The sealed object, members in their sealed order.
    static nlohmann::ordered_json open(const SealedBox &box, const QString &privatePem);

    // `count` bytes from the system's secure generator.
    static QByteArray randomBytes(int count);

    static QByteArray publicKeyToDer(const RsaPublicKey &key);
    // From base64 text (white space around it allowed).
    static RsaPublicKey publicKeyFromDer(const QString &derBase64);
    static QString privateKeyToPem(const RsaPrivateKey &key);
    static RsaPrivateKey privateKeyFromPem(const QString &text);

    static AdminPublicKey publicOf(const QString &privatePem);
    static QString keyIdOfPrivate(const QString &privatePem);

    // A new pair from the system's generator: `bits` long modulus, public exponent 65537, and
    // the private exponent the inverse of 65537 modulo (p−1)(q−1). Blocks for a while: run it on
    // a worker.
    static AdminKeyMaterial generateKeyPair(int bits);
};

// The texts of the failures.
namespace crypto_errors {
inline const QString noAdminKey = QStringLiteral("لا يوجد مفتاح تعمية للإدارة");
inline const QString badPublicKey = QStringLiteral("صيغة المفتاح العام للإدارة غير صحيحة");
inline const QString incompleteBox = QStringLiteral("بيانات الاتصال المعمّاة ناقصة");
inline const QString emptyPrivateKey = QStringLiteral("ملف المفتاح الخاص فارغ");
inline const QString unsupportedPrivateKey = QStringLiteral("صيغة المفتاح الخاص غير مدعومة");
inline const QString badPrivateKey = QStringLiteral("صيغة المفتاح الخاص غير صحيحة — الصق ملف PEM كاملاً كما صُدِّر");
inline const QString wrongKey =
    QStringLiteral("تعذّر فك التعمية — المفتاح الخاص لا يطابق المفتاح الذي عمّى به العميل");
inline const QString damagedBox =
    QStringLiteral("بيانات الاتصال المعمّاة تالفة أو عُدّلت — اطلب من العميل إعادة منح الإذن");
} // namespace crypto_errors

} // namespace tavix::admin_delivery
