#pragma once

// AES-256-GCM as the cloud records seal their secrets: a 32-byte key, a 12-byte nonce, no
// associated data, and the 16-byte tag appended to the ciphertext.

#include <QByteArray>
#include <optional>

namespace tavix::cloud {

inline constexpr int aesGcmKeySize = 32;
inline constexpr int aesGcmNonceSize = 12;
inline constexpr int aesGcmTagSize = 16;

// Ciphertext (as long as `plain`) followed by the tag. Throws StateError when the key or nonce
// has the wrong size or the cipher fails.
QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain);
// The plaintext, or none when the tag does not verify, the input is shorter than a tag or the
// key or nonce has the wrong size.
std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &nonce, const QByteArray &sealed);

} // namespace tavix::cloud
