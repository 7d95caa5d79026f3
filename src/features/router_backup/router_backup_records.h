#pragma once

#include "core/utils/app_exception.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace tavix::router_backup {

// A failure of a router backup; its message is for the user as it stands.
class RouterBackupException : public AppException {
public:
    using AppException::AppException;
};

// Facts of a configuration export.
struct RouterExportInfo {
    QString version; // as in the export's header comment; empty when not found
    int sections = 0; // command lines
    bool operator==(const RouterExportInfo &) const = default;
};

// The router's own configuration export: the command by version, and what is read from its text.
class RouterExport {
public:
    // RouterOS 6 shows secrets unless told to hide them; RouterOS 7 hides them unless told to show.
    static QString command(const QString &fileBase, bool sensitive, bool isV6);
    // yyyyMMdd-HHmmss.
    static QString stamp(const QDateTime &time);
    // CR LF, then every CR left, as LF.
    static QString normalize(QString text);
    // Begins with "#" (after white space) and has a line beginning with "/".
    static bool looksValid(const QString &text);
    static RouterExportInfo parse(const QString &text);
};

enum class LocalBackupKind { config, users };

// "config" or "users": the kind's part of a file name.
QString kindValue(LocalBackupKind kind);
// "إعدادات الراوتر" or "مستخدمو الهوتسبوت".
QString kindLabel(LocalBackupKind kind);
std::optional<LocalBackupKind> parseKind(const QString &text);

// The identity of one local router backup: tavix_<router>_<kind>_<yyyyMMdd>_<HHmmss>.rsc.
struct LocalBackupName {
    QString routerSlug;
    LocalBackupKind kind = LocalBackupKind::config;
    QDateTime time; // local, to the second

    QString fileName() const;
    static std::optional<LocalBackupName> tryParse(const QString &fileName);
    // Latin letters, digits, "." and "-" of a label, at most 40; "router" when nothing is left.
    static QString slug(const QString &label);
    bool operator==(const LocalBackupName &) const = default;
};

// One local backup file.
struct LocalRouterBackup {
    QString file; // its path
    LocalBackupName name;
    qint64 size = 0;

    QString fileName() const;
    bool operator==(const LocalRouterBackup &) const = default;
};

// The outcome of one backup.
struct RouterBackupResult {
    QString fileName; // also when nothing was written locally
    QString text;
    std::optional<LocalRouterBackup> local; // none without a local folder
    std::optional<RouterExportInfo> info;   // a configuration export's facts
    int userCount = 0;                      // users written into a users backup
    int skippedUsers = 0;                   // users left out of it for their names

    QByteArray bytes() const { return text.toUtf8(); }
};

// The items beyond the newest `keep` of each router and kind, group after group (groups in the
// order of their first items); nothing when `keep` is below 1.
template <typename T, typename NameOf>
QList<T> backupsToPrune(const QList<T> &items, int keep, NameOf nameOf) {
    if (keep < 1) {
        return {};
    }
    QStringList order;
    QHash<QString, QList<T>> groups;
    for (const T &item : items) {
        const LocalBackupName &name = nameOf(item);
        const QString key = name.routerSlug + u'|' + kindValue(name.kind);
        if (!groups.contains(key)) {
            order << key;
        }
        groups[key].append(item);
    }
    QList<T> out;
    for (const QString &key : std::as_const(order)) {
        QList<T> group = groups.value(key);
        std::stable_sort(group.begin(), group.end(),
                         [&nameOf](const T &a, const T &b) { return nameOf(a).time > nameOf(b).time; });
        out << group.mid(keep);
    }
    return out;
}

} // namespace tavix::router_backup
