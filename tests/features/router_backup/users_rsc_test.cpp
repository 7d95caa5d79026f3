#include "features/router_backup/router_auto_backup_settings.h"
#include "features/router_backup/router_backup_records.h"
#include "features/router_backup/users_rsc.h"
#include "support/router_script_reader.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tavix::mikrotik::RouterHotspotUser;

namespace tavix::router_backup {
namespace {

RouterHotspotUser user(const QString &name, const QString &password = u"p"_s, const QString &profile = QString()) {
    RouterHotspotUser u;
    u.name = name;
    u.password = password;
    u.profile = profile;
    return u;
}

const QDateTime when(QDate(2025, 3, 1), QTime(18, 4, 5));

TEST(UsersRscTest, EveryWrittenValueReadsBackEqualAndEachLineIsOneRouterCommand) {
    struct Case {
        const char *what;
        QString password, comment, email;
    };
    const QList<Case> cases{
        {"quotes and backslashes", u"a\"b\\c"_s, u"say \"hi\" \\ bye"_s, u"x\"@y.z"_s},
        {"dollar and question mark", u"$HOME?"_s, u"cost $5?"_s, u"q?@x.y"_s},
        {"line feed and tab", u"a\tb"_s, u"line1\nline2\tend"_s, u"a@b.c"_s},
        {"spaces and Arabic", u"كلمة سر"_s, u"بطاقة ساعة"_s, QString()},
        {"bare values", u"abc123"_s, u"plain"_s, u"u@x.io"_s},
        {"carriage return dropped", u"ab\r\ncd"_s, u"x\ry"_s, QString()},
    };
    QList<RouterHotspotUser> users;
    for (int i = 0; i < cases.size(); ++i) {
        RouterHotspotUser u = user(u"user"_s + QString::number(i), cases[i].password, u"1h"_s);
        u.comment = cases[i].comment;
        u.email = cases[i].email;
        u.limitUptime = u"1d2h"_s;
        u.limitBytesTotal = 1073741824;
        u.disabled = i % 2 == 1;
        users << u;
    }
    const UsersRscScript script = UsersRsc::build(users, when, u"Office"_s);
    EXPECT_EQ(script.written, cases.size());
    const QList<ParsedRscUser> parsed = UsersRsc::parse(script.text);
    ASSERT_EQ(parsed.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        QString password = cases[i].password, comment = cases[i].comment;
        password.remove(u'\r');
        comment.remove(u'\r');
        EXPECT_EQ(parsed[i].value(u"name"_s), users[i].name);
        EXPECT_EQ(parsed[i].value(u"password"_s), password);
        EXPECT_EQ(parsed[i].value(u"comment"_s), comment);
        EXPECT_EQ(parsed[i].args.value(u"email"_s, u"<none>"_s), cases[i].email.isEmpty() ? u"<none>"_s : cases[i].email);
        EXPECT_EQ(parsed[i].value(u"profile"_s), u"1h"_s);
        EXPECT_EQ(parsed[i].value(u"limit-uptime"_s), u"1d2h"_s);
        EXPECT_EQ(parsed[i].value(u"limit-bytes-total"_s), u"1073741824"_s);
        EXPECT_EQ(parsed[i].args.value(u"disabled"_s, u"no"_s), i % 2 == 1 ? u"yes"_s : u"no"_s);
    }
    // What a router's script reader makes of each line: no fault, and the same values.
    const QStringList lines = script.text.split(u'\n');
    int checked = 0;
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const test::ReadLine read = test::readNestedLine(line);
        EXPECT_TRUE(read.faults.isEmpty()) << line.toStdString() << ": " << read.faults.join(u", "_s).toStdString();
        if (line.startsWith(u":do"_s)) {
            const int i = checked++;
            QString password = cases[i].password;
            password.remove(u'\r');
            EXPECT_EQ(test::valueOf(read, u"password"_s), password);
            EXPECT_EQ(test::valueOf(read, u"name"_s), users[i].name);
        }
    }
    EXPECT_EQ(checked, cases.size());
}

TEST(UsersRscTest, TheScriptHasItsHeaderProfilesInOrderAndLeavesOutNamesARouterRefuses) {
    RouterHotspotUser off = user(u"blocked"_s, QString(), u"zeta"_s);
    off.disabled = true;
    const QList<RouterHotspotUser> users{
        user(u"a1"_s, u"p"_s, u"week"_s),  user(u"has space"_s),        user(QString(65, u'x')),
        user(QString(64, u'y')),           user(u"d1"_s, u"p"_s, u"default"_s), user(u"e1"_s),
        user(u"b1"_s, u"p"_s, u"Day"_s),   user(u"c1"_s, u"p"_s, u"week"_s),   off,
        user(u"bad-profile"_s, u"p"_s, u"two words"_s),
    };
    const UsersRscScript script = UsersRsc::build(users, when, u"مكتب Office-1"_s);
    EXPECT_EQ(script.written, 7);
    EXPECT_EQ(script.skipped, 3);
    const QStringList lines = script.text.split(u'\n');
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], u"# Tavix Pro - hotspot users backup"_s);
    EXPECT_EQ(lines[1], u"# date=2025-03-01 18:04 users=7 router=???? Office-1"_s);
    EXPECT_EQ(lines[2], u"# WARNING: this file contains card codes (usernames + passwords). Keep it private."_s);
    EXPECT_EQ(lines[3], u"# Restore: upload to the router (Files) then run: /import file=<name>.rsc"_s);
    EXPECT_EQ(lines[4], u"# skipped (invalid names): 3"_s);
    EXPECT_EQ(lines[5], QString());
    // Ascending by code value: "Day" before "week" before "zeta"; none for "default" or empty.
    EXPECT_EQ(lines[6], u":if ([:len [/ip hotspot user profile find name=Day]] = 0) do={/ip hotspot user profile add "
                        u"name=Day comment=\"tavix auto\"}"_s);
    EXPECT_TRUE(lines[7].contains(u"name=week"_s));
    EXPECT_TRUE(lines[8].contains(u"name=zeta"_s));
    EXPECT_EQ(lines[9], u":do {/ip hotspot user add name=a1 password=p profile=week} on-error={}"_s);
    EXPECT_TRUE(script.text.contains(u"name="_s + QString(64, u'y') + u" password=p profile=default}"_s));
    EXPECT_TRUE(script.text.contains(u":do {/ip hotspot user add name=blocked profile=zeta disabled=yes} on-error={}"_s));
    EXPECT_FALSE(script.text.contains(u"has space"_s) || script.text.contains(QString(65, u'x')) ||
                 script.text.contains(u"bad-profile"_s));
    EXPECT_TRUE(script.text.endsWith(u"} on-error={}\n"_s));
    // Without a label there is no router part, without skipped users no skipped line.
    const QString plain = UsersRsc::build({user(u"a"_s)}, when, QString()).text;
    EXPECT_TRUE(plain.startsWith(u"# Tavix Pro - hotspot users backup\n# date=2025-03-01 18:04 users=1\n# WARNING"_s));
    EXPECT_FALSE(plain.contains(u"skipped"_s));
}

