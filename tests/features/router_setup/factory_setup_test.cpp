// The factory setup procedure against a router held in memory whose files are what a real
// vsftpd on loopback holds, on the test clock.

#include "core/cloud/account.h"
#include "factory_setup_fixture.h"
#include "features/router_setup/factory_setup_script.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_setup;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Adds helpers that read what the fixture's routers, FTP folder, database and secret store hold
// after a setup step.
class FactoryProcedure : public test::FactorySetupTest {
protected:
    // Built from the test clock's current local time, so it matches the name start() chose as long
    // as the clock has not moved since.
    QString backupName() const { return FactorySetup::backupName(clock->now().toLocalTime()); }
    QString scriptOnFtp(const QString &path) {
        QFile file(ftp.path(path));
        // A file that is missing or cannot be opened gives an empty string, so the contains checks
        // fail rather than the test throwing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The active router's saved connection as another program reads the database file.
    QString savedConnection() {
        // Reads through the sqlite3 command-line program, so it sees what was actually written to
        // the database file. Keys come out sorted as key=value pairs joined by spaces, so the
        // whole connection compares as one string and a cleared key simply does not appear.
        QProcess sqlite;
        sqlite.start(u"sqlite3"_s,
                     {db()->path(), u"SELECT key || '=' || value FROM router_settings WHERE key LIKE 'router.%' "
                                    "ORDER BY key"_s});
        EXPECT_TRUE(sqlite.waitForFinished(10000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().replace(u'\n', u' ');
    }
    // The stored router password as the secrets provider returns it; the two later tests compare
    // it with the new password and with the restored old one.
    QString password() { return test::waitFor(read(security::routerSecretsProvider)->readPassword()); }
};

TEST_F(FactoryProcedure, StartBacksUpUploadsKeepsTheLoginAndWipes) {
    QStringList steps;
    const QString backup = start(steps);
    EXPECT_EQ(backup, backupName());
    // The steps arrive in this order; the step before the last one announces the first recovery
    // code, and the wipe step comes last.
    EXPECT_EQ(steps, (QStringList{u"قراءة جهازك على الشبكة"_s, u"نسخة احتياطية من برمجة الراوتر الحالية"_s,
                                  u"رفع ملف البرمجة إلى الراوتر"_s, u"حفظ كلمة مرور الراوتر الجديدة في حسابك"_s,
                                  u"بعد الإقلاع اتصل بالشبكة الجديدة وسجّل الدخول بأحد كروت الاستكمال: 482913 (الرقم نفسه اسم المستخدم وكلمة السر)"_s,
                                  u"مسح الراوتر وبدء البرمجة"_s}));
    // The reset is told to run the uploaded script, which sits at the FTP root when there is no
    // flash folder.
    EXPECT_EQ(oldRouter->state.resetRunsFile, u"tavix-setup.rsc"_s);
    // The admin's MAC is read before anything else, including the backup.
    EXPECT_EQ(oldRouter->calls.first().operation, u"adminMacAddress"_s);
    // The script as the router got it: the connection's user, the MAC found, the root folder.
    const QString script = scriptOnFtp(u"tavix-setup.rsc"_s);
    // The new password is set on the user that the saved connection logs in with, not on a fixed
    // name.
    EXPECT_TRUE(script.contains(u"/user set [find name=\""_s + ftp.user() + u"\"] password=\"NewSecret#1\""_s));
    EXPECT_TRUE(script.contains(u"mac-address=AA:BB:CC:00:11:22 type=bypassed"_s));
    EXPECT_TRUE(script.contains(u"html-directory=hotspot "_s));
    // With no stored DNS setting, the default resolvers are written.
    EXPECT_TRUE(script.contains(u"servers=8.8.8.8,1.1.1.1 "_s));
    // The new login is in the account, the backup on the router.
    ASSERT_EQ(cloudAccount->saved.size(), 1);
    EXPECT_EQ(cloudAccount->saved[0].first, u"uid-1"_s);
    EXPECT_EQ(cloudAccount->saved[0].second.host, gateway);
    EXPECT_EQ(cloudAccount->saved[0].second.username, ftp.user());
    EXPECT_EQ(cloudAccount->saved[0].second.password, u"NewSecret#1"_s);
    // Exactly one backup is saved, named as start() returns it and left unencrypted.
    EXPECT_EQ(oldRouter->count(u"saveSystemBackup"_s), 1);
    EXPECT_EQ(oldRouter->calls[oldRouter->operations().indexOf(u"saveSystemBackup"_s)].args,
              (QStringList{backup, u"unencrypted"_s}));
    const QStringList audit = rows(u"SELECT entity_id, details_json FROM audit_log WHERE details_json LIKE '%factory-setup%'"_s);
    ASSERT_EQ(audit.size(), 1);
    // The audit log masks a key that names a pass; the record has it.
    EXPECT_TRUE(audit[0].contains(u"\"adminBypass\":"_s)) << audit[0].toStdString();
    EXPECT_TRUE(audit[0].contains(u"\"backup\":\""_s + backup + u'"')) << audit[0].toStdString();
}

TEST_F(FactoryProcedure, ARouterWithFlashGetsBothFilesThere) {
    ftp.makeFolder(u"flash"_s);
    // The stored resolver setting passes the two-IPv4 rule, so it replaces the default servers in
    // the script.
    settings("factorySetup.dnsServers", u"9.9.9.9,149.112.112.112"_s);
    QStringList steps;
    // A flash folder on the FTP server sends both the backup and the uploaded script there, and
    // the returned backup name carries the flash/ prefix.
    EXPECT_EQ(start(steps), u"flash/"_s + backupName());
    EXPECT_EQ(oldRouter->state.resetRunsFile, u"flash/tavix-setup.rsc"_s);
    const QString script = scriptOnFtp(u"flash/tavix-setup.rsc"_s);
    EXPECT_TRUE(script.contains(u"html-directory=flash/hotspot "_s));
    EXPECT_TRUE(script.contains(u"servers=9.9.9.9,149.112.112.112 "_s));
}

TEST_F(FactoryProcedure, FailuresBeforeTheWipeLeaveTheRouterAsItWas) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString text;
    };
    // Each case arranges one failure that happens before the wipe; text is only a prefix of the
    // expected message, since some messages end with detail from the error.
    const std::vector<Case> cases{
        {"backup refused",
         [this] {
             oldRouter->failNext(u"saveSystemBackup"_s,
                                 std::make_exception_ptr(mikrotik::MikroTikException(u"لا مساحة"_s, 400)));
         },
         u"تعذّر حفظ نسخة احتياطية قبل المسح (لا مساحة) — لم يُغيَّر شيء على الراوتر"_s},
        {"no FTP service",
         [this] { setup()->ftpPort = 1; },
         u"تعذّر رفع ملف البرمجة عبر FTP ("_s},
        {"script listed with size 0", [this] { oldRouter->listsEmpty = true; },
         u"رُفع الملف لكن الراوتر لا يعرضه — لم يُمسح شيء. أعد المحاولة."_s},
        {"cloud save failed",
         [this] { cloudAccount->failure = std::make_exception_ptr(cloud::AccountException(u"لا إنترنت"_s)); },
         u"تعذّر حفظ كلمة المرور في حسابك (لا إنترنت) — تأكد من إنترنت الهاتف. لم يُمسح شيء."_s},
    };
    for (const Case &c : cases) {
        // Every knob is put back to its working value before each case arranges its own failure,
        // because the cases share one fixture and a knob left over from an earlier case would fail
        // the next one first.
        oldRouter->listsEmpty = false;
        setup()->ftpPort = ftp.port();
        cloudAccount->failure = nullptr;
        c.arrange();
        QStringList steps;
        router_setup::StepListener onStep = [&steps](const QString &line) { steps << line; };
        try {
            test::waitFor(setup()->start(spec(), onStep), std::chrono::seconds(30));
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const FactorySetupException &e) {
            EXPECT_TRUE(e.message().startsWith(c.text)) << c.what << ": " << e.message().toStdString();
        }
        // Whatever failed, the router was never sent the reset and the wipe step was never
        // announced.
        EXPECT_EQ(oldRouter->count(u"resetAndRun"_s), 0) << c.what;
        EXPECT_FALSE(steps.contains(u"مسح الراوتر وبدء البرمجة"_s)) << c.what;
    }
    // The upload rule itself: one file in and a fatal text, or no answer at all, fail.
    ftp::UploadReport fatal;
    // The file is listed as sent, yet a fatal text still counts as a failure and is quoted in
    // parentheses; a report with no results fails with the no-answer text.
    fatal.results = {{u"tavix-setup.rsc"_s, true, {}}};
    fatal.fatal = u"انقطع الاتصال"_s;
    EXPECT_TRUE(FactorySetup::uploadFailure(fatal)->contains(u"(انقطع الاتصال)"_s));
    EXPECT_TRUE(FactorySetup::uploadFailure(ftp::UploadReport())->contains(u"(لا رد)"_s));
    ftp::UploadReport taken;
    taken.results = fatal.results;
    EXPECT_EQ(FactorySetup::uploadFailure(taken), std::nullopt);

    // Refusals before anything is read: an invalid spec, a guest.
    router_setup::FactorySetupSpec invalid = spec();
    // A prefix of 20 makes the spec invalid, so start throws before touching the router.
    invalid.prefix = 20;
    EXPECT_THROW(test::waitFor(setup()->start(invalid)), FactorySetupException);
    // A guest is refused with an exception of any type.
    account->signInAsGuest();
    EXPECT_ANY_THROW(test::waitFor(setup()->start(spec())));
    EXPECT_EQ(oldRouter->count(u"resetAndRun"_s), 0);
}

TEST_F(FactoryProcedure, AWipeWithoutAnAnswerKeepsTheBackupForTheRetry) {
    // A timeout on the reset leaves it unknown whether the router was wiped, so the exception
    // carries the backup name for the retry and its message does not claim that nothing was wiped.
    oldRouter->failNext(u"resetAndRun"_s,
                        std::make_exception_ptr(mikrotik::RouterConnectException(
                            mikrotik::RouterConnectFailure::timeout, u"انتهت مهلة الاتصال"_s)));
    QStringList steps;
    router_setup::StepListener onStep = [&steps](const QString &line) { steps << line; };
    try {
        test::waitFor(setup()->start(spec(), onStep), std::chrono::seconds(30));
        ADD_FAILURE() << "no failure";
    } catch (const FactorySetupResetUncertain &e) {
        EXPECT_EQ(e.backup(), backupName());
        EXPECT_FALSE(e.message().contains(u"لم يُمسح"_s));
    }
    // A coded refusal is the router's answer: nothing was wiped.
    oldRouter->failNext(u"resetAndRun"_s, std::make_exception_ptr(mikrotik::MikroTikException(u"not allowed"_s, 403)));
    EXPECT_THROW(test::waitFor(setup()->start(spec())), mikrotik::MikroTikException);
}

TEST_F(FactoryProcedure, ARouterAnsweringAtOnceIsCompletedWithAStartCard) {
    QStringList steps;
    start(steps);
    ASSERT_TRUE(QFile::exists(ftp.path(u"tavix-setup.rsc"_s)));
    // The new router answers from the current test time onward, so the first attempt connects.
    newRouter->answersFrom = clock->now();
    steps.clear();
    const RouterSetupResult result = finish(steps);

    // On failure the message lists every operation on both routers, to show where the procedure
    // stopped.
    EXPECT_EQ(newRouter->attempts.size(), 1) << oldRouter->operations().join(u' ').toStdString() << " | "
                                             << newRouter->operations().join(u' ').toStdString();
    EXPECT_EQ(steps.first(), u"انتظار إقلاع الراوتر على 10.10.10.1 — اتصل بشبكة «Cafe»"_s);
    EXPECT_FALSE(steps.join(u'\n').contains(u"ما زال"_s));
    EXPECT_TRUE(steps.contains(u"الراوتر يعمل — إكمال البروفايلات والسكربتات"_s));
    EXPECT_EQ(steps.last(), u"تمّت البرمجة"_s);
    // The script with the new password in it is gone from the router.
    EXPECT_FALSE(QFile::exists(ftp.path(u"tavix-setup.rsc"_s)));
    EXPECT_EQ(newRouter->count(u"removeFile"_s), 1);
    // The connection now names the new address, fresh; the new password is stored.
    EXPECT_EQ(savedConnection(), u"router.connectionMode=auto router.host=10.10.10.1 router.tls=0 router.user="_s + ftp.user());
    EXPECT_EQ(password(), u"NewSecret#1"_s);
    // The one-tap setup ran on the new router; the start card is on it.
    EXPECT_EQ(result.profiles.size(), 5);
    ASSERT_EQ(result.startCardCode.size(), 6);
    for (const QChar c : result.startCardCode) {
        EXPECT_TRUE(FactorySetup::startCardAlphabet.contains(c));
    }
    // Exactly one hotspot user exists, the start card: its code is both name and password, on the
    // FULL profile, limited to 3h of uptime.
    ASSERT_EQ(newRouter->state.users.size(), 1);
    const mikrotik::RouterHotspotUser &card = newRouter->state.users.first();
    EXPECT_EQ(card.name, result.startCardCode);
    EXPECT_EQ(card.password, result.startCardCode);
    EXPECT_EQ(card.profile, u"FULL"_s);
    EXPECT_EQ(card.limitUptime, u"3h"_s);
    EXPECT_EQ(card.comment, u"كرت تشغيل تلقائي بعد البرمجة"_s);
    // After the wipe only the new router is talked to.
    EXPECT_EQ(oldRouter->count(u"getSystemResource"_s), 0);
}

// newRouter->answersFrom is never set, so no attempt is answered and finish gives up.
TEST_F(FactoryProcedure, ASilentRouterIsTriedEvery13SecondsThenTheOldConnectionComesBack) {
    QStringList steps;
    try {
        finish(steps);
        ADD_FAILURE() << "no failure";
    } catch (const FactorySetupException &e) {
        EXPECT_TRUE(e.message().startsWith(u"لم يرجع الراوتر على 10.10.10.1 خلال 5 دقائق ("_s)) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(u"(482913) ثم اضغط «إعادة المحاولة»."_s)) << e.message().toStdString();
    }
    // Attempts begin about 40 s after the wait starts and repeat about every 13 s, all within 302
    // s. With 40 + 13k <= 302, k is at most 20, so there are between 18 and 21 attempts.
    ASSERT_GE(newRouter->attempts.size(), 18);
    ASSERT_TRUE(steps.first().startsWith(u"انتظار إقلاع الراوتر"_s));
    // stepTimes holds the test-clock time at which each step line arrived; the first one is the
    // wait announcement.
    const QDateTime waitFrom = stepTimes.first();
    EXPECT_NEAR(waitFrom.secsTo(newRouter->attempts.first()), 40, 1);
    for (qsizetype i = 1; i < newRouter->attempts.size(); ++i) {
        EXPECT_NEAR(newRouter->attempts[i - 1].secsTo(newRouter->attempts[i]), 13, 1) << i;
    }
    EXPECT_LE(waitFrom.secsTo(newRouter->attempts.last()), 302);
    // The first progress line names attempt 1, suggests a card such as the first recovery code,
    // and reports about 5 minutes left.
    EXPECT_TRUE(steps[1].startsWith(u"ما زال التطبيق يحاول الاتصال بالراوتر على 10.10.10.1 (محاولة 1) — "_s))
        << steps[1].toStdString();
    EXPECT_TRUE(steps[1].contains(u"بكرت مثل 482913. متبقٍّ ~5 دقيقة."_s)) << steps[1].toStdString();
    // The old host, TLS flag, port and mode are back; the pins and detected mode stay cleared.
    EXPECT_EQ(savedConnection(), u"router.apiPort=18729 router.connectionMode=api router.host=127.0.0.1 router.tls=1 router.user="_s +
                                     ftp.user());
    EXPECT_EQ(password(), ftp.password());
}

