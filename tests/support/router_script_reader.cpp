#include "support/router_script_reader.h"

using namespace Qt::StringLiterals;

namespace tavix::test {

namespace {

ReadLine read(const QString &line, bool nested) {
    ReadLine out;
    QString blocks; // the closing character of every open block
    QString raw;
    QString value;
    bool inQuotes = false;
    bool sawEquals = false;
    auto finish = [&] {
        if (!raw.isEmpty()) {
            out.words.append({sawEquals ? raw : value, sawEquals ? value : QString()});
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
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'$') {
                out.faults << u"variable inside quotes"_s;
            } else if (c == u'\\') {
                const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
                static const QString simple = u"\"\\$?_abfnrtv"_s;
                static const QString decoded = u"\"\\$? \a\b\f\n\r\t\v"_s;
                const QString hex = line.mid(i + 1, 2);
                bool isHex = false;
                const int byte = hex.toInt(&isHex, 16);
                if (isHex && hex.size() == 2 && hex == hex.toUpper()) {
                    value.append(QChar(byte));
                    i += 2;
                } else if (simple.contains(next)) {
                    value.append(decoded.at(simple.indexOf(next)));
                    ++i;
                } else {
                    out.faults << u"unknown escape"_s;
                }
            } else {
                value.append(c);
            }
            continue;
        }
        if (c == u' ') {
            finish();
            continue;
        }
        static const QString opening = u"[{("_s;
        static const QString closing = u"]})"_s;
        if (nested && (opening.contains(c) || closing.contains(c))) {
            finish();
            if (opening.contains(c)) {
                blocks.append(closing.at(opening.indexOf(c)));
            } else if (blocks.endsWith(c)) {
                blocks.chop(1);
            } else {
                out.faults << u"unbalanced "_s + c;
            }
            continue;
        }
        if (c == u';' || c == u'[' || c == u'$' || c == u'\\') {
            out.faults << (u"outside quotes: "_s + c);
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
        (sawEquals ? value : raw).append(c);
        if (!sawEquals) {
            value.append(c);
        }
    }
    if (inQuotes) {
        out.faults << u"unclosed quote"_s;
    }
    if (!blocks.isEmpty()) {
        out.faults << u"unclosed block"_s;
    }
    finish();
    return out;
}

} // namespace

ReadLine readLine(const QString &line) {
    return read(line, false);
}

ReadLine readNestedLine(const QString &line) {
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
