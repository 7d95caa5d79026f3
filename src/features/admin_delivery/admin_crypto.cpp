/*
 * Implements the administration key scheme with OpenSSL and a small DER reader and writer. A
 * public key travels as strict base64 DER of a SEQUENCE of modulus and exponent, and its key id is
 * the hex of the first 8 bytes of that DER's SHA-256. A private key travels as PEM of a SEQUENCE
 * of version 0, n, e, d, p, q and the three CRT values; reading it checks p·q = n and recomputes e
 * from d. seal encrypts the JSON payload with a fresh AES-GCM key and nonce and wraps the key with
 * RSA-OAEP, while open reverses this and accepts only a JSON object. Malformed input raises
 * CryptoException; OpenSSL setup failures raise StateError.
 */
#include "features/admin_delivery/admin_crypto.h"

#include "core/cloud/aes_gcm.h"
#include "core/ids/secure_random.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavix::admin_delivery {

namespace {

// ---- numbers ---------------------------------------------------------------------------------

using Bn = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
using BnContext = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

// Every parse or key error goes through here, so callers see CryptoException with a crypto_errors
// text.
[[noreturn]] void fail(const QString &message) { throw CryptoException(message); }

Bn newBn() {
    // BN_clear_free zeroes the number before freeing it, since these numbers also hold private
    // exponents and factors.
    Bn bn(BN_new(), &BN_clear_free);
    if (!bn) {
        throw StateError(u"تعذّر تجهيز التشفير"_s);
    }
    return bn;
}

Bn bnOf(const QByteArray &magnitude) {
    Bn bn = newBn();
    // BN_bin2bn reads unsigned big-endian bytes; an empty magnitude gives zero.
    if (!BN_bin2bn(reinterpret_cast<const unsigned char *>(magnitude.constData()), int(magnitude.size()), bn.get())) {
        throw StateError(u"تعذّر تجهيز التشفير"_s);
    }
    return bn;
}

QByteArray bytesOf(const BIGNUM *bn) {
    // BN_num_bytes is the minimal big-endian length, so zero gives an empty array and no leading
    // zero bytes appear.
    QByteArray out(BN_num_bytes(bn), Qt::Uninitialized);
    BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

BnContext newContext() {
    BnContext context(BN_CTX_new(), &BN_CTX_free);
    if (!context) {
        throw StateError(u"تعذّر تجهيز التشفير"_s);
    }
    return context;
}

// ---- DER -------------------------------------------------------------------------------------

constexpr unsigned char integerTag = 0x02;
// DER tag of a constructed SEQUENCE; integerTag is the INTEGER tag.
constexpr unsigned char sequenceTag = 0x30;

struct DerElement {
    unsigned char tag = 0;
    QByteArray content;
};

// The element at `offset` of `data`, moving `offset` past it; none when it is cut short or uses
// a form DER does not have (indefinite or over-long lengths, multi-byte tags).
std::optional<DerElement> readElement(const QByteArray &data, qsizetype &offset) {
    // At least a tag byte and a first length byte must remain.
    if (offset + 2 > data.size()) {
        return std::nullopt;
    }
    const auto tag = static_cast<unsigned char>(data[offset]);
    // All five low bits set marks the multi-byte tag form, which is rejected.
    if ((tag & 0x1f) == 0x1f) {
        return std::nullopt;
    }
    const auto first = static_cast<unsigned char>(data[offset + 1]);
    qsizetype at = offset + 2;
    qsizetype length = 0;
    // Short form: 0x05 means 5 content bytes. Long form: 0x82 0x01 0x00 names two length bytes
    // giving 256; 0x80, which would mean indefinite, and more than four length bytes are rejected.
    if (first < 0x80) {
        length = first;
    } else {
        const int count = first & 0x7f;
        if (count == 0 || count > 4 || at + count > data.size()) {
            return std::nullopt;
        }
        for (int i = 0; i < count; ++i) {
            length = (length << 8) | static_cast<unsigned char>(data[at++]);
        }
    }
    // The content must fit in the bytes left after the header.
    if (length > data.size() - at) {
        return std::nullopt;
    }
    // offset is moved only on success; on none the caller's offset is unchanged.
    offset = at + length;
    return DerElement{tag, data.mid(at, length)};
}

// The elements of a SEQUENCE's content; none when one of them cannot be read.
std::optional<QList<DerElement>> readSequence(const QByteArray &der) {
    qsizetype offset = 0;
    const std::optional<DerElement> outer = readElement(der, offset);
    if (!outer || outer->tag != sequenceTag) {
        return std::nullopt;
    }
    QList<DerElement> elements;
    qsizetype inner = 0;
    // Every byte of the content must belong to a readable element; an empty SEQUENCE gives an
    // empty list.
    while (inner < outer->content.size()) {
        std::optional<DerElement> element = readElement(outer->content, inner);
        if (!element) {
            return std::nullopt;
        }
        elements << std::move(*element);
    }
    return elements;
}

// The magnitude of a non-negative INTEGER element, without leading zero bytes; none for
// another element or a negative number.
std::optional<QByteArray> unsignedInteger(const DerElement &element) {
    // The top bit of the first content byte is the sign, so a set bit means a negative number.
    if (element.tag != integerTag || element.content.isEmpty() || (element.content[0] & 0x80)) {
        return std::nullopt;
    }
    qsizetype start = 0;
    // Stripping stops one byte short of the end, so 00 00 keeps 00, which then becomes empty; 00
    // C5 gives C5.
    while (start < element.content.size() - 1 && element.content[start] == 0) {
        ++start;
    }
    QByteArray magnitude = element.content.mid(start);
    if (magnitude.size() == 1 && magnitude[0] == 0) {
        magnitude.clear();
    }
    return magnitude;
}

// Lengths below 128 take one byte; 300 gives digits 01 2C and the encoding 82 01 2C.
QByteArray derLength(qsizetype length) {
    QByteArray out;
    if (length < 0x80) {
        out.append(char(length));
        return out;
    }
    QByteArray digits;
    while (length > 0) {
        digits.prepend(char(length & 0xff));
        length >>= 8;
    }
    out.append(char(0x80 | digits.size()));
    return out + digits;
}

QByteArray derElement(unsigned char tag, const QByteArray &content) {
    return QByteArray(1, char(tag)) + derLength(content.size()) + content;
}

// An INTEGER in its minimal two's-complement form.
QByteArray derInteger(QByteArray magnitude) {
    qsizetype start = 0;
    while (start < magnitude.size() && magnitude[start] == 0) {
        ++start;
    }
    magnitude = magnitude.mid(start);
    if (magnitude.isEmpty() || (magnitude[0] & 0x80)) {
        magnitude.prepend('\0');
    }
    return derElement(integerTag, magnitude);
}

// ---- base64 ----------------------------------------------------------------------------------

// Standard base64 with its padding, in its one canonical spelling; none otherwise.
std::optional<QByteArray> strictBase64(const QString &text) {
    const QByteArray latin = text.toLatin1();
    // The Latin-1 round trip rejects characters outside Latin-1, and padding is required, so the
    // length must be a multiple of 4.
    if (text.isEmpty() || latin.size() % 4 != 0 || QString::fromLatin1(latin) != text) {
        return std::nullopt;
    }
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding must reproduce the input exactly, which rejects spellings whose unused trailing
    // bits are not zero, so each key has one accepted text.
    if (!decoded || decoded.decoded.toBase64() != latin) {
        return std::nullopt;
    }
    return std::move(decoded.decoded);
}

QString base64Of(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

QString keyIdOfDer(const QByteArray &der) {
    // Eight hash bytes give a 16-character lowercase hex id.
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).left(8).toHex());
}

// ---- OpenSSL keys ----------------------------------------------------------------------------

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using ParamBuild = std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)>;
using Params = std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)>;

