/*
 * Exercises the router backup service against the simulated router, over both transports for the
 * parameterised ServiceTest and over the API alone for ApiServiceTest. Each test drives service
 * calls to completion with advancing or waitFor. It then checks three places: the simulator's
 * menus and received words, the counting client's recorded calls, and the local backup folder,
 * audit log and settings tables. The helpers set the RouterOS version the router reports, script
 * how the export file appears on the router, and build a second service aimed at another client.
 * They also read file permission bits and capture console output.
 */
#include "router_backup_fixture.h"

#include "core/security/guest_guard.h"
#include "core/settings/settings_store.h"
#include "core/utils/worker_thread.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tavix::router_backup;
using tavix::routersim::ExportScript;

namespace tavix::test {
namespace {

// Returns only the permission bits of a path. A failed stat leaves the zeroed struct, so a missing
// file reads as 0.
int modeOf(const QString &path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 0777);
}

// Every console line while it lives.
class LogCapture {
public:
    // The constructor clears the shared list before installing a handler that appends every
    // message text. The destructor reinstalls whatever handler was there before.
    LogCapture() {
        lines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            lines() << text;
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // The list is a function-local static because the handler is a captureless lambda passed as a
    // plain function pointer, which cannot reach an instance member.
    static QStringList &lines() {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// Fills only name, password and profile; every other field keeps its default.
mikrotik::RouterHotspotUser hotspotUser(const QString &name, const QString &password, const QString &profile) {
    mikrotik::RouterHotspotUser user;
    user.name = name;
    user.password = password;
    user.profile = profile;
    return user;
}

using Changes = RouterAutoBackupSettings::Changes;
// Default settings with only enabled switched on; tests derive their variants from it with with().
const RouterAutoBackupSettings autoOn = RouterAutoBackupSettings{}.with(&Changes::enabled, true);

// Builds the simulator's export behaviour from five inputs. These are the mode, how many file
// listings pass before the file appears, the folder it lands under, whether a directory of the
// same name sits beside it, and the line ending it is written with.
ExportScript exportScript(ExportScript::Mode mode, int appearAfter = 0, const QString &folder = QString(),
                          bool sameNameDirectory = false, const QString &lineEnds = u"\n"_s) {
    ExportScript script;
    script.mode = mode;
    script.appearAfterPrints = appearAfter;
    script.folder = folder;
    script.sameNameDirectory = sameNameDirectory;
    script.lineEnds = lineEnds;
    return script;
}

class ServiceTest : public RouterBackupTest {
protected:
    // Seeds /system/resource with the given version string and a fixed board name, so the service
    // reads that RouterOS version.
    void setVersion(const QString &version) {
        ASSERT_TRUE(sim.loadSeed(u"{\"menus\":{\"/system/resource\":[{\"version\":\""_s.toUtf8() + version.toUtf8() +
                                 "\",\"board-name\":\"hAP\"}]}}"));
    }
    // Builds a second service from the fixture's providers but with the given client and a fixed
    // target whose id is "r9". A restore through it therefore writes to another router while
    // sharing this fixture's store, folder, audit log and clock.
    std::shared_ptr<RouterBackupService> serviceWith(std::shared_ptr<mikrotik::MikroTikClient> client) {
        RouterBackupService::Services s;
        s.client = std::move(client);
        s.store = read(settings::settingsStoreProvider);
        s.target = [] {
            return []() -> QCoro::Task<RouterBackupTarget> { co_return RouterBackupTarget{u"r9"_s, u"Fresh"_s, u"Fresh"_s}; }();
        };
        s.folder = read(router_backup::routerBackupDirectoryProvider);
        s.audit = read(audit::auditLogProvider);
        s.guard = read(security::guestGuardProvider);
        s.clock = clock;
        s.worker = read(router_backup::routerBackupWorkerProvider);
        s.queue = read(router_backup::routerBackupQueueProvider);
        return std::make_shared<RouterBackupService>(std::move(s));
    }
    // The router's file names, read from the simulator's /file menu.
    QStringList routerFiles() { return names(u"/file"_s); }
    // A few seconds on, at the start of a second, so that a name made now has this second's stamp.
    void nextSecond() { clock->set(QDateTime::fromMSecsSinceEpoch((clock->nowMs() / 1000 + 5) * 1000, Qt::UTC)); }
};

// The flag depends on version and choice. On 6.x an export shows secrets unless " hide-sensitive"
// is given; on 7.x it hides them unless " show-sensitive" is given. Each case also checks that no
// script or export file remains on the router and that the local copy is owner-only.
TEST_P(ServiceTest, ConfigurationExportByVersionLeavesNothingOnTheRouterAndAnOwnerOnlyFileHere) {
    struct Case {
        QString version;
        bool sensitive;
        QString flags; // what stands between "/export" and "file="
        bool secrets;
    };
    const QList<Case> cases{
        {u"6.49.10 (long-term)"_s, false, u" hide-sensitive"_s, false},
        {u"6.49.10 (long-term)"_s, true, QString(), true},
        {u"7.15.3 (stable)"_s, false, QString(), false},
        {u"7.15.3 (stable)"_s, true, u" show-sensitive"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.toStdString() + (c.sensitive ? " sensitive" : ""));
        setVersion(c.version);
        nextSecond(); // each export has a name of its own
        const RouterBackupResult result = advancing(service()->backupConfig(c.sensitive));
        ASSERT_TRUE(result.local);
        // tavix_router-r1_config_<yyyyMMdd>_<HHmmss>.rsc, and the export named after the same moment.
        const QString name = result.local->fileName();
        ASSERT_TRUE(name.startsWith(u"tavix_router-r1_config_"_s)) << name.toStdString();
        // The prefix "tavix_router-r1_config_" is 23 characters long, so mid(23, 8) is yyyyMMdd
        // and mid(32, 6) is HHmmss after the underscore at 31. Joined with '-', they must match
        // the router-side export name.
        const QString stamp = name.mid(23, 8) + u'-' + name.mid(32, 6);
        EXPECT_EQ(sim.exportSources().last(), u"/export"_s + c.flags + u" file=tavix-export-"_s + stamp);
        EXPECT_EQ(result.text.contains(u"ppp-secret-1"_s), c.secrets);
        ASSERT_TRUE(result.info);
        EXPECT_EQ(result.info->version, c.version.section(u' ', 0, 0));
        // The export with secrets has one section more than the one without.
        EXPECT_EQ(result.info->sections, c.secrets ? 4 : 3);
        // Script and export file are gone from the router.
        EXPECT_TRUE(sim.menu(u"/system/script"_s).isEmpty());
        EXPECT_FALSE(routerFiles().join(u' ').contains(u"tavix-export"_s));
        // The local copy is there under its final name only, for this user only.
        EXPECT_TRUE(name.endsWith(u".rsc"_s));
        EXPECT_EQ(modeOf(result.local->file), 0600);
        // The file is 0600 and the folder 0700, so only the owning user can read the backups.
        EXPECT_EQ(modeOf(backupFolder()), 0700);
        QFile file(result.local->file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), result.text.toUtf8());
    }
    for (const QString &name : folderFiles()) {
        EXPECT_FALSE(name.endsWith(u".tmp"_s)) << name.toStdString();
    }
    // Four cases give four files only because nextSecond gave each export a distinct name.
    EXPECT_EQ(folderFiles().size(), 4);
    const QStringList audit = auditRows();
    ASSERT_EQ(audit.size(), 4);
    EXPECT_TRUE(audit[3].startsWith(u"router_backup|tavix_router-r1_config_"_s));
    // The last row comes from the 7.x sensitive case, whose export has four sections.
    EXPECT_TRUE(audit[3].endsWith(u"|{\"action\":\"export_config\",\"sections\":4,\"sensitive\":true}"_s));
}

TEST_P(ServiceTest, TheExportFileIsTakenOnceTwoLooksAgreeOnItsSize) {
    struct Case {
        const char *what;
        ExportScript script;
        int listings;          // looks at the file list (0: as many as 45 s take)
        qint64 atLeastSeconds; // test time the wait took
        bool fails;
    };
    using Mode = ExportScript::Mode;
    // "absent, then 120, 120" needs three listings: one finds nothing and two agree on the size.
    // "ready at once" needs two. "zero for 45 s" keeps listing until 45 s pass and then fails.
    // "growing" also uses the full 45 s but succeeds.
    const QList<Case> cases{
        {"absent, then 120, 120", exportScript(Mode::ready, 1), 3, 1, false},
        {"ready at once", exportScript(Mode::ready), 2, 0, false},
        {"zero for 45 s", exportScript(Mode::empty), 0, 45, true},
        {"growing", exportScript(Mode::growing), 0, 45, false},
        {"under flash/", exportScript(Mode::ready, 0, u"flash/"_s), 2, 0, false},
        {"beside a folder of its name", exportScript(Mode::ready, 0, u"flash/"_s, true), 2, 0, false},
        {"Windows line ends", exportScript(Mode::ready, 0, QString(), false, u"\r\n"_s), 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.exportScript() = c.script;
        sim.menu(u"/file"_s).clear();
        nextSecond();
        // Calls are cleared per case so the listFiles and removeFile counts belong to this case
        // alone.
        counting->calls.clear();
        const QDateTime started = clock->now();
        // run turns a RouterBackupException into its message, so an empty string means success.
        // The Windows line-ends case is covered by the check that no '\r' survives in the text.
        auto run = [this]() -> QCoro::Task<QString> {
            try {
                const RouterBackupResult result = co_await service()->backupConfig(false);
                EXPECT_FALSE(result.text.contains(u'\r'));
                co_return QString();
            } catch (const RouterBackupException &error) {
                co_return error.message();
            }
        };
        const QString failure = advancing(run());
        const qint64 waited = started.secsTo(clock->now());
        EXPECT_GE(waited, c.atLeastSeconds);
        if (c.listings > 0) {
            EXPECT_EQ(counting->count(u"listFiles"_s), c.listings);
        } else {
            // When the wait runs its full length, the exact number of listings depends on their
            // spacing, so only more than 30 is required.
            EXPECT_GT(counting->count(u"listFiles"_s), 30);
        }
        EXPECT_TRUE(sim.menu(u"/system/script"_s).isEmpty());
        if (c.fails) {
            EXPECT_EQ(failure, u"لم يظهر ملف التصدير على الراوتر خلال 45 ثانية — تأكد أن مستخدم الراوتر يملك صلاحيات "
                               u"(ftp,read,write,policy,test) وأن في الراوتر مساحة كافية"_s);
            // The empty file stays: it was never found ready.
            EXPECT_EQ(counting->count(u"removeFile"_s), 0);
        } else {
            EXPECT_EQ(failure, QString());
            // Success removes the export file from the router exactly once, even when it sits
            // under flash/ beside a directory of the same name.
            EXPECT_EQ(counting->count(u"removeFile"_s), 1);
            EXPECT_FALSE(routerFiles().join(u' ').contains(u"flash/tavix-export"_s));
        }
    }
}

TEST_P(ServiceTest, AnExportThatCannotBeReadStaysOnTheRouterUnderTheNameTheMessageGives) {
    sim.exportScript() = exportScript(ExportScript::Mode::unreadable, 0, u"flash/"_s);
    auto run = [this]() -> QCoro::Task<QString> {
        try {
            co_await service()->backupConfig(false);
            co_return QString();
        } catch (const RouterBackupException &error) {
            co_return error.message();
        }
    };
    const QString failure = advancing(run());
    // The router-side name is the text between the message's first pair of double quotes.
    const QString name = failure.section(u'"', 1, 1);
    EXPECT_TRUE(name.startsWith(u"flash/tavix-export-"_s) && name.endsWith(u".rsc"_s)) << failure.toStdString();
    EXPECT_TRUE(failure.startsWith(u"تعذرت قراءة ملف التصدير ("_s)) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(u"). الملف محفوظ على الراوتر باسم \""_s + name + u"\" — نزّله من Winbox (Files)"_s))
        << failure.toStdString();
    EXPECT_TRUE(routerFiles().contains(name));
    EXPECT_TRUE(sim.menu(u"/system/script"_s).isEmpty());
    // A failed read leaves no local file and no audit row, while the file stays on the router
    // under the quoted name.
    EXPECT_TRUE(folderFiles().isEmpty());
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_P(ServiceTest, AUsersBackupRestoredIntoAFreshRouterGivesEveryUserBack) {
    sim.addRow(u"/ip/hotspot/user/profile"_s, {{u"name"_s, u"week"_s}});
    // These rows cover quotes, $, ?, a backslash, a newline and tab in a comment, an empty
    // password, a non-Latin password, both disabled states and both limits. The last row's name
    // contains a space and is the one the backup skips.
    const QList<mikrotik::TextRow> seeded{
        {{u"name"_s, u"card1"_s}, {u"password"_s, u"a\"b$c?d\\e"_s}, {u"profile"_s, u"week"_s},
         {u"limit-uptime"_s, u"1d"_s}, {u"limit-bytes-total"_s, u"1073741824"_s}, {u"comment"_s, u"l1\nl2\tx"_s},
         {u"email"_s, u"a@b.c"_s}, {u"disabled"_s, u"false"_s}},
        {{u"name"_s, u"card2"_s}, {u"password"_s, QString()}, {u"profile"_s, u"default"_s}, {u"disabled"_s, u"true"_s}},
        {{u"name"_s, u"card3"_s}, {u"password"_s, u"كلمة"_s}, {u"profile"_s, u"week"_s}, {u"disabled"_s, u"true"_s},
         {u"limit-uptime"_s, u"2h30m"_s}},
        {{u"name"_s, u"bad name"_s}, {u"password"_s, u"x"_s}, {u"profile"_s, u"default"_s}},
    };
    for (const mikrotik::TextRow &row : seeded) {
        sim.addRow(u"/ip/hotspot/user"_s, row);
    }
    const RouterBackupResult result = advancing(service()->backupUsers());
    // Those written are reported, and the one left out is named in the script.
    EXPECT_EQ(result.userCount, 3);
    EXPECT_EQ(result.skippedUsers, 1);
    EXPECT_TRUE(result.text.contains(u"# skipped (invalid names): 1\n"_s));
    ASSERT_TRUE(result.local);
    EXPECT_EQ(modeOf(result.local->file), 0600);
    EXPECT_TRUE(auditRows().last().endsWith(u"|{\"action\":\"export_users\",\"skipped\":1,\"users\":3}"_s));

    // A second simulator with its own API and REST servers stands in for a fresh router. The
    // service from serviceWith writes to it through a lock-guarded client.
    routersim::RouterSim fresh;
    fresh.setLogin(u"admin"_s, u"secret"_s);
    ASSERT_TRUE(fresh.listen());
    routersim::RestServer freshRest(fresh);
    ASSERT_TRUE(freshRest.listen());
    const std::shared_ptr<mikrotik::MikroTikClient> freshClient = simClient(fresh, freshRest, viaRest(), clock);
    const auto target = serviceWith(std::make_shared<mikrotik::LockGuardedMikroTikClient>(
        freshClient, [this] { return read(security::emergencyLockProvider); }));
    const RestoreUsersReport report = advancing(target->restoreUsers(result.text));
    // Three users are added, and "week" is listed because the fresh router lacked that profile.
    EXPECT_EQ(report, (RestoreUsersReport{3, 0, 0, {u"week"_s}}));
    // The users are compared pairwise in list order, the original router read through inner, field
    // by field.
    const QList<mikrotik::RouterHotspotUser> before = advancing(inner->listHotspotUsers(true));
    const QList<mikrotik::RouterHotspotUser> after = advancing(freshClient->listHotspotUsers(true));
    ASSERT_EQ(after.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].password, before[i].password);
        EXPECT_EQ(after[i].profile, before[i].profile);
        EXPECT_EQ(after[i].comment, before[i].comment);
        EXPECT_EQ(after[i].email, before[i].email);
        EXPECT_EQ(after[i].limitUptime, before[i].limitUptime);
        EXPECT_EQ(after[i].limitBytesTotal, before[i].limitBytesTotal);
        EXPECT_EQ(after[i].disabled, before[i].disabled);
    }
    // Again: every name is there, nothing changes.
    EXPECT_EQ(advancing(target->restoreUsers(result.text)), (RestoreUsersReport{0, 3, 0, {}}));
    freshClient->close();
}

// 250 users alternate between profiles "day" and "default", and u7 already exists with another
// password. The appended lines add four things: a repeat of u3, a line with no name, u250 with a
// hex byte limit and disabled=true, and u251 with a "12kb" limit.
TEST_P(ServiceTest, ARestoreAddsInChunksCreatesAMissingProfileOnceAndSkipsRepeatedNames) {
    QList<mikrotik::RouterHotspotUser> users;
    for (int i = 0; i < 250; ++i) {
        users << hotspotUser(u"u"_s + QString::number(i), u"p"_s, i % 2 ? u"day"_s : u"default"_s);
    }
    sim.addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"u7"_s}, {u"password"_s, u"kept"_s}, {u"profile"_s, u"default"_s}});
    QString text = UsersRsc::build(users, clock->now(), u"x"_s).text;
    text += u":do {/ip hotspot user add name=u3 password=again profile=day} on-error={}\n"_s
            u"/ip hotspot user add password=nameless\n"_s
            u"/ip hotspot user add name=u250 limit-bytes-total=0x10 disabled=true\n"_s
            u"/ip hotspot user add name=u251 limit-bytes-total=12kb\n"_s;
    const RestoreUsersReport report = advancing(service()->restoreUsers(text));
    // 249 built users remain besides u7, and u250 and u251 bring the added count to 251. The 2
    // skipped are the existing u7 and the repeated u3, and "day" is the profile that had to be
    // created.
    EXPECT_EQ(report, (RestoreUsersReport{251, 2, 1, {u"day"_s}}));
    // The 251 additions go to the router in three addHotspotUsers calls, and the missing profile
    // is created once, not per user.
    EXPECT_EQ(counting->count(u"addHotspotUsers"_s), 3);
    EXPECT_EQ(counting->count(u"addHotspotProfile"_s), 1);
    const QList<mikrotik::RouterHotspotUser> byName =
        advancing(inner->getHotspotUsersByNames({u"u7"_s, u"u250"_s, u"u251"_s}));
    for (const mikrotik::RouterHotspotUser &user : byName) {
        if (user.name == u"u250"_s) {
            EXPECT_TRUE(user.disabled);
        }
    }
    const QList<mikrotik::RouterHotspotUser> all = advancing(inner->listHotspotUsers(true));
    for (const mikrotik::RouterHotspotUser &user : all) {
        if (user.name == u"u7"_s) {
            EXPECT_EQ(user.password, u"kept"_s);
        } else if (user.name == u"u250"_s) {
            // "0x10" is read as 16, while "12kb" leaves u251 with no byte limit; u7 keeps its
            // original password.
            EXPECT_EQ(user.limitBytesTotal, 16);
        } else if (user.name == u"u251"_s) {
            EXPECT_FALSE(user.limitBytesTotal);
        }
    }
    EXPECT_TRUE(auditRows().last().endsWith(u"|users|{\"action\":\"restore_users\",\"added\":251,\"skipped\":2}"_s));
}

