// The router logins sheet over logins saved in the local back end: one audit row per reveal,
// a login sealed for another account, copying, and another account's sheet refused to an
// operator.

#include "account_tab_fixture.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/document_store.h"
#include "core/utils/formatters.h"
#include "features/account/router_secrets_controller.h"
#include "support/test_paths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;

namespace {

// Router logins saved through the repository, read back by RouterSecretsController, with audit
// rows checked straight from the database file.
class RouterSecrets : public test::AccountTabTest {
protected:
    // What the sqlite3 program reads of the audit log in the test's database file.
    QStringList auditRows() {
        // Each test writes its own database file, named after the test, in the scratch directory.
        // The separate sqlite3 program reads what reached the file and prints one line per row
        // with columns joined by "|", which the startsWith checks expect.
        const QString file = test::scratchDir() + u'/' +
                             QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                             u".db"_s;
        QProcess sqlite;
        sqlite.start(u"sqlite3"_s, {file, u"SELECT action, entity_type, entity_id, details_json FROM audit_log"_s});
        // Waits up to ten seconds for sqlite3 to exit before reading its output.
        EXPECT_TRUE(sqlite.waitForFinished(10000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    static cloud::RouterSecret secret(const QString &id, const QString &name, const QString &password,
                                      std::optional<QDateTime> savedAt) {
        cloud::RouterSecret s;
        s.id = id;
        s.name = name;
        s.host = u"10.0.0."_s + id.right(1);
        s.username = u"admin"_s;
        s.password = password;
        s.savedAt = savedAt;
        return s;
    }
    // Blocks until the controller has finished loading, whether it loaded rows or an error.
    static void loaded(RouterSecretsController &sheet) {
        ASSERT_TRUE(test::waitUntil([&] { return !sheet.loading(); }));
    }
};

TEST_F(RouterSecrets, EachRevealIsAuditedAndAForeignSealDoesNotOpen) {
    // registerWithProfile returns the new account's uid, which names its document path.
    const QString id = registerWithProfile(u"owner@example.com"_s, u"المالك"_s);
    test::waitFor(repository()->saveRouterSecret(
        id, secret(u"r1"_s, u"فرع السوق"_s, u"s3cret!"_s, QDateTime(QDate(2026, 3, 5), QTime(7, 4)))));
    // Written for this account but sealed with another account's key, and without a name.
    cloud::RouterSecret foreign = secret(u"r2"_s, QString(), u"other-pass"_s, std::nullopt);
    // The document is built with another account's id and written straight into this account's
    // collection. With savedAt removed it has no date.
    cloud::DocumentFields fields = foreign.toMap(u"someone-else"_s, clock->now());
    fields.remove(u"savedAt"_s);
    test::waitFor(read(cloud::documentStoreProvider)
                      ->commit({cloud::DocumentWrite::replace(u"users/"_s + id + u"/routerSecrets/r2"_s, fields)}));

    RouterSecretsController sheet(*container);
    sheet.setUid(id);
    loaded(sheet);
    ASSERT_EQ(sheet.errorText(), QString());
    QVariantList rows = sheet.secrets();
    // The dated login comes first. The undated one comes last, with its host as title because it
    // has no name.
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap first = rows.at(0).toMap();
    EXPECT_EQ(first.value(u"title"_s), u"فرع السوق"_s);
    EXPECT_EQ(first.value(u"hostLine"_s), u"10.0.0.1 · admin"_s);
    // Passwords stay masked until revealed.
    EXPECT_EQ(first.value(u"passwordLine"_s), u"كلمة المرور: ••••••••"_s);
    EXPECT_EQ(first.value(u"savedLine"_s), u"حُفظت "_s + isolated(u"2026-03-05 07:04"_s));
    // Without a date: last, its host as title, no saved line.
    EXPECT_EQ(rows.at(1).toMap().value(u"title"_s), u"10.0.0.2"_s);
    EXPECT_EQ(rows.at(1).toMap().value(u"savedLine"_s), QString());

    // Two reveals of the first row and one of the second give three audit rows, so revealing a row
    // already shown writes another row. The foreign login cannot be opened and shows the failure
    // text, but its attempt is still audited.
    test::waitFor(sheet.runReveal(0));
    test::waitFor(sheet.runReveal(0));
    test::waitFor(sheet.runReveal(1));
    rows = sheet.secrets();
    EXPECT_EQ(rows.at(0).toMap().value(u"passwordLine"_s), u"كلمة المرور: s3cret!"_s);
    EXPECT_EQ(rows.at(1).toMap().value(u"passwordLine"_s), u"تعذّر فك كلمة المرور"_s);
    const QStringList audit = auditRows();
    ASSERT_EQ(audit.size(), 3) << audit.join(u'\n').toStdString();
    EXPECT_TRUE(audit.at(0).startsWith(u"admin.router_action|router|10.0.0.1|"_s)) << audit.at(0).toStdString();
    EXPECT_TRUE(audit.at(2).startsWith(u"admin.router_action|router|10.0.0.2|"_s)) << audit.at(2).toStdString();
    // details_json names the action, the account, the router and the revealing user, while the
    // password never appears anywhere in the log.
    for (const QString &key : {u"\"action\":\"reveal-router-password\""_s, u"\"account\":\""_s + id + u'"',
                               u"\"router\":\"فرع السوق\""_s, u"\"by\":\""_s + id + u'"'}) {
        EXPECT_TRUE(audit.at(0).contains(key)) << audit.at(0).toStdString();
    }
    EXPECT_FALSE(audit.join(u'\n').contains(u"s3cret!"_s));

    // Copying the revealed row puts its password on the clipboard. Copying the row that failed to
    // open leaves the clipboard empty.
    sheet.copy(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"s3cret!"_s);
    EXPECT_EQ(shown(), u"نُسخت كلمة المرور"_s);
    sheet.copy(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());

    // Opened again: every password hidden.
    RouterSecretsController again(*container);
    again.setUid(id);
    loaded(again);
    EXPECT_EQ(again.secrets().at(0).toMap().value(u"shown"_s), false);
}

TEST_F(RouterSecrets, AnotherAccountsLoginsOpenOnlyForStaff) {
    const QString admin = registerWithProfile(u"admin@example.com"_s, u"المدير"_s);
    test::waitFor(repository()->saveRouterSecret(admin, secret(u"r1"_s, u"الرئيسي"_s, u"pw"_s, std::nullopt)));
    test::waitFor(auth()->signOut());
    const QString operatorId = registerWithProfile(u"operator@example.com"_s, u"المشغل"_s);

    // An operator opening another account's sheet gets the refusal text and no rows.
    RouterSecretsController foreign(*container);
    foreign.setUid(admin);
    loaded(foreign);
    EXPECT_EQ(foreign.errorText(), u"لا يمكنك عرض كلمات مرور حساب آخر"_s);
    EXPECT_TRUE(foreign.secrets().isEmpty());

    RouterSecretsController own(*container);
    own.setUid(operatorId);
    loaded(own);
    EXPECT_TRUE(own.empty());

    // The administrator opens the operator's sheet.
    test::waitFor(auth()->signOut());
    test::waitFor(auth()->signIn(u"admin@example.com"_s, u"secret-12"_s));
    // Invalidating the profile stream makes it read the new user's profile. The wait holds until
    // isStaff reports true.
    container->invalidate(cloud::myProfileStreamProvider);
    ASSERT_TRUE(test::waitUntil([&] { return read(cloud::isStaffProvider); }));
    RouterSecretsController staff(*container);
    staff.setUid(operatorId);
    loaded(staff);
    EXPECT_EQ(staff.errorText(), QString());
    EXPECT_TRUE(staff.empty());
}

// The administrator opens the sheet while the profile that says so is still being read.
TEST_F(RouterSecrets, AnAdministratorsSheetOpenedBeforeTheProfileLoadedOpens) {
    // The first registered account is the administrator.
    registerWithProfile(u"admin@example.com"_s, u"المدير"_s); // the first account administers
    test::waitFor(auth()->signOut());
    const QString operatorId = registerWithProfile(u"operator@example.com"_s, u"المشغل"_s);
    test::waitFor(
        repository()->saveRouterSecret(operatorId, secret(u"r1"_s, u"الفرع"_s, u"pw"_s, std::nullopt)));
    test::waitFor(auth()->signOut());
    test::waitFor(auth()->signIn(u"admin@example.com"_s, u"secret-12"_s));
    container->invalidate(cloud::myProfileStreamProvider);
    // Right after invalidation isStaff still reads false. The controller must not refuse on that
    // stale value, and it opens with the operator's login.
    ASSERT_FALSE(read(cloud::isStaffProvider));

    RouterSecretsController sheet(*container);
    sheet.setUid(operatorId);
    loaded(sheet);
    EXPECT_EQ(sheet.errorText(), QString());
    ASSERT_EQ(sheet.secrets().size(), 1);
    EXPECT_EQ(sheet.secrets().at(0).toMap().value(u"title"_s), u"الفرع"_s);
}

} // namespace