// The key of `values` (name, number); null when OpenSSL refuses it.
Pkey pkeyOf(const std::vector<std::pair<const char *, const BIGNUM *>> &values, int selection) {
    // Any failure returns a null key, which the callers turn into a CryptoException.
    ParamBuild build(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
    if (!build) {
        return Pkey(nullptr, &EVP_PKEY_free);
    }
    for (const auto &[name, value] : values) {
        if (OSSL_PARAM_BLD_push_BN(build.get(), name, value) != 1) {
            return Pkey(nullptr, &EVP_PKEY_free);
        }
    }
    Params params(OSSL_PARAM_BLD_to_param(build.get()), &OSSL_PARAM_free);
    // The RSA context comes from the default library context; selection chooses a public-only key
    // or a key pair.
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY *made = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &made, selection, params.get()) != 1) {
        return Pkey(nullptr, &EVP_PKEY_free);
    }
    return Pkey(made, &EVP_PKEY_free);
}

Pkey publicPkey(const RsaPublicKey &key) {
    const Bn n = bnOf(key.modulus);
    const Bn e = bnOf(key.exponent);
    return pkeyOf({{OSSL_PKEY_PARAM_RSA_N, n.get()}, {OSSL_PKEY_PARAM_RSA_E, e.get()}}, EVP_PKEY_PUBLIC_KEY);
}