TEST_P(ServiceTest, WithTheEmergencyLockOnNothingIsWrittenToTheRouter) {
    // With the lock engaged, the restore, the config export and the binary save each throw before
    // writing. Afterwards no user, profile, script or export exists beyond the defaults.
    test::waitFor(read(security::emergencyLockProvider)->lock(u"test"_s));
    const QString text = UsersRsc::build({hotspotUser(u"a"_s, u"p"_s, u"new"_s)}, clock->now(), QString()).text;
    EXPECT_THROW(advancing(service()->restoreUsers(text)), security::EmergencyLockedException);
    EXPECT_THROW(advancing(service()->backupConfig(false)), security::EmergencyLockedException);
    EXPECT_THROW(advancing(service()->saveBinaryOnRouter(QString())), security::EmergencyLockedException);
    EXPECT_TRUE(sim.menu(u"/ip/hotspot/user"_s).isEmpty());
    EXPECT_EQ(names(u"/ip/hotspot/user/profile"_s), QStringList{u"default"_s});
    EXPECT_TRUE(sim.menu(u"/system/script"_s).isEmpty());
    EXPECT_EQ(sim.exportsRun(), 0);
    // Reading the users for a backup is no write.
    EXPECT_NO_THROW(advancing(service()->backupUsers()));
}

