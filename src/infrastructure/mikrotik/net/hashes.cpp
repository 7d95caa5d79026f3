#include "infrastructure/mikrotik/net/hashes.h"

#include <QCryptographicHash>

namespace tavix::mikrotik::net {

QByteArray sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray md5(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QString hexOf(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QString fingerprintOf(const QByteArray &der) {
    return QString::fromLatin1(sha256(der).toHex(':').toUpper());
}

} // namespace tavix::mikrotik::net
