/*
 * Reads and writes two text conventions kept on hotspot users. The validity helpers find, remove
 * and append key=number markers in a comment; withMarkers strips old markers before it appends, so
 * its result holds at most one of each. The card helpers read the minutes from a comment's first
 * word or from a first-login stamp in the e-mail field, take a stamp apart into user, minutes and
 * time, and choose the marker domain.
 */
#include "infrastructure/mikrotik/comment_markers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

const QRegularExpression &stampPrefix() {
    // Matches only a lower-case stamp head, up to and including the "---" before the user part, so
    // callers lower-case the e-mail first.
    static const QRegularExpression pattern(u"^[a-z]+-\\d+-\\d+----\\d+-\\d+-\\d+---"_s);
    return pattern;
}

// VuvaZuv minutes: a digit 1-9 followed by digits, shorter than 8 characters.
std::optional<int> minutesRule(const QString &word) {
    static const QRegularExpression pattern(u"^[1-9]\\d*$"_s);
    // Fewer than 8 digits keeps the value below ten million, so toInt cannot overflow. A leading
    // 0, or 0 alone, is refused.
    if (word.size() >= 8 || !pattern.match(word).hasMatch()) {
        return std::nullopt;
    }
    return word.toInt();
}

// The start of the last "---" that lies wholly before index `at`, or -1.
qsizetype lastTripleDashBefore(const QString &text, qsizetype at) {
    if (at < 3) {
        return -1;
    }
    // A "---" that ends just before "@" still counts: in "u---@d" at is 4, and searching back from
    // 1 finds it.
    return text.lastIndexOf(u"---"_s, at - 3);
}

} // namespace

std::optional<qint64> ValidityMarkers::parse(const QString &comment, const QString &key) {
    // The escaped key must start at a word boundary and its digits must end at whitespace or at
    // the end, so "ZQV=86400x" and "XZQV=5" both give none.
    const QRegularExpression pattern(u"\\b"_s + QRegularExpression::escape(key) + u"=(\\d+)(?:\\s|$)"_s);
    const auto match = pattern.match(comment);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (!ok || value < 1) {
        return std::nullopt;
    }
    return value;
}

QString ValidityMarkers::strip(const QString &comment) {
    // Removes each ZQV= or ZQE= token with any non-space text after it and the spaces before it,
    // so malformed values go as well.
    static const QRegularExpression pattern(u"\\s*\\bZQ[VE]=\\S*"_s);
    QString text = comment;
    text.remove(pattern);
    return text.trimmed();
}

QString ValidityMarkers::validityToken(std::optional<qint64> validitySeconds) {
    if (!validitySeconds || *validitySeconds < 1) {
        return {};
    }
    return u" "_s + validityKey + u'=' + QString::number(*validitySeconds);
}

QString ValidityMarkers::withMarkers(const QString &comment, std::optional<qint64> validitySeconds,
                                     std::optional<qint64> expiresAtEpoch) {
    QString text = strip(comment) + validityToken(validitySeconds);
    // Gives the order ZQV then ZQE: "card", 86400, 1700000000 gives "card ZQV=86400
    // ZQE=1700000000".
    if (expiresAtEpoch && *expiresAtEpoch >= 1) {
        text += u" "_s + expiryKey + u'=' + QString::number(*expiresAtEpoch);
    }
    return text;
}

QString VuvazuvMarkers::firstToken(const QString &text) {
    const QString trimmed = text.trimmed();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed.at(i).isSpace()) {
            return trimmed.left(i);
        }
    }
    return trimmed;
}

std::optional<int> VuvazuvMarkers::commentMinutes(const QString &comment) {
    return minutesRule(firstToken(comment));
}

std::optional<int> VuvazuvMarkers::minutes(const QString &comment, const QString &email) {
    static const QRegularExpression allDigits(u"^\\d+$"_s);
    const QString token = firstToken(comment);
    // An all-digit first word decides the result alone, even when it fails the minutes rule: "0
    // note" gives none without reading the e-mail.
    if (allDigits.match(token).hasMatch()) {
        return minutesRule(token);
    }
    return stampMinutes(email);
}