TEST_P(ServiceTest, TheBinaryBackupsPasswordGoesOnlyToTheRouter) {
    const QString password = u"Zq9-unique-Pw"_s;
    LogCapture log;
    const QString first = advancing(service()->saveBinaryOnRouter(password));
    ASSERT_TRUE(first.startsWith(u"tavix-router-r1-"_s) && first.endsWith(u".backup"_s)) << first.toStdString();
    // "tavix-router-r1-" is 16 characters, so the stamp is the 15 characters after it. The
    // 2-second advance gives the second save a name of its own.
    const QString stamp = first.mid(16, 15);
    clock->advance(std::chrono::seconds(2));
    const QString second = advancing(service()->saveBinaryOnRouter(QString()));
    QStringList encrypted;
    for (const mikrotik::TextRow &row : sim.menu(u"/file"_s)) {
        encrypted << row.value(u"name"_s) + u'=' + row.value(u"encrypted"_s);
    }
    // Only the save made with a password is marked encrypted on the router.
    EXPECT_EQ(encrypted, (QStringList{u"tavix-router-r1-"_s + stamp + u".backup=yes"_s, second + u"=no"_s}));
    const QStringList audit = auditRows();
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(audit[0], u"router_backup|tavix-router-r1-"_s + stamp + u"|{\"action\":\"system_backup\",\"encrypted\":true}"_s);
    EXPECT_TRUE(audit[1].endsWith(u"{\"action\":\"system_backup\",\"encrypted\":false}"_s));
    // No captured console line, audit row or settings value may contain the password.
    for (const QString &line : LogCapture::lines()) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
    EXPECT_TRUE(rows(u"SELECT * FROM audit_log WHERE details_json LIKE '%Zq9%'"_s).isEmpty());
    EXPECT_TRUE(rows(u"SELECT * FROM settings WHERE value LIKE '%Zq9%'"_s).isEmpty());
    EXPECT_TRUE(rows(u"SELECT * FROM router_settings WHERE value LIKE '%Zq9%'"_s).isEmpty());
}