struct Crt {
    // Each number is allocated when a Crt is made, so creating one can throw StateError.
    Bn dp = newBn();
    Bn dq = newBn();
    Bn qinv = newBn();
};

// d mod (p−1), d mod (q−1) and q⁻¹ mod p; none when q has no inverse mod p.
std::optional<Crt> crtOf(const BIGNUM *d, const BIGNUM *p, const BIGNUM *q) {
    BnContext context = newContext();
    Crt crt;
    Bn p1 = newBn();
    Bn q1 = newBn();
    // BN_mod_inverse fails when q and p share a factor, which makes the whole key unusable.
    if (!BN_sub(p1.get(), p, BN_value_one()) || !BN_sub(q1.get(), q, BN_value_one()) ||
        !BN_mod(crt.dp.get(), d, p1.get(), context.get()) || !BN_mod(crt.dq.get(), d, q1.get(), context.get()) ||
        !BN_mod_inverse(crt.qinv.get(), q, p, context.get())) {
        return std::nullopt;
    }
    return crt;
}

Pkey privatePkey(const RsaPrivateKey &key) {
    const Bn n = bnOf(key.modulus);
    const Bn e = bnOf(key.publicExponent);
    const Bn d = bnOf(key.privateExponent);
    const Bn p = bnOf(key.p);
    const Bn q = bnOf(key.q);
    // The CRT values are always computed from d, p and q, not taken from the PEM text.
    const std::optional<Crt> crt = crtOf(d.get(), p.get(), q.get());
    if (!crt) {
        return Pkey(nullptr, &EVP_PKEY_free);
    }
    return pkeyOf({{OSSL_PKEY_PARAM_RSA_N, n.get()},
                   {OSSL_PKEY_PARAM_RSA_E, e.get()},
                   {OSSL_PKEY_PARAM_RSA_D, d.get()},
                   {OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()},
                   {OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()},
                   {OSSL_PKEY_PARAM_RSA_EXPONENT1, crt->dp.get()},
                   {OSSL_PKEY_PARAM_RSA_EXPONENT2, crt->dq.get()},
                   {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, crt->qinv.get()}},
                  EVP_PKEY_KEYPAIR);
}

bool setOaep(EVP_PKEY_CTX *context) {
    // SHA-256 is set for both the OAEP digest and MGF1; wrapping and unwrapping call the same
    // setup, so they agree.
    return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
           EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) == 1 &&
           EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) == 1;
}

std::optional<QByteArray> oaepWrap(EVP_PKEY *key, const QByteArray &plain) {
    PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
    size_t size = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(plain.constData());
    // The first call, with a null output buffer, only reports the size needed.
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 || !setOaep(context.get()) ||
        EVP_PKEY_encrypt(context.get(), nullptr, &size, in, size_t(plain.size())) != 1) {
        return std::nullopt;
    }
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char *>(out.data()), &size, in,
                         size_t(plain.size())) != 1) {
        return std::nullopt;
    }
    // The second call sets size to the bytes actually written.
    out.resize(qsizetype(size));
    return out;
}