TEST_F(FactoryProcedure, TheOldPasswordComesBackEvenWhenThereWasNone) {
    // An empty stored password must be restored as empty, not left holding the new password.
    test::waitFor(read(security::routerSecretsProvider)->writePassword(QString()));
    newRouter->answersFrom.reset();
    QStringList steps;
    EXPECT_THROW(finish(steps), FactorySetupException);
    EXPECT_EQ(password(), QString());
}

TEST_F(FactoryProcedure, ARouterThatComesBackLateIsWaitedFor) {
    // The first two attempts get no answer and the third connects, so the progress shows attempt 2
    // and three attempts are recorded.
    newRouter->silentTries = 2;
    // Adding the start card fails once, and finish still completes without a card.
    newRouter->failNext(u"addHotspotUser"_s, std::make_exception_ptr(mikrotik::MikroTikException(u"x"_s, 400)));
    QStringList steps;
    const RouterSetupResult result = finish(steps);
    EXPECT_EQ(newRouter->attempts.size(), 3);
    EXPECT_TRUE(steps.join(u'\n').contains(u"(محاولة 2)"_s));
    // Without a start card the setup is still done.
    EXPECT_TRUE(result.startCardCode.isEmpty());
    EXPECT_EQ(steps.last(), u"تمّت البرمجة"_s);
}