TEST(UsersRscTest, ReadingSkipsWhatIsNoOneLineAddAndReadsCrLfLikeLf) {
    const QString script = u"# comment\n"
                           u"\n"
                           u":if ([:len [/ip hotspot user profile find name=x]] = 0) do={/ip hotspot user add name=no}\n"
                           u"name=orphan password=x\n"
                           u"/ip hotspot user\n"
                           u"add name=separate\n"
                           u"  :do {/ip hotspot user add name=one password=\"a b\"} on-error={}  \n"
                           u"/ip hotspot user add name=two profile=p1 name=twice\n"_s;
    const QList<ParsedRscUser> users = UsersRsc::parse(script);
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].value(u"password"_s), u"a b"_s);
    EXPECT_EQ(users[1].value(u"name"_s), u"twice"_s);
    QString crlf = script;
    crlf.replace(u"\n"_s, u"\r\n"_s);
    EXPECT_EQ(UsersRsc::parse(crlf), users);
}

TEST(UsersRscTest, ArgumentsFollowTheReadingRules) {
    struct Case {
        QString text;
        QMap<QString, QString> args;
    };
    const QList<Case> cases{
        {u"a=1 b=\"x y\""_s, {{u"a"_s, u"1"_s}, {u"b"_s, u"x y"_s}}},
        {u"a=\"q\\\"\\\\\\$\\?\\n\\t\\z\""_s, {{u"a"_s, u"q\"\\$?\n\tz"_s}}},
        // A bare word is read together with the next argument's name.
        {u"flag name=x"_s, {{u"flag name"_s, u"x"_s}}},
        // Only the space separates: a tab stays in the value.
        {u"a=1\tb=2"_s, {{u"a"_s, u"1\tb=2"_s}}},
        {u"a=\"open"_s, {{u"a"_s, u"open"_s}}},
        {u"a=\"end\\"_s, {{u"a"_s, u"end\\"_s}}},
        {u"a=1 a=2   "_s, {{u"a"_s, u"2"_s}}},
        {u"novalue"_s, {}},
        {u"a= b=2"_s, {{u"a"_s, QString()}, {u"b"_s, u"2"_s}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UsersRsc::parseArgs(c.text), c.args) << c.text.toStdString();
    }
}

TEST(RouterBackupNamesTest, SlugsNamesAndTheirParse) {
    const QList<std::pair<QString, QString>> slugs{
        {u"  My Router #2  "_s, u"My-Router-2"_s},
        {u"____"_s, u"router"_s},
        {u"الراوتر"_s, u"router"_s},
        {QString(60, u'a'), QString(40, u'a')},
        {u"Office-1"_s, u"Office-1"_s},
        {u"a..b--c"_s, u"a..b-c"_s},
        {u"-edge-"_s, u"edge"_s},
    };
    for (const auto &[label, slug] : slugs) {
        EXPECT_EQ(LocalBackupName::slug(label), slug) << label.toStdString();
    }
    const LocalBackupName name{u"Office-1"_s, LocalBackupKind::users, when};
    EXPECT_EQ(name.fileName(), u"tavix_Office-1_users_20250301_180405.rsc"_s);
    EXPECT_EQ(LocalBackupName::tryParse(name.fileName()), name);
    // The router part runs to the last kind that is followed by the date and time.
    const std::optional<LocalBackupName> odd = LocalBackupName::tryParse(u"tavix_a_users_b_config_20250301_180405.rsc"_s);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->routerSlug, u"a_users_b"_s);
    EXPECT_EQ(odd->kind, LocalBackupKind::config);
    for (const QString &other : {u"tavix_x_users_20250301_180405.rsc.tmp"_s, u"tavix_x_other_20250301_180405.rsc"_s,
                                 u"tavix_auto_20250301_180405.json"_s, u"Tavix_x_users_20250301_180405.rsc"_s}) {
        EXPECT_FALSE(LocalBackupName::tryParse(other)) << other.toStdString();
    }
    EXPECT_EQ(RouterExport::stamp(when), u"20250301-180405"_s);
}

