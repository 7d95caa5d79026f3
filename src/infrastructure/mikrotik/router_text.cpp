#include "infrastructure/mikrotik/router_text.h"

#include "infrastructure/mikrotik/mikrotik_exception.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

QString routerErrorText(std::exception_ptr error) {
    QString text;
    if (const auto *router = asMikroTikException(error)) {
        text = router->message();
    } else {
        text = describeException(error);
    }
    if (text.startsWith(u"Exception: "_s)) {
        text = text.mid(11);
    }
    if (text.contains(u'<') || text.contains(u'>')) {
        return plainRouterText(text, 300);
    }
    return text;
}

QString plainRouterText(const QString &input, int max) {
    static const QRegularExpression scriptOrStyle(u"<(script|style)\\b[^>]*>.*?</\\1\\s*>"_s,
                                                  QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(u"<[^<>]*>"_s);
    static const QRegularExpression leftovers(u"<|>|&lt;|&gt;"_s);
    static const QRegularExpression spaces(u"\\s+"_s);

    QString text = input;
    text.replace(scriptOrStyle, u" "_s);
    text.replace(tag, u" "_s);
    text.replace(u"&nbsp;"_s, u" "_s);
    text.replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&#39;"_s, u"'"_s);
    text.replace(u"&amp;"_s, u"&"_s);
    text.replace(leftovers, u" "_s);
    text = text.replace(spaces, u" "_s).trimmed();
    if (text.size() > max) {
        text.truncate(qMax(0, max));
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            text.chop(1);
        }
        text += u'…';
    }
    return text;
}

bool looksLikeHtml(const QString &input) {
    qsizetype start = 0;
    while (start < input.size() && input.at(start).isSpace()) {
        ++start;
    }
    const QString text = input.mid(start).toLower();
    return text.startsWith(u"<!doctype"_s) || text.startsWith(u"<html"_s) || text.contains(u"<body"_s) ||
           text.contains(u"<title"_s) || text.contains(u"<h1"_s);
}

} // namespace tavix::mikrotik