std::optional<QByteArray> oaepUnwrap(EVP_PKEY *key, const QByteArray &wrapped) {
    PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
    size_t size = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(wrapped.constData());
    if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 || !setOaep(context.get()) ||
        EVP_PKEY_decrypt(context.get(), nullptr, &size, in, size_t(wrapped.size())) != 1) {
        // Decryption fails here too when the padding does not check out, e.g. with the wrong
        // private key.
        return std::nullopt;
    }
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char *>(out.data()), &size, in,
                         size_t(wrapped.size())) != 1) {
        return std::nullopt;
    }
    // The decrypted length is usually smaller than the first call's bound, so the array is shrunk.
    out.resize(qsizetype(size));
    return out;
}

Bn bnParam(const EVP_PKEY *key, const char *name) {
    BIGNUM *value = nullptr;
    // OpenSSL allocates the number and the returned Bn takes ownership of it.
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1) {
        throw StateError(u"تعذّر توليد المفتاح"_s);
    }
    return Bn(value, &BN_clear_free);
}

} // namespace

// ---- keys ------------------------------------------------------------------------------------

RsaPublicKey AdminPublicKey::toRsa() const { return AdminCrypto::publicKeyFromDer(derBase64); }

// The id is taken over the decoded bytes as given, without checking that they form a key; text
// that is not strict base64 throws.
QString AdminPublicKey::keyIdOf(const QString &derBase64) {
    const std::optional<QByteArray> der = strictBase64(derBase64.trimmed());
    if (!der) {
        fail(crypto_errors::badPublicKey);
    }
    return keyIdOfDer(*der);
}

QByteArray AdminCrypto::randomBytes(int count) { return ids::secureBytes(count); }

QByteArray AdminCrypto::publicKeyToDer(const RsaPublicKey &key) {
    // Built with minimal INTEGERs, so the same numbers always give the same DER and so the same
    // key id.
    return derElement(sequenceTag, derInteger(key.modulus) + derInteger(key.exponent));
}

RsaPublicKey AdminCrypto::publicKeyFromDer(const QString &derBase64) {
    const std::optional<QByteArray> der = strictBase64(derBase64.trimmed());
    const std::optional<QList<DerElement>> elements = der ? readSequence(*der) : std::nullopt;
    // Elements after the first two are ignored; zero or negative values are rejected below.
    if (!elements || elements->size() < 2) {
        fail(crypto_errors::badPublicKey);
    }
    const std::optional<QByteArray> n = unsignedInteger(elements->at(0));
    const std::optional<QByteArray> e = unsignedInteger(elements->at(1));
    if (!n || !e || n->isEmpty() || e->isEmpty()) {
        fail(crypto_errors::badPublicKey);
    }
    return {*n, *e};
}

QString AdminCrypto::privateKeyToPem(const RsaPrivateKey &key) {
    const Bn d = bnOf(key.privateExponent);
    const Bn p = bnOf(key.p);
    const Bn q = bnOf(key.q);
    const std::optional<Crt> crt = crtOf(d.get(), p.get(), q.get());
    if (!crt) {
        fail(crypto_errors::badPrivateKey);
    }
    // The version INTEGER is 0, encoded as 02 01 00, followed by the eight numbers.
    const QByteArray der = derElement(
        sequenceTag, derInteger(QByteArray(1, '\0')) + derInteger(key.modulus) + derInteger(key.publicExponent) +
                         derInteger(key.privateExponent) + derInteger(key.p) + derInteger(key.q) +
                         derInteger(bytesOf(crt->dp.get())) + derInteger(bytesOf(crt->dq.get())) +
                         derInteger(bytesOf(crt->qinv.get())));
    const QString body = base64Of(der);
    QString pem = pemBegin;
    // The base64 body is split into lines of at most 64 characters between pemBegin and pemEnd.
    for (qsizetype at = 0; at < body.size(); at += 64) {
        pem += u'\n' + body.mid(at, 64);
    }
    return pem + u'\n' + pemEnd;
}

