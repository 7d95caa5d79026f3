#include "core/cloud/router_secret.h"

#include "core/cloud/field_readers.h"
#include "core/utils/app_exception.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

constexpr int nonceSize = 12;
constexpr int tagSize = 16;

const QString damagedText = u"بيانات تالفة"_s;

QByteArray keyOf(const QString &uid) {
    return QCryptographicHash::hash((RouterSecret::keyLabel() + u'|' + uid).toUtf8(), QCryptographicHash::Sha256);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw StateError(u"تعذّر تجهيز التشفير"_s);
    }
    return context;
}

const unsigned char *bytesOf(const QByteArray &data) { return reinterpret_cast<const unsigned char *>(data.constData()); }
unsigned char *bytesOf(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }

} // namespace

QString RouterSecret::keyLabel() { return QString::fromUtf8(TAVIX_ROUTER_SECRET_LABEL); }

QString RouterSecret::seal(const QString &uid, const QString &password) {
    const QByteArray key = keyOf(uid);
    const QByteArray plain = password.toUtf8();
    QByteArray out(nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(out), nonceSize) != 1) {
        throw StateError(u"تعذّر توليد رقم عشوائي آمن"_s);
    }
    CipherContext context = newContext();
    int written = 0;
    int finalWritten = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(out)) != 1 ||
        EVP_EncryptUpdate(context.get(), bytesOf(out) + nonceSize, &written, bytesOf(plain), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytesOf(out) + nonceSize + written, &finalWritten) != 1 ||
        written + finalWritten != plain.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, bytesOf(out) + nonceSize + plain.size()) != 1) {
        throw StateError(u"تعذّر تشفير كلمة المرور"_s);
    }
    return QString::fromLatin1(out.toBase64());
}

QString RouterSecret::open(const QString &uid, const QString &sealed) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() <= nonceSize || decoded.decoded.size() < nonceSize + tagSize) {
        throw FormatError(damagedText);
    }
    const QByteArray &data = decoded.decoded;
    const int cipherSize = int(data.size()) - nonceSize - tagSize;
    const QByteArray key = keyOf(uid);
    QByteArray tag = data.right(tagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    CipherContext context = newContext();
    int written = 0;
    int finalWritten = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(data)) != 1 ||
        EVP_DecryptUpdate(context.get(), bytesOf(plain), &written, bytesOf(data) + nonceSize, cipherSize) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytesOf(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytesOf(plain) + written, &finalWritten) != 1) {
        throw FormatError(damagedText);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString password = utf8.decode(plain);
    if (utf8.hasError()) {
        throw FormatError(damagedText);
    }
    return password;
}

DocumentFields RouterSecret::toMap(const QString &uid, const QDateTime &now) const {
    return {{u"name"_s, name},
            {u"host"_s, host},
            {u"username"_s, username},
            {u"enc"_s, seal(uid, password)},
            {u"identity"_s, identity},
            {u"savedAt"_s, cloudTimeText(savedAt.value_or(now))}};
}

RouterSecret RouterSecret::fromMap(const QString &id, const QString &uid, const DocumentFields &map) {
    RouterSecret secret;
    secret.id = id;
    secret.name = fieldString(fieldOf(map, u"name"_s));
    secret.host = fieldString(fieldOf(map, u"host"_s));
    secret.username = fieldString(fieldOf(map, u"username"_s));
    secret.identity = fieldString(fieldOf(map, u"identity"_s));
    const DocumentValue &savedAt = fieldOf(map, u"savedAt"_s);
    secret.savedAt = savedAt.isString() ? parseTime(savedAt) : std::nullopt;
    try {
        secret.password = open(uid, fieldString(fieldOf(map, u"enc"_s)));
    } catch (const AppException &) {
        secret.password.clear();
    }
    return secret;
}

} // namespace tavix::cloud