TEST(RouterBackupNamesTest, PruningKeepsTheNewestOfEachRouterAndKind) {
    QList<LocalBackupName> names;
    for (int day = 1; day <= 7; ++day) {
        names << LocalBackupName{u"Office-r1"_s, LocalBackupKind::users, QDateTime(QDate(2025, 1, day), QTime(9, 0))};
    }
    for (int day = 1; day <= 6; ++day) {
        names << LocalBackupName{u"Office-r1"_s, LocalBackupKind::config, QDateTime(QDate(2025, 1, day), QTime(9, 0))};
        names << LocalBackupName{u"Office-r2"_s, LocalBackupKind::users, QDateTime(QDate(2025, 1, day), QTime(9, 0))};
    }
    std::reverse(names.begin(), names.end() - 3);
    const auto self = [](const LocalBackupName &n) -> const LocalBackupName & { return n; };
    EXPECT_TRUE(backupsToPrune(names, 0, self).isEmpty());
    EXPECT_TRUE(backupsToPrune(names, -3, self).isEmpty());
    const QList<LocalBackupName> pruned = backupsToPrune(names, 5, self);
    QStringList out;
    for (const LocalBackupName &n : pruned) {
        out << n.routerSlug + u' ' + kindValue(n.kind) + u' ' + QString::number(n.time.date().day());
    }
    // Groups in the order their first items come, each newest first.
    EXPECT_EQ(out, (QStringList{u"Office-r1 config 1"_s, u"Office-r2 users 1"_s, u"Office-r1 users 2"_s,
                                u"Office-r1 users 1"_s}));
}