RsaPrivateKey AdminCrypto::privateKeyFromPem(const QString &text) {
    // Boundary lines of capitals and spaces and all whitespace are removed, so the label on the
    // boundary lines is not checked.
    static const QRegularExpression boundary(u"-----[A-Z ]+-----"_s);
    static const QRegularExpression space(u"\\s"_s);
    QString body = text;
    body.remove(boundary).remove(space);
    if (body.isEmpty()) {
        fail(crypto_errors::emptyPrivateKey);
    }
    const std::optional<QByteArray> der = strictBase64(body);
    const std::optional<QList<DerElement>> elements = der ? readSequence(*der) : std::nullopt;
    if (!elements) {
        fail(crypto_errors::badPrivateKey);
    }
    // A readable SEQUENCE too short to hold version, n, e, d, p and q is reported as unsupported
    // rather than bad.
    if (elements->size() < 6) {
        fail(crypto_errors::unsupportedPrivateKey);
    }
    // The stored e and the CRT elements are not read; e is recomputed below and the CRT values
    // later from d, p and q.
    const std::optional<QByteArray> n = unsignedInteger(elements->at(1));
    const std::optional<QByteArray> d = unsignedInteger(elements->at(3));
    const std::optional<QByteArray> p = unsignedInteger(elements->at(4));
    const std::optional<QByteArray> q = unsignedInteger(elements->at(5));
    if (!n || !d || !p || !q || n->isEmpty() || d->isEmpty() || p->isEmpty() || q->isEmpty()) {
        fail(crypto_errors::badPrivateKey);
    }
    const Bn bn = bnOf(*n);
    const Bn bd = bnOf(*d);
    const Bn bp = bnOf(*p);
    const Bn bq = bnOf(*q);
    BnContext context = newContext();
    Bn product = newBn();
    Bn p1 = newBn();
    Bn q1 = newBn();
    Bn phi = newBn();
    Bn e = newBn();
    // p·q must equal n, then e is d's inverse modulo (p−1)(q−1); e.g. p = 61, q = 53 gives n =
    // 3233, phi = 3120, and d = 2753 gives e = 17. phi is zero when p or q is 1.
    if (!BN_mul(product.get(), bp.get(), bq.get(), context.get()) || BN_cmp(product.get(), bn.get()) != 0 ||
        !BN_sub(p1.get(), bp.get(), BN_value_one()) || !BN_sub(q1.get(), bq.get(), BN_value_one()) ||
        !BN_mul(phi.get(), p1.get(), q1.get(), context.get()) || BN_is_zero(phi.get()) ||
        !BN_mod_inverse(e.get(), bd.get(), phi.get(), context.get())) {
        fail(crypto_errors::badPrivateKey);
    }
    return {*n, bytesOf(e.get()), *d, *p, *q};
}

AdminPublicKey AdminCrypto::publicOf(const QString &privatePem) {
    // The public key comes from the recomputed e, so its id matches what generateKeyPair produced
    // for the same key.
    const QByteArray der = publicKeyToDer(privateKeyFromPem(privatePem).publicKey());
    return {keyIdOfDer(der), base64Of(der)};
}

QString AdminCrypto::keyIdOfPrivate(const QString &privatePem) { return publicOf(privatePem).keyId; }

// ---- sealing ---------------------------------------------------------------------------------

SealedBox AdminCrypto::seal(const nlohmann::ordered_json &payload, const AdminPublicKey &key) {
    // Sealing without a published key stops before any random bytes are drawn.
    if (key.isEmpty()) {
        fail(crypto_errors::noAdminKey);
    }
    // A fresh content key and nonce are drawn for every seal, so two seals of the same payload
    // differ.
    const QByteArray contentKey = randomBytes(cloud::aesGcmKeySize);
    const QByteArray nonce = randomBytes(cloud::aesGcmNonceSize);
    // dump gives compact JSON with the ordered_json key order kept.
    const std::string json = payload.dump();
    const QByteArray sealed = cloud::aesGcmSeal(contentKey, nonce, QByteArray(json.data(), qsizetype(json.size())));
    // toRsa parses derBase64 again and can itself throw badPublicKey before the null check.
    const Pkey rsa = publicPkey(key.toRsa());
    if (!rsa) {
        fail(crypto_errors::badPublicKey);
    }
    // Only the AES key is RSA-wrapped; the payload size is not limited by the RSA key size.
    const std::optional<QByteArray> wrapped = oaepWrap(rsa.get(), contentKey);
    if (!wrapped) {
        fail(crypto_errors::badPublicKey);
    }
    SealedBox box;
    box.alg = SealedBox::scheme;
    // The key id is copied from the key record, not recomputed from its DER.
    box.keyId = key.keyId;
    box.encKey = base64Of(*wrapped);
    box.iv = base64Of(nonce);
    box.ct = base64Of(sealed);
    return box;
}

