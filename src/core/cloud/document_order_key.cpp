#include "core/cloud/document_order_key.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavix::cloud {

namespace {

// Texts and bytes are told apart by their first units only.
constexpr qsizetype kKeptUnits = 32;

void appendBigEndian(QByteArray &key, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        key.append(char((value >> (8 * i)) & 0xFF));
    }
}

// Doubles in order as unsigned numbers: NaN first, -0 as 0.
void appendDouble(QByteArray &key, double value) {
    if (std::isnan(value)) {
        appendBigEndian(key, 0, 8);
        return;
    }
    if (value == 0) {
        value = 0;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    appendBigEndian(key, (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63), 8);
}

void appendSigned(QByteArray &key, qint64 value) {
    appendBigEndian(key, std::uint64_t(value) ^ (std::uint64_t(1) << 63), 8);
}

// UTF-16 units in code point order, as the store compares texts: surrogates after U+E000..U+FFFF.
void appendText(QByteArray &key, const QString &text) {
    for (qsizetype i = 0; i < std::min(text.size(), kKeptUnits); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0xE000) {
            c = char16_t(c - 0x800);
        } else if (c >= 0xD800) {
            c = char16_t(c + 0x2000);
        }
        appendBigEndian(key, c, 2);
    }
}

} // namespace

QByteArray documentOrderKey(const DocumentValue &value) {
    using T = DocumentValue::Type;
    QByteArray key;
    // The rank of the value's type first, as the store orders types.
    switch (value.type()) {
    case T::Null:
        key.append(char(0));
        break;
    case T::Boolean:
        key.append(char(1));
        key.append(char(value.boolean() ? 1 : 0));
        break;
    case T::Integer:
        // Rounding to the nearest double keeps the order (ties are compared in full).
        key.append(char(2));
        appendDouble(key, double(value.integer()));
        break;
    case T::Double:
        key.append(char(2));
        appendDouble(key, value.real());
        break;
    case T::Timestamp:
        key.append(char(3));
        appendSigned(key, value.timestamp().seconds);
        appendBigEndian(key, std::uint32_t(value.timestamp().nanos), 4);
        break;
    case T::String:
        key.append(char(4));
        appendText(key, value.string());
        break;
    case T::Bytes:
        key.append(char(5));
        key.append(value.bytes().left(kKeptUnits));
        break;
    case T::Reference:
        key.append(char(6));
        break;
    case T::GeoPoint:
        key.append(char(7));
        break;
    case T::Array:
        key.append(char(8));
        break;
    case T::Map:
        key.append(char(9));
        break;
    }
    return key;
}

} // namespace tavix::cloud