bool VuvazuvMarkers::isStamp(const QString &email) {
    return stampPrefix().match(email.trimmed().toLower()).hasMatch();
}

bool VuvazuvMarkers::isVuvazuvEmail(const QString &email) {
    return email.trimmed().toLower().endsWith(fixedMarkerDomain.toLower()) || isStamp(email);
}

std::optional<int> VuvazuvMarkers::stampMinutes(const QString &email) {
    const QString text = email.trimmed().toLower();
    const auto prefix = stampPrefix().match(text);
    const qsizetype at = text.indexOf(u'@');
    if (!prefix.hasMatch() || at < 0) {
        return std::nullopt;
    }
    const qsizetype dashes = lastTripleDashBefore(text, at);
    // The head's own "---" starts at capturedEnd - 3 and is accepted, so a stamp with no user part
    // still yields minutes. A search that lands earlier would overlap the head.
    if (dashes < 0 || dashes < prefix.capturedEnd() - 3) {
        return std::nullopt;
    }
    return minutesRule(text.mid(dashes + 3, at - dashes - 3));
}

std::optional<QString> VuvazuvMarkers::stampUser(const QString &email) {
    const QString text = email.trimmed();
    const auto prefix = stampPrefix().match(text.toLower());
    const qsizetype at = text.indexOf(u'@');
    if (!prefix.hasMatch() || at < 0) {
        return std::nullopt;
    }
    const qsizetype dashes = lastTripleDashBefore(text, at);
    // Here the closing "---" must start at or after the head's end, so the user may be empty but
    // never overlaps the head. Matching runs on lower case, but the user is cut from the original
    // text.
    if (dashes < 0 || dashes < prefix.capturedEnd()) {
        return std::nullopt;
    }
    return text.mid(prefix.capturedEnd(), dashes - prefix.capturedEnd());
}

std::optional<QDateTime> VuvazuvMarkers::stampTime(const QString &email) {
    static const QRegularExpression pattern(
        u"^([a-z]{3})-(\\d{1,2})-(\\d{4})----(\\d{2})-(\\d{2})-(\\d{2})---"_s);
    static const QString months = u"janfebmaraprmayjunjulaugsepoctnovdec"_s;
    const auto match = pattern.match(email.trimmed().toLower());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const qsizetype monthAt = months.indexOf(match.captured(1));
    // The name must start at a multiple of 3 in the joined list, so a run across two months such
    // as "anf" is refused.
    if (monthAt < 0 || monthAt % 3 != 0) {
        return std::nullopt;
    }
    // Values beyond their range carry over into the next unit, as a calendar does.
    const QDate date = QDate(match.captured(3).toInt(), 1, 1)
                           .addMonths(static_cast<int>(monthAt / 3))
                           .addDays(match.captured(2).toInt() - 1);
    const qint64 seconds = match.captured(4).toLongLong() * 3600 + match.captured(5).toLongLong() * 60 +
                           match.captured(6).toLongLong();
    // "feb-30-2024----25-00-00" gives 1 March 2024 plus 25 hours, that is 2 March 01:00 local
    // time.
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).addSecs(seconds);
}

QString VuvazuvMarkers::domainOf(const QString &email) {
    const QString text = email.trimmed();
    const qsizetype at = text.indexOf(u'@');
    if (at < 0 || at == text.size() - 1) {
        return {};
    }
    // The domain keeps its "@". An address that ends at "@" or has whitespace after it gives empty
    // text, and markerDomain then uses the fixed domain.
    const QString domain = text.mid(at);
    for (const QChar c : domain) {
        if (c.isSpace()) {
            return {};
        }
    }
    return domain;
}

QString VuvazuvMarkers::markerDomain(const QString &configuredEmail) {
    const QString domain = domainOf(configuredEmail);
    return domain.isEmpty() ? fixedMarkerDomain : domain;
}

} // namespace tavix::mikrotik
