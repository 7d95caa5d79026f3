/*
 * Builds and parses the names, commands and stamps of router backup files. fileName and tryParse
 * are inverses: the slug, the kind, then the date as eight digits and the time as six digits. slug
 * makes a label fit for file names and caps it at 40 characters. RouterExport builds the export
 * command and checks and summarises the text that comes back.
 */
#include "features/router_backup/router_backup_records.h"

#include "core/utils/formatters.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::router_backup {

namespace {

QString clock(const QDateTime &time) {
    const QTime t = time.time();
    // Hour, minute and second run together with no separators; tryParse reads them back as six
    // digits.
    return pad2(t.hour()) + pad2(t.minute()) + pad2(t.second());
}

QString day(const QDateTime &time) {
    const QDate d = time.date();
    // The year is padded to four digits, so year 987 gives "0987".
    return u"%1"_s.arg(d.year(), 4, 10, QLatin1Char('0')) + pad2(d.month()) + pad2(d.day());
}

} // namespace

QString RouterExport::command(const QString &fileBase, bool sensitive, bool isV6) {
    // On v6 sensitive values are exported unless hide-sensitive is given; later versions hide them
    // unless show-sensitive is given.
    if (isV6) {
        return sensitive ? u"/export file="_s + fileBase : u"/export hide-sensitive file="_s + fileBase;
    }
    return sensitive ? u"/export show-sensitive file="_s + fileBase : u"/export file="_s + fileBase;
}

QString RouterExport::stamp(const QDateTime &time) {
    return day(time) + u'-' + clock(time);
}

QString RouterExport::normalize(QString text) {
    // CRLF is replaced first so that it becomes one newline; a lone CR is then turned into a
    // newline too.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

// Valid means that the first non-space character is '#' and that some line starts with '/'. For
// example, "  # x\n/ip" passes, while "/ip" alone fails.
bool RouterExport::looksValid(const QString &text) {
    static const QRegularExpression commandLine(u"^/"_s, QRegularExpression::MultilineOption);
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace()) {
        ++start;
    }
    const QString rest = text.mid(start);
    return rest.startsWith(u'#') && commandLine.match(rest).hasMatch();
}

RouterExportInfo RouterExport::parse(const QString &text) {
    static const QRegularExpression version(u"by RouterOS\\s+([0-9][^\\s]*)"_s);
    RouterExportInfo info;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'/')) {
            // Each trimmed line that starts with '/' counts as one section, indented ones
            // included.
            ++info.sections;
        }
    }
    // The first version token that follows "by RouterOS" is taken; if there is none, the version
    // is left as it was.
    const QRegularExpressionMatch match = version.match(text);
    if (match.hasMatch()) {
        info.version = match.captured(1);
    }
    return info;
}

QString kindValue(LocalBackupKind kind) {
    return kind == LocalBackupKind::config ? u"config"_s : u"users"_s;
}

QString kindLabel(LocalBackupKind kind) {
    return kind == LocalBackupKind::config ? u"إعدادات الراوتر"_s : u"مستخدمو الهوتسبوت"_s;
}

std::optional<LocalBackupKind> parseKind(const QString &text) {
    if (text == u"config"_s) {
        return LocalBackupKind::config;
    }
    if (text == u"users"_s) {
        return LocalBackupKind::users;
    }
    return std::nullopt;
}

QString LocalBackupName::fileName() const {
    return u"tavix_"_s + slug(routerSlug) + u'_' + kindValue(kind) + u'_' + day(time) + u'_' + clock(time) +
           u".rsc"_s;
}

std::optional<LocalBackupName> LocalBackupName::tryParse(const QString &fileName) {
    // The slug group is greedy, but the kind and stamp groups that follow anchor the split. Slugs
    // hold no underscores.
    static const QRegularExpression pattern(u"^tavix_(.+)_(config|users)_(\\d{8})_(\\d{6})\\.rsc$"_s);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const std::optional<LocalBackupKind> kind = parseKind(match.captured(2));
    const QString d = match.captured(3);
    const QString t = match.captured(4);
    const QDate date(d.mid(0, 4).toInt(), d.mid(4, 2).toInt(), d.mid(6, 2).toInt());
    const QTime time(t.mid(0, 2).toInt(), t.mid(2, 2).toInt(), t.mid(4, 2).toInt());
    // Digits that pass the pattern can still be no real date or time, such as month 13. Such names
    // are rejected.
    if (!kind || !date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return LocalBackupName{match.captured(1), *kind, QDateTime(date, time)};
}

QString LocalBackupName::slug(const QString &label) {
    // Each run of characters other than Latin letters, digits, dots and dashes becomes one dash.
    // For example, " My Router #1 " gives "My-Router-1".
    static const QRegularExpression other(u"[^A-Za-z0-9.\\-]+"_s);
    static const QRegularExpression dashes(u"-+"_s);
    QString text = label.trimmed();
    text.replace(other, u"-"_s);
    text.replace(dashes, u"-"_s);
    if (text.startsWith(u'-')) {
        text.remove(0, 1);
    }
    if (text.endsWith(u'-')) {
        text.chop(1);
    }
    // A label with nothing left, such as an empty or all-Arabic one, falls back to "router".
    if (text.isEmpty()) {
        return u"router"_s;
    }
    return text.left(40);
}

QString LocalRouterBackup::fileName() const {
    return QFileInfo(file).fileName();
}

} // namespace tavix::router_backup
