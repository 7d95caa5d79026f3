#pragma once

#include "infrastructure/mikrotik/hotspot_records.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace tavix::router_backup {

// One user read back from a users script: the add line's arguments as the line gives them
// (a later argument of the same name replaces an earlier one).
struct ParsedRscUser {
    QMap<QString, QString> args;

    QString value(const QString &name) const { return args.value(name); }
    bool operator==(const ParsedRscUser &) const = default;
};

// The script and what went into it.
struct UsersRscScript {
    QString text;
    int written = 0; // users with a line in the script
    int skipped = 0; // users left out for a name or profile a router would refuse
};

// The hotspot users of a router as a RouterOS script (".rsc") that a router can import and the
// application can read back. Each user line is wrapped so that a failing line does not stop an
// import, and a missing profile is created before the users that need it.
class UsersRsc {
public:
    static UsersRscScript build(const QList<mikrotik::RouterHotspotUser> &users, const QDateTime &time,
                                const QString &routerLabel);
    // The add command of one user (without the wrapper).
    static QString line(const mikrotik::RouterHotspotUser &user);
    // Never fails: lines it cannot use are skipped. Expects line feeds as line ends.
    static QList<ParsedRscUser> parse(const QString &text);
    static QMap<QString, QString> parseArgs(const QString &text);
    // Printable ASCII kept, every other UTF-16 code unit as "?".
    static QString ascii(const QString &text);
    // Whether a user can be written.
    static bool writable(const mikrotik::RouterHotspotUser &user);
};

} // namespace tavix::router_backup