nlohmann::ordered_json AdminCrypto::open(const SealedBox &box, const QString &privatePem) {
    // An incomplete box is rejected before the private key is parsed.
    if (!box.isComplete()) {
        fail(crypto_errors::incompleteBox);
    }
    // privateKeyFromPem throws its own errors; a null key here means the CRT step or OpenSSL
    // refused the numbers.
    const Pkey rsa = privatePkey(privateKeyFromPem(privatePem));
    if (!rsa) {
        fail(crypto_errors::badPrivateKey);
    }
    const std::optional<QByteArray> wrapped = strictBase64(box.encKey);
    const std::optional<QByteArray> contentKey = wrapped ? oaepUnwrap(rsa.get(), *wrapped) : std::nullopt;
    // A wrong private key, a damaged wrapped key and an unwrapped key of the wrong length all
    // report wrongKey.
    if (!contentKey || contentKey->size() != cloud::aesGcmKeySize) {
        fail(crypto_errors::wrongKey);
    }
    const std::optional<QByteArray> nonce = strictBase64(box.iv);
    const std::optional<QByteArray> sealed = strictBase64(box.ct);
    // A bad nonce or ciphertext text and a failed GCM check all come back as none and report
    // damagedBox.
    const std::optional<QByteArray> plain =
        nonce && sealed ? cloud::aesGcmOpen(*contentKey, *nonce, *sealed) : std::nullopt;
    if (!plain) {
        fail(crypto_errors::damagedBox);
    }
    nlohmann::ordered_json payload;
    try {
        payload = nlohmann::ordered_json::parse(plain->cbegin(), plain->cend());
    } catch (const nlohmann::json::exception &) {
        // Text that is not JSON, like a JSON value that is not an object, counts as a damaged box.
        fail(crypto_errors::damagedBox);
    }
    if (!payload.is_object()) {
        fail(crypto_errors::damagedBox);
    }
    return payload;
}

// ---- generation ------------------------------------------------------------------------------

AdminKeyMaterial AdminCrypto::generateKeyPair(int bits) {
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    const Bn e = newBn();
    EVP_PKEY *made = nullptr;
    // RSA_F4 is 65537; the bit count is passed to OpenSSL without a check here.
    if (!context || BN_set_word(e.get(), RSA_F4) != 1 || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), e.get()) != 1 ||
        EVP_PKEY_generate(context.get(), &made) != 1) {
        throw StateError(u"تعذّر توليد المفتاح"_s);
    }
    const Pkey key(made, &EVP_PKEY_free);
    // Only n, p and q are read back; e is this function's own number and d is recomputed below.
    const Bn n = bnParam(key.get(), OSSL_PKEY_PARAM_RSA_N);
    const Bn p = bnParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1);
    const Bn q = bnParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2);
    // OpenSSL takes d modulo lcm(p−1, q−1); the key text's public exponent is recomputed modulo
    // (p−1)(q−1), so d must be the inverse there for the key id to stay the same.
    BnContext numbers = newContext();
    Bn p1 = newBn();
    Bn q1 = newBn();
    Bn phi = newBn();
    Bn d = newBn();
    if (!BN_sub(p1.get(), p.get(), BN_value_one()) || !BN_sub(q1.get(), q.get(), BN_value_one()) ||
        !BN_mul(phi.get(), p1.get(), q1.get(), numbers.get()) ||
        !BN_mod_inverse(d.get(), e.get(), phi.get(), numbers.get())) {
        throw StateError(u"تعذّر توليد المفتاح"_s);
    }
    // All five numbers are stored minimal and big-endian, the form privateKeyFromPem reads back.
    const RsaPrivateKey pair{bytesOf(n.get()), bytesOf(e.get()), bytesOf(d.get()), bytesOf(p.get()),
                             bytesOf(q.get())};
    const QByteArray der = publicKeyToDer(pair.publicKey());
    // The key id and the base64 DER come from the same bytes, so the id matches keyIdOf of that
    // text.
    return {keyIdOfDer(der), base64Of(der), privateKeyToPem(pair)};
}

} // namespace tavix::admin_delivery
