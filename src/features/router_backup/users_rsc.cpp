#include "features/router_backup/users_rsc.h"

#include "core/utils/app_exception.h"
#include "core/utils/formatters.h"
#include "engines/export/router_commands.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace tavix::router_backup {

namespace {

using exports::RouterCommands;

// A carriage return does not survive the quoting: the value keeps the rest.
QString withoutCr(QString value) {
    value.remove(u'\r');
    return value;
}

std::optional<QString> withoutCr(const std::optional<QString> &value) {
    return value ? std::optional<QString>(withoutCr(*value)) : std::nullopt;
}

} // namespace

bool UsersRsc::writable(const mikrotik::RouterHotspotUser &user) {
    if (RouterCommands::validateName(user.name)) {
        return false;
    }
    return user.profile.isEmpty() || !RouterCommands::validateName(user.profile);
}

QString UsersRsc::line(const mikrotik::RouterHotspotUser &user) {
    QString text = RouterCommands::userLine(withoutCr(user.comment), withoutCr(user.email), user.limitBytesTotal,
                                            withoutCr(user.limitUptime), user.name, withoutCr(user.password),
                                            user.profile.isEmpty() ? u"default"_s : user.profile);
    if (user.disabled) {
        text += u" disabled=yes"_s;
    }
    return text;
}

UsersRscScript UsersRsc::build(const QList<mikrotik::RouterHotspotUser> &users, const QDateTime &time,
                               const QString &routerLabel) {
    QStringList userLines;
    std::set<QString> profiles; // ordered by UTF-16 code units
    int skipped = 0;
    for (const mikrotik::RouterHotspotUser &user : users) {
        if (!writable(user)) {
            ++skipped;
            continue;
        }
        try {
            userLines << u":do {"_s + line(user) + u"} on-error={}"_s;
        } catch (const ArgumentError &) {
            // A value that UTF-8 cannot hold (half of a surrogate pair).
            ++skipped;
            continue;
        }
        if (!user.profile.isEmpty() && user.profile != u"default"_s) {
            profiles.insert(user.profile);
        }
    }
    QStringList lines{u"# Tavix Pro - hotspot users backup"_s};
    QString stamp = u"# date="_s + fmtDateTime(time) + u" users="_s + QString::number(userLines.size());
    if (!routerLabel.isEmpty()) {
        stamp += u" router="_s + ascii(routerLabel);
    }
    lines << stamp << u"# WARNING: this file contains card codes (usernames + passwords). Keep it private."_s
          << u"# Restore: upload to the router (Files) then run: /import file=<name>.rsc"_s;
    if (skipped > 0) {
        lines << u"# skipped (invalid names): "_s + QString::number(skipped);
    }
    lines << QString();
    for (const QString &profile : profiles) {
        lines << RouterCommands::profileCreationLine(profile);
    }
    lines << userLines;
    UsersRscScript script;
    script.text = lines.join(u'\n') + u'\n';
    script.written = int(userLines.size());
    script.skipped = skipped;
    return script;
}

QList<ParsedRscUser> UsersRsc::parse(const QString &text) {
    static const QRegularExpression addLine(u"/ip hotspot user add\\s+(.*)$"_s);
    static const QString wrapStart = u":do {"_s;
    static const QString wrapEnd = u"} on-error={}"_s;
    QList<ParsedRscUser> users;
    for (const QString &raw : text.split(u'\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(wrapStart) && line.endsWith(wrapEnd) &&
            line.size() >= wrapStart.size() + wrapEnd.size()) {
            line = line.mid(wrapStart.size(), line.size() - wrapStart.size() - wrapEnd.size()).trimmed();
        }
        const QRegularExpressionMatch match = addLine.match(line);
        if (!match.hasMatch() || line.startsWith(u":if"_s)) {
            continue;
        }
        users.append({parseArgs(match.captured(1))});
    }
    return users;
}

QMap<QString, QString> UsersRsc::parseArgs(const QString &text) {
    QMap<QString, QString> args;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (true) {
        while (at < size && text.at(at) == u' ') {
            ++at;
        }
        if (at >= size) {
            break;
        }
        const qsizetype equals = text.indexOf(u'=', at);
        if (equals < 0) {
            break;
        }
        const QString name = text.mid(at, equals - at);
        qsizetype next = equals + 1;
        QString value;
        if (next < size && text.at(next) == u'"') {
            ++next;
            while (next < size) {
                const QChar c = text.at(next);
                if (c == u'\\') {
                    if (next + 1 >= size) {
                        value.append(c);
                        ++next;
                        continue;
                    }
                    const QChar escaped = text.at(next + 1);
                    value.append(escaped == u'n' ? QChar(u'\n') : escaped == u't' ? QChar(u'\t') : escaped);
                    next += 2;
                } else if (c == u'"') {
                    ++next;
                    break;
                } else {
                    value.append(c);
                    ++next;
                }
            }
        } else {
            qsizetype space = text.indexOf(u' ', next);
            if (space < 0) {
                space = size;
            }
            value = text.mid(next, space - next);
            next = space;
        }
        args.insert(name, value);
        at = next;
    }
    return args;
}

QString UsersRsc::ascii(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            c = u'?';
        }
    }
    return out;
}

} // namespace tavix::router_backup
