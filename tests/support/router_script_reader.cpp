#include "support/router_script_reader.h"

using namespace Qt::StringLiterals;

namespace tavix::test {

namespace {

ReadLine read(const QString &line, bool script) {
    ReadLine out;
    QString raw;
    // The value being read, as UTF-8: escapes name bytes, other characters add their own.
    QByteArray value;
    QByteArray quoted;
    bool inQuotes = false;
    bool sawEquals = false;
    QString open; // the closers still expected, innermost last
    auto finish = [&] {
        if (!raw.isEmpty()) {
            const QString decoded = QString::fromUtf8(value);
            out.words.append({sawEquals ? raw : decoded, sawEquals ? decoded : QString()});
        }
        raw.clear();
        value.clear();
        sawEquals = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            out.faults << u"raw control character"_s;
            continue;
        }
        if (inQuotes) {
            QByteArray bytes;
            if (c == u'"') {
                inQuotes = false;
                out.strings << QString::fromUtf8(quoted);
                quoted.clear();
                continue;
            } else if (c == u'$') {
                out.faults << u"variable inside quotes"_s;
                bytes = "$";
            } else if (c == u'\\') {
                const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
                static const QString simple = u"\"\\$?_abfnrtv"_s;
                static const QByteArray decoded("\"\\$? \a\b\f\n\r\t\v");
                const QString hex = line.mid(i + 1, 2);
                bool isHex = false;
                const int byte = hex.toInt(&isHex, 16);
                if (isHex && hex.size() == 2 && hex == hex.toUpper()) {
                    bytes.append(char(byte));
                    i += 2;
                } else if (simple.contains(next)) {
                    bytes.append(decoded.at(simple.indexOf(next)));
                    ++i;
                } else {
                    out.faults << u"unknown escape"_s;
                }
            } else {
                bytes = QString(c).toUtf8();
                if (c.isHighSurrogate() && i + 1 < line.size()) {
                    bytes = line.mid(i, 2).toUtf8();
                    ++i;
                }
            }
            value.append(bytes);
            quoted.append(bytes);
            continue;
        }
        if (script) {
            static const QString openers = u"{[("_s;
            static const QString closers = u"}])"_s;
            if (openers.contains(c)) {
                open.append(closers.at(openers.indexOf(c)));
            } else if (closers.contains(c)) {
                if (open.isEmpty() || open.back() != c) {
                    out.faults << (u"unmatched "_s + c);
                } else {
                    open.chop(1);
                }
            } else if ((c == u';' || c == u'$') && open.isEmpty()) {
                out.faults << (u"outside quotes: "_s + c);
            } else if (c == u'\\') {
                out.faults << (u"outside quotes: "_s + c);
            }
        } else if (c == u';' || c == u'[' || c == u'$' || c == u'\\') {
            out.faults << (u"outside quotes: "_s + c);
        }
        if (c == u' ') {
            finish();
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            continue;
        }
        if (c == u'=' && !sawEquals) {
            sawEquals = true;
            value.clear();
            continue;
        }
        if (!sawEquals) {
            raw.append(c);
        }
        value.append(QString(c).toUtf8());
    }
    if (inQuotes) {
        out.faults << u"unclosed quote"_s;
    }
    if (!open.isEmpty()) {
        out.faults << (u"unclosed "_s + open);
    }
    finish();
    return out;
}

} // namespace

ReadLine readLine(const QString &line) {
    return read(line, false);
}

ReadLine readScriptLine(const QString &line) {
    return read(line, true);
}

QString valueOf(const ReadLine &line, const QString &key) {
    for (const Word &w : line.words) {
        if (w.key == key) {
            return w.value;
        }
    }
    return u"<missing>"_s;
}

} // namespace tavix::test
