#include "engines/layout/json_value.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

using namespace Qt::StringLiterals;

namespace tavix::layout {

namespace {

// Deeper nesting than this is no design; refusing it keeps hostile text from exhausting the stack.
constexpr int kMaxDepth = 256;

class Parser {
public:
    explicit Parser(QByteArrayView text) : m_text(text) {}

    JsonValue document() {
        skipBlanks();
        JsonValue value = parseValue(0);
        skipBlanks();
        if (m_pos != m_text.size()) {
            fail();
        }
        return value;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;

    [[noreturn]] void fail() const { throw JsonParseException(m_pos); }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipBlanks() {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                break;
            }
            ++m_pos;
        }
    }

    void expectWord(const char *word) {
        const qsizetype length = qsizetype(std::strlen(word));
        if (m_text.size() - m_pos < length || m_text.sliced(m_pos, length) != QByteArrayView(word)) {
            fail();
        }
        m_pos += length;
    }

    JsonValue parseValue(int depth) {
        if (depth > kMaxDepth) {
            fail();
        }
        switch (peek()) {
        case '{':
            return parseObject(depth);
        case '[':
            return parseArray(depth);
        case '"':
            return parseString();
        case 't':
            expectWord("true");
            return true;
        case 'f':
            expectWord("false");
            return false;
        case 'n':
            expectWord("null");
            return nullptr;
        default:
            return parseNumber();
        }
    }

    JsonValue parseObject(int depth) {
        ++m_pos; // {
        JsonValue::Object members;
        skipBlanks();
        if (peek() == '}') {
            ++m_pos;
            return members;
        }
        while (true) {
            skipBlanks();
            if (peek() != '"') {
                fail();
            }
            QString key = parseString().toString();
            skipBlanks();
            if (peek() != ':') {
                fail();
            }
            ++m_pos;
            skipBlanks();
            members.emplace_back(std::move(key), parseValue(depth + 1));
            skipBlanks();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return members;
            }
            fail();
        }
    }

    JsonValue parseArray(int depth) {
        ++m_pos; // [
        JsonValue::Array items;
        skipBlanks();
        if (peek() == ']') {
            ++m_pos;
            return items;
        }
        while (true) {
            skipBlanks();
            items.push_back(parseValue(depth + 1));
            skipBlanks();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return items;
            }
            fail();
        }
    }

    int hexDigit(char c) const {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        fail();
    }

    char16_t parseHex4() {
        if (m_text.size() - m_pos < 4) {
            fail();
        }
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value * 16 + hexDigit(m_text[m_pos++]);
        }
        return char16_t(value);
    }

    JsonValue parseString() {
        ++m_pos; // opening quote
        QByteArray plain; // UTF-8 run without escapes
        QString result;
        auto flush = [&] {
            if (!plain.isEmpty()) {
                result += QString::fromUtf8(plain);
                plain.clear();
            }
        };
        while (true) {
            if (atEnd()) {
                fail();
            }
            const char c = m_text[m_pos++];
            if (c == '"') {
                break;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                --m_pos;
                fail();
            }
            if (c != '\\') {
                plain.append(c);
                continue;
            }
            flush();
            if (atEnd()) {
                fail();
            }
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                result += QChar(char16_t(e));
                break;
            case 'b':
                result += QChar(u'\b');
                break;
            case 'f':
                result += QChar(u'\f');
                break;
            case 'n':
                result += QChar(u'\n');
                break;
            case 'r':
                result += QChar(u'\r');
                break;
            case 't':
                result += QChar(u'\t');
                break;
            case 'u':
                result += QChar(parseHex4());
                break;
            default:
                --m_pos;
                fail();
            }
        }
        flush();
        return result;
    }

    JsonValue parseNumber() {
        const qsizetype start = m_pos;
        auto digits = [&] {
            const qsizetype from = m_pos;
            while (!atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
                ++m_pos;
            }
            return m_pos - from;
        };
        if (peek() == '-') {
            ++m_pos;
        }
        if (peek() == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            fail();
        }
        const qsizetype integerEnd = m_pos;
        bool fraction = false;
        if (peek() == '.') {
            ++m_pos;
            fraction = true;
            if (digits() == 0) {
                fail();
            }
        }
        bool exponent = false;
        qsizetype exponentStart = 0;
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            exponent = true;
            exponentStart = m_pos;
            if (peek() == '+' || peek() == '-') {
                ++m_pos;
            }
            if (digits() == 0) {
                fail();
            }
        }
        const char *first = m_text.data() + start;
        const char *last = m_text.data() + m_pos;
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc::result_out_of_range) {
            // Too large becomes an infinity and too small zero, as a double would hold them.
            value = outOfRangeValue(start, integerEnd, exponent ? exponentStart : -1);
        } else if (error != std::errc() || end != last) {
            fail();
        }
        return JsonValue::number(value, !fraction && !exponent && std::isfinite(value));
    }

    // Decides overflow against underflow from the decimal exponent of the digits.
    double outOfRangeValue(qsizetype start, qsizetype integerEnd, qsizetype exponentStart) const {
        const bool negative = m_text[start] == '-';
        long long scale = 0; // position of the first significant digit relative to the point
        qsizetype i = negative ? start + 1 : start;
        bool seen = false;
        for (; i < integerEnd; ++i) {
            if (m_text[i] != '0' || seen) {
                seen = true;
                ++scale;
            }
        }
        if (!seen && i < m_text.size() && m_text[i] == '.') {
            for (++i; i < m_text.size() && m_text[i] == '0'; ++i) {
                --scale;
            }
        }
        if (exponentStart >= 0) {
            long long e = 0;
            qsizetype j = exponentStart;
            const bool negativeExponent = m_text[j] == '-';
            if (m_text[j] == '+' || m_text[j] == '-') {
                ++j;
            }
            for (; j < m_pos && e < 1'000'000'000LL; ++j) {
                e = e * 10 + (m_text[j] - '0');
            }
            scale += negativeExponent ? -e : e;
        }
        if (scale > 0) {
            return negative ? -HUGE_VAL : HUGE_VAL;
        }
        return negative ? -0.0 : 0.0;
    }
};

