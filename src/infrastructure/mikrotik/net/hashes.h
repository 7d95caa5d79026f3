#pragma once

#include <QByteArray>
#include <QString>

namespace tavix::mikrotik::net {

// The 32-byte SHA-256 digest of the bytes.
QByteArray sha256(const QByteArray &bytes);
// The 16-byte MD5 digest of the bytes (the legacy API login).
QByteArray md5(const QByteArray &bytes);
// Lower-case hexadecimal, two digits per byte.
QString hexOf(const QByteArray &bytes);
// A certificate fingerprint: SHA-256 of the DER bytes as 32 upper-case hex pairs joined by ":".
QString fingerprintOf(const QByteArray &der);

} // namespace tavix::mikrotik::net