TEST_F(FactoryProcedure, PostcheckLines) {
    newRouter->answersFrom = clock->now();
    QStringList steps;
    finish(steps);
    // After finish, ether1 reports a cable present but no address, with status "searching", so the
    // WAN check comes first and fails.
    newRouter->state.wan.insert(u"ether1"_s, {true, true, u"searching"_s, QString()});
    const QStringList lines = test::waitFor(setup()->postcheck());
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], u"✗ الكابل موصول لكن الراوتر لم يأخذ عنواناً من المزوّد (searching)"_s);
    EXPECT_EQ(lines[1], u"✓ عدّاد الزمن يعمل"_s);
    EXPECT_EQ(lines[2], u"✓ عدّاد البيانات يعمل"_s);
    EXPECT_EQ(lines.last(), u"✓ بروفايلات الهوتسبوت: 5"_s);
}

TEST(FactorySetupCodes, StartCardAndRecoveryCodes) {
    // 200 draws, so a character outside the alphabet is likely to appear if the generator can
    // produce one.
    for (int i = 0; i < 200; ++i) {
        const QString code = FactorySetup::startCardCode();
        ASSERT_EQ(code.size(), 6);
        for (const QChar c : code) {
            ASSERT_TRUE(FactorySetup::startCardAlphabet.contains(c)) << code.toStdString();
        }
    }
    EXPECT_EQ(FactorySetup::startCardAlphabet.size(), 32);
    // A JSON array may mix strings and numbers, and empty entries are dropped; a plain comma list
    // works too, and a missing value gives an empty list.
    EXPECT_EQ(FactorySetup::parseRecoveryCodes(u"[\"482913\", 770145, \"\"]"_s), (QStringList{u"482913"_s, u"770145"_s}));
    EXPECT_EQ(FactorySetup::parseRecoveryCodes(u"482913, 770145"_s), (QStringList{u"482913"_s, u"770145"_s}));
    EXPECT_TRUE(FactorySetup::parseRecoveryCodes(std::nullopt).isEmpty());
    // The name is the prefix followed by the local date and the time to the minute, with no
    // seconds.
    EXPECT_EQ(FactorySetup::backupName(QDateTime(QDate(2026, 3, 5), QTime(7, 4))), u"tavix-before-setup-20260305-0704"_s);
}

} // namespace