void writeString(QByteArray &out, const QString &text) {
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.append(hex[u >> 4]);
                out.append(hex[u & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void writeNumber(QByteArray &out, double value, bool whole) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buffer[64];
    if (whole && std::trunc(value) == value && std::fabs(value) < 9.007199254740992e15) {
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        out.append(buffer, end - buffer);
        return;
    }
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const QByteArrayView text(buffer, end - buffer);
    out.append(text);
    if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
        out.append(".0");
    }
}

} // namespace

QString shortestDouble(double value) {
    QByteArray out;
    if (!std::isfinite(value)) {
        return std::isnan(value) ? u"NaN"_s : (value > 0 ? u"Infinity"_s : u"-Infinity"_s);
    }
    writeNumber(out, value, false);
    return QString::fromLatin1(out);
}

JsonValue JsonValue::number(double value, bool whole) {
    JsonValue result;
    result.m_value = Number{value, whole};
    return result;
}

const JsonValue::Array &JsonValue::toArray() const {
    static const Array empty;
    return isArray() ? std::get<Array>(m_value) : empty;
}

const JsonValue::Object &JsonValue::toObject() const {
    static const Object empty;
    return isObject() ? std::get<Object>(m_value) : empty;
}

const JsonValue *JsonValue::find(QStringView key) const {
    if (!isObject()) {
        return nullptr;
    }
    const Object &members = std::get<Object>(m_value);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->first == key) {
            return &it->second;
        }
    }
    return nullptr;
}

QByteArray JsonValue::toJson() const {
    QByteArray out;
    write(out);
    return out;
}

void JsonValue::write(QByteArray &out) const {
    switch (type()) {
    case Type::Null:
        out.append("null");
        break;
    case Type::Bool:
        out.append(std::get<bool>(m_value) ? "true" : "false");
        break;
    case Type::Number: {
        const Number &n = std::get<Number>(m_value);
        writeNumber(out, n.value, n.whole);
        break;
    }
    case Type::String:
        writeString(out, std::get<QString>(m_value));
        break;
    case Type::Array: {
        out.append('[');
        bool first = true;
        for (const JsonValue &item : std::get<Array>(m_value)) {
            if (!first) {
                out.append(',');
            }
            first = false;
            item.write(out);
        }
        out.append(']');
        break;
    }
    case Type::Object: {
        out.append('{');
        bool first = true;
        for (const auto &[key, value] : std::get<Object>(m_value)) {
            if (!first) {
                out.append(',');
            }
            first = false;
            writeString(out, key);
            out.append(':');
            value.write(out);
        }
        out.append('}');
        break;
    }
    }
}

JsonValue JsonValue::parse(QByteArrayView utf8) { return Parser(utf8).document(); }

JsonParseException::JsonParseException(qsizetype offset)
    : AppException(u"النص ليس JSON صالحاً (عند الحرف %1)"_s.arg(offset))
    , m_offset(offset) {}

} // namespace tavix::layout
