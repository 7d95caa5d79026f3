#include "core/cloud/router_secret.h"

#include "core/cloud/aes_gcm.h"
#include "core/cloud/field_readers.h"
#include "core/ids/secure_random.h"
#include "core/utils/app_exception.h"

#include <QCryptographicHash>
#include <QStringDecoder>


using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

const QString damagedText = u"بيانات تالفة"_s;

QByteArray keyOf(const QString &uid) {
    return QCryptographicHash::hash((RouterSecret::keyLabel() + u'|' + uid).toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

QString RouterSecret::keyLabel() { return QString::fromUtf8(TAVIX_ROUTER_SECRET_LABEL); }

QString RouterSecret::seal(const QString &uid, const QString &password) {
    const QByteArray nonce = ids::secureBytes(aesGcmNonceSize);
    return QString::fromLatin1((nonce + aesGcmSeal(keyOf(uid), nonce, password.toUtf8())).toBase64());
}

QString RouterSecret::open(const QString &uid, const QString &sealed) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() <= aesGcmNonceSize ||
        decoded.decoded.size() < aesGcmNonceSize + aesGcmTagSize) {
        throw FormatError(damagedText);
    }
    const QByteArray &data = decoded.decoded;
    const std::optional<QByteArray> plain =
        aesGcmOpen(keyOf(uid), data.left(aesGcmNonceSize), data.mid(aesGcmNonceSize));
    if (!plain) {
        throw FormatError(damagedText);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString password = utf8.decode(*plain);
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