// Runs every ServiceTest case twice; the suite names mark false as Api and true as Rest.
INSTANTIATE_TEST_SUITE_P(Transports, ServiceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Rest" : "Api"; });

// viaRest is pinned to false, so these cases run once, over the API only.
class ApiServiceTest : public ServiceTest {
protected:
    bool viaRest() const override { return false; }
};

TEST_F(ApiServiceTest, AChunkFailingHalfWayLeavesNoAddedBlockedUserEnabled) {
    QList<mikrotik::RouterHotspotUser> users;
    for (int i = 0; i < 150; ++i) {
        mikrotik::RouterHotspotUser user = hotspotUser(u"u"_s + QString::number(i), u"p"_s, QString());
        // Every third user, i divisible by 3, is disabled, and the add word traps once after its
        // first 130 calls.
        user.disabled = i % 3 == 0;
        users << user;
    }
    sim.script(u"/ip/hotspot/user/add"_s,
               routersim::Behaviour::trapWith(u"failure: not enough memory"_s).afterFirst(130).once());
    const QString text = UsersRsc::build(users, clock->now(), QString()).text;
    EXPECT_THROW(advancing(service()->restoreUsers(text)), mikrotik::PartialAddException);
    const QList<mikrotik::RouterHotspotUser> onRouter = advancing(inner->listHotspotUsers());
    EXPECT_GT(onRouter.size(), 100);
    EXPECT_LT(onRouter.size(), 150);
    for (const mikrotik::RouterHotspotUser &user : onRouter) {
        // mid(1) recovers i from "u<i>"; for example, "u9" gives 9, and 9 % 3 == 0, so u9 must be
        // disabled. No user on the router may be enabled when its backup row was disabled.
        EXPECT_EQ(user.disabled, user.name.mid(1).toInt() % 3 == 0) << user.name.toStdString();
    }
    // A partly failed restore writes no audit row.
    EXPECT_TRUE(auditRows().isEmpty());
}

// Five gates each give zero runs and no client call or simulator request: demo mode, a client
// whose configuration is pending, no documents folder, a guest, and automatic backups off.
TEST_F(ApiServiceTest, TheAutomaticRunsGatesContactNoRouter) {
    test::waitFor(service()->saveSettings(autoOn));
    // runs reports how many backups one automatic pass produced.
    const auto runs = [this](std::shared_ptr<RouterBackupService> s) { return advancing(s->runAutoIfDue()).size(); };
    counting->demo = true;
    EXPECT_EQ(runs(service()), 0);
    counting->demo = false;
    const auto loading = serviceWith(std::make_shared<mikrotik::LockGuardedMikroTikClient>(
        std::make_shared<mikrotik::PendingConfigClient>(), [this] { return read(security::emergencyLockProvider); }));
    EXPECT_EQ(runs(loading), 0);
    platform->documents.clear();
    EXPECT_EQ(runs(service()), 0);
    platform->documents = documents;
    account->signInAsGuest();
    EXPECT_EQ(runs(service()), 0);
    account->signInAsOperator();
    test::waitFor(service()->saveSettings(RouterAutoBackupSettings{}));
    EXPECT_EQ(runs(service()), 0);
    EXPECT_TRUE(counting->calls.isEmpty()) << counting->calls.join(u' ').toStdString();
    EXPECT_EQ(sim.received().size(), 0);

    // Open: both kinds at once, then nothing until a kind is due again.
    test::waitFor(service()->saveSettings(autoOn.with(&Changes::everyDays, 7)));
    // Once open, both kinds run together. An immediate second pass runs nothing, and after seven
    // days with users off only the config kind runs, leaving three files.
    EXPECT_EQ(runs(service()), 2);
    EXPECT_EQ(runs(service()), 0);
    clock->advance(std::chrono::hours(7 * 24));
    test::waitFor(service()->saveSettings(autoOn.with(&Changes::users, false)));
    EXPECT_EQ(runs(service()), 1);
    EXPECT_EQ(folderFiles().size(), 3);
}

TEST_F(ApiServiceTest, AManualAndAnAutomaticExportOnOneRouterNeverOverlap) {
    test::waitFor(service()->saveSettings(autoOn.with(&Changes::users, false)));
    // The file appears only after two listings, which keeps each export open long enough for the
    // two runs to meet.
    sim.exportScript() = exportScript(ExportScript::Mode::ready, 2);
    auto both = [this]() -> QCoro::Task<int> {
        auto manual = service()->backupConfig(false);
        auto automatic = service()->runAutoIfDue();
        co_await manual;
        const QList<RouterBackupResult> results = co_await automatic;
        co_return int(results.size());
    };
    // Both exports reach the router and the automatic pass returns one result, so neither run was
    // dropped.
    EXPECT_EQ(advancing(both()), 1);
    EXPECT_EQ(sim.exportsRun(), 2);
    // From one script's creation to its removal no other script is written.
    bool open = false;
    // Between a "putScript>" and its "removeScript<" in the recorded calls, no second "putScript>"
    // may appear.
    for (const QString &call : counting->calls) {
        if (call == u"putScript>"_s) {
            EXPECT_FALSE(open) << counting->calls.join(u' ').toStdString();
            open = true;
        } else if (call == u"removeScript<"_s) {
            open = false;
        }
    }
}

TEST_F(ApiServiceTest, RoutersWhoseLabelsGiveOneSlugKeepTheirBackupsApart) {
    run(u"UPDATE routers SET name = 'Office' WHERE id = 'r1'"_s);
    const auto slug = [this] {
        container->invalidate(router_backup::activeRouterBackupLabelProvider);
        return future(router_backup::activeRouterBackupLabelProvider);
    };
    // The third value is the slug. When a second router's name trims to the same "Office", the id
    // is appended. A name that gives no usable slug falls back to "router-r1" in both the second
    // and third values.
    EXPECT_EQ(slug(), (RouterBackupTarget{u"r1"_s, u"Office"_s, u"Office"_s}));
    run(u"INSERT INTO routers (id, name, sort_order, created_at, updated_at) VALUES ('r2', ' Office ', 1, 0, 0)"_s);
    EXPECT_EQ(slug(), (RouterBackupTarget{u"r1"_s, u"Office"_s, u"Office-r1"_s}));
    run(u"UPDATE routers SET name = 'مكتب' WHERE id = 'r1'"_s);
    EXPECT_EQ(slug(), (RouterBackupTarget{u"r1"_s, u"router-r1"_s, u"router-r1"_s}));
    // A backup named for another router is neither listed nor counted for this one.
    QDir().mkpath(backupFolder());
    for (const QString &name : {u"tavix_Office_users_20250101_000000.rsc"_s, u"tavix_router-r1_users_20250102_000000.rsc"_s,
                                u"notes.txt"_s}) {
        QFile file(backupFolder() + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    // Only the file named with this router's slug is listed. lastBackupAt takes the moment from
    // the file name, and no config backup exists.
    const QList<LocalRouterBackup> mine = test::waitFor(service()->listForActiveRouter());
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].fileName(), u"tavix_router-r1_users_20250102_000000.rsc"_s);
    EXPECT_EQ(test::waitFor(service()->lastBackupAt(LocalBackupKind::users)), QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
    EXPECT_EQ(test::waitFor(service()->lastBackupAt(LocalBackupKind::config)), std::nullopt);
    // Deleting a file already gone succeeds and is audited; pruning leaves other names alone.
    test::waitFor(service()->remove(mine[0]));
    test::waitFor(service()->remove(mine[0]));
    EXPECT_EQ(auditRows().size(), 2);
    // With nothing left for this router, keeping one backup prunes nothing, and the foreign files
    // stay untouched.
    EXPECT_EQ(test::waitFor(service()->prune(1)), 0);
    EXPECT_EQ(folderFiles(), (QStringList{u"notes.txt"_s, u"tavix_Office_users_20250101_000000.rsc"_s}));
}

} // namespace
} // namespace tavix::test
