/*
 * Seals and opens byte strings with AES-256-GCM through OpenSSL's EVP interface, using a fresh
 * cipher context for each call. Sealing checks the key and nonce lengths, encrypts into a buffer
 * sized for ciphertext plus tag, and writes the tag after the ciphertext. Opening splits the tag
 * off the end, decrypts the rest and relies on the final step to verify the tag. Sealing reports
 * failure by throwing StateError; opening reports it by returning no value.
 */
#include "core/cloud/aes_gcm.h"

#include "core/utils/app_exception.h"

#include <openssl/evp.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The unique_ptr deleter frees the context on every exit, including a throw from partway through
// the seal's call chain. A null allocation throws before OpenSSL is handed the context.
CipherContext newContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw StateError(u"تعذّر تجهيز التشفير"_s);
    }
    return context;
}

const unsigned char *bytesOf(const QByteArray &data) { return reinterpret_cast<const unsigned char *>(data.constData()); }
unsigned char *bytesOf(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }

// Both callers check this before passing raw pointers, because OpenSSL reads exactly 32 key bytes
// and 12 nonce bytes from them with no length of its own.
bool sizesFit(const QByteArray &key, const QByteArray &nonce) {
    return key.size() == aesGcmKeySize && nonce.size() == aesGcmNonceSize;
}

} // namespace

QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain) {
    if (!sizesFit(key, nonce)) {
        throw StateError(u"مفتاح التشفير أو رقمه العابر بطول غير صحيح"_s);
    }
    // GCM's ciphertext is as long as the plaintext. For example, 10 plain bytes give a 26-byte
    // buffer: bytes 0–9 hold the ciphertext and bytes 10–25 hold the tag. Every byte gets written,
    // so it is left uninitialized.
    QByteArray out(plain.size() + aesGcmTagSize, Qt::Uninitialized);
    CipherContext context = newContext();
    int written = 0;
    int finalWritten = 0;
    // The cipher is chosen first without a key, then the nonce length is set, then the key and
    // nonce are loaded. The length must be set before the nonce arrives. The short-circuit stops
    // at the first failing step. The size check ensures the tag is written directly after the
    // ciphertext.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, aesGcmNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1 ||
        EVP_EncryptUpdate(context.get(), bytesOf(out), &written, bytesOf(plain), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytesOf(out) + written, &finalWritten) != 1 ||
        written + finalWritten != plain.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, aesGcmTagSize, bytesOf(out) + plain.size()) != 1) {
        throw StateError(u"تعذّر التشفير"_s);
    }
    return out;
}

std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &nonce, const QByteArray &sealed) {
    if (!sizesFit(key, nonce) || sealed.size() < aesGcmTagSize) {
        return std::nullopt;
    }
    // A 26-byte input gives 10 ciphertext bytes plus its last 16 as the tag. An input of exactly
    // 16 bytes opens to an empty plaintext.
    const int cipherSize = int(sealed.size()) - aesGcmTagSize;
    QByteArray tag = sealed.right(aesGcmTagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    CipherContext context = newContext();
    int written = 0;
    int finalWritten = 0;
    // The expected tag is set after decrypting and before DecryptFinal_ex, which compares it. A
    // mismatch fails that step, and the decrypted bytes are dropped with a nullopt.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, aesGcmNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1 ||
        EVP_DecryptUpdate(context.get(), bytesOf(plain), &written, bytesOf(sealed), cipherSize) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, aesGcmTagSize, bytesOf(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytesOf(plain) + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    return plain;
}

} // namespace tavix::cloud