TEST(RouterExportTest, CommandByVersionAndWhatIsReadFromTheText) {
    EXPECT_EQ(RouterExport::command(u"f"_s, false, true), u"/export hide-sensitive file=f"_s);
    EXPECT_EQ(RouterExport::command(u"f"_s, true, true), u"/export file=f"_s);
    EXPECT_EQ(RouterExport::command(u"f"_s, false, false), u"/export file=f"_s);
    EXPECT_EQ(RouterExport::command(u"f"_s, true, false), u"/export show-sensitive file=f"_s);
    EXPECT_EQ(RouterExport::normalize(u"a\r\nb\rc\n"_s), u"a\nb\nc\n"_s);
    EXPECT_TRUE(RouterExport::looksValid(u"\n  # head\n/ip address\n"_s));
    EXPECT_FALSE(RouterExport::looksValid(u"/ip address\n# late"_s));
    EXPECT_FALSE(RouterExport::looksValid(u"# only comments\n  /indented\n"_s));
    EXPECT_FALSE(RouterExport::looksValid(QString()));
    const RouterExportInfo info =
        RouterExport::parse(u"# 2025-03-01 18:04:05 by RouterOS 7.15.3\n/interface\nadd x\n  /ip address\n#/not\n"_s);
    EXPECT_EQ(info, (RouterExportInfo{u"7.15.3"_s, 2}));
    EXPECT_EQ(RouterExport::parse(u"# by routeros 7\n/a"_s).version, QString());
}

TEST(RouterAutoBackupSettingsTest, StoredTextAndLenientReading) {
    EXPECT_EQ(RouterAutoBackupSettings{}.toJson(),
              u"{\"enabled\":false,\"everyDays\":7,\"keep\":5,\"config\":true,\"users\":true,\"sensitive\":false}"_s);
    using S = RouterAutoBackupSettings;
    const S defaults;
    const auto make = [](bool enabled, int everyDays, int keep, bool config, bool users, bool sensitive) {
        S s;
        s.enabled = enabled;
        s.everyDays = everyDays;
        s.keep = keep;
        s.config = config;
        s.users = users;
        s.includeSensitive = sensitive;
        return s;
    };
    const QList<std::pair<QString, S>> cases{
        {u"{\"enabled\":true,\"everyDays\":0,\"keep\":100}"_s, make(true, 1, 50, true, true, false)},
        {u"{\"enabled\":\"true\"}"_s, defaults},
        {u"{\"everyDays\":\"7\",\"enabled\":true}"_s, defaults},
        {u"{\"everyDays\":2.9,\"keep\":-4,\"config\":0,\"users\":false,\"sensitive\":true}"_s,
         make(false, 2, 1, true, false, true)},
        {u"{\"everyDays\":null,\"keep\":7,\"enabled\":1}"_s, make(false, 7, 7, true, true, false)},
        {u"[]"_s, defaults},
        {u"null"_s, defaults},
        {u"{broken"_s, defaults},
        {u"   "_s, defaults},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(S::fromStoredText(text), expected) << text.toStdString();
    }
    EXPECT_EQ(S::fromStoredText(std::nullopt), defaults);
    const S stored = make(true, 45, 3, false, true, true);
    EXPECT_EQ(S::fromStoredText(stored.toJson()), stored);
    EXPECT_EQ(defaults.with(&S::Changes::everyDays, 0).everyDays, 1);
    EXPECT_EQ(defaults.with(&S::Changes::keep, 51).keep, 50);
}

TEST(RouterAutoBackupSettingsTest, DueAfterWholeDaysOrWhenTheClockWentBack) {
    const QDateTime now(QDate(2025, 3, 8), QTime(12, 0));
    const RouterAutoBackupSettings on = RouterAutoBackupSettings{}.with(&RouterAutoBackupSettings::Changes::enabled, true);
    EXPECT_TRUE(on.isDue(std::nullopt, now));
    EXPECT_TRUE(on.isDue(now.addDays(-7), now));
    EXPECT_FALSE(on.isDue(now.addSecs(-(6 * 24 + 23) * 3600), now));
    EXPECT_FALSE(on.isDue(now.addMSecs(-7LL * 86'400'000 + 1), now));
    EXPECT_TRUE(on.isDue(now.addSecs(60), now));
    EXPECT_FALSE(RouterAutoBackupSettings{}.isDue(std::nullopt, now));
}

} // namespace
} // namespace tavix::router_backup
