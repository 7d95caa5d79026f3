/*
 * Turns site text a user typed into a bare lower-case domain, then into a static DNS regexp, and
 * tells when a router add failed only because the row already exists.
 */
#include "infrastructure/mikrotik/site_domains.h"

#include "infrastructure/mikrotik/mikrotik_exception.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

bool isDuplicateError(std::exception_ptr error) {
    const auto *router = asMikroTikException(error);
    if (!router || router->code() != 400) {
        return false;
    }
    // Details and message are searched together, lower-cased, so the wording counts in either one.
    const QString text = (router->details().value_or(QString()) + u' ' + router->message()).toLower();
    return text.contains(u"already have"_s) || text.contains(u"same name"_s) ||
           text.contains(u"already exists"_s);
}

QString normalizeDomain(const QString &input) {
    static const QRegularExpression allowed(u"^[a-zA-Z0-9.-]{1,253}$"_s);
    QString text = input.trimmed().toLower();
    for (const auto &scheme : {u"http://"_s, u"https://"_s}) {
        if (text.startsWith(scheme)) {
            text = text.mid(scheme.size());
            break;
        }
    }
    for (const QChar stop : {u'/', u'?', u':'}) {
        text = text.section(stop, 0, 0);
    }
    if (text.startsWith(u"www."_s)) {
        text = text.mid(4);
    }
    while (text.endsWith(u'.')) {
        text.chop(1);
    }
    if (text.isEmpty() || !text.contains(u'.') || !allowed.match(text).hasMatch()) {
        throw MikroTikException(u"نطاق غير صالح: \""_s + input + u"\" — اكتب مثل example.com"_s);
    }
    return text;
}

// Dots are escaped to match literally, so "example.com" gives "(^|\.)example\.com$", which matches
// sub.example.com but not badexample.com.
QString domainRegexp(const QString &domain) {
    QString escaped = domain;
    escaped.replace(u"."_s, u"\\."_s);
    return u"(^|\\.)"_s + escaped + u'$';
}

} // namespace tavix::mikrotik
