// The router backup screen offscreen over the simulated router: backups now with their messages
// and the list, one action at a time, the binary backup's dialog, the passwords question, the
// users restore from a file and from a saved backup, deletion, and a guest.

#include "router_backup_fixture.h"

#include "features/router_backup/router_backup_controller.h"
#include "support/screen_view.h"

#include <QQmlProperty>
#include <QQuickItem>

using namespace Qt::StringLiterals;
using namespace tavix::router_backup;

namespace tavix::test {
namespace {

// Drives the real QML screen against the simulator over the API transport only, since viaRest is
// pinned to false. One hotspot user, "4821", is seeded before the screen opens, so a users backup
// has something to hold and the restore test has a user to bring back.
class ScreenTest : public RouterBackupTest {
protected:
    bool viaRest() const override { return false; }
    void SetUp() override {
        RouterBackupTest::SetUp();
        sim.addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"4821"_s}, {u"password"_s, u"93"_s}, {u"profile"_s, u"default"_s}});
        open();
    }
    // The view is released before the base teardown, so the QML screen and its controller are gone
    // before the fixture's services are torn down.
    void TearDown() override {
        view.reset();
        RouterBackupTest::TearDown();
    }
    // open loads the screen, shows it and takes the controller from the root item's "controller"
    // property. It then waits until the list has left the "loading" state, so every test starts
    // from a loaded list.
    void open() {
        view = std::make_unique<ScreenView>(*container);
        root = view->load("qrc:/Tavix/RouterBackup/RouterBackupScreen.qml");
        view->view->show();
        screen = qvariant_cast<RouterBackupController *>(root->property("controller"));
        ASSERT_NE(screen, nullptr);
        waitUntil([this] { return screen->listState() != u"loading"_s; });
    }
    // waitUntil polls up to 400 rounds, each processing events for up to 10 ms and moving the test
    // clock 100 ms, which gives a condition about 40 s of test time. A failed ASSERT here ends
    // only this helper, not the calling test.
    template <typename F> void waitUntil(F done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            clock->advance(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(done());
    }
    // dialog looks a child up by objectName below the root item. It returns null when no such
    // dialog exists, which the tests use to show that no dialog opened.
    QObject *dialog(const char *name) { return root->findChild<QObject *>(QString::fromLatin1(name)); }
    // press finds a button by objectName inside the dialog and emits its clicked signal through
    // the meta-object. A null dialog or a missing button fails the helper and reports the button's
    // name.
    void press(QObject *dialog, const char *button) {
        QObject *found = dialog ? dialog->findChild<QObject *>(QString::fromLatin1(button)) : nullptr;
        ASSERT_NE(found, nullptr) << button;
        QMetaObject::invokeMethod(found, "clicked");
    }
    // pill reads the text of the message pill item, so a test can check that the screen shows the
    // controller's message.
    QString pill() { return view->find("messagePill")->property("text").toString(); }

    std::unique_ptr<ScreenView> view;
    QQuickItem *root = nullptr;
    RouterBackupController *screen = nullptr;
};

TEST_F(ScreenTest, BackupsNowAreToldListedAndOneActionRunsAtATime) {
    EXPECT_TRUE(view->shows("listEmpty"));
    EXPECT_TRUE(view->shows("autoBackupCard"));
    // runBackupConfig hands back the running task, so busy can be checked while the export is
    // still under way.
    auto config = screen->runBackupConfig();
    EXPECT_TRUE(screen->busy());
    screen->backupUsersNow(); // ignored while the export runs
    test::waitFor(std::move(config));
    EXPECT_FALSE(screen->busy());
    // Exactly one export ran and no users were read, which shows that the users backup asked for
    // during the export was dropped, not queued.
    EXPECT_EQ(sim.exportsRun(), 1);
    EXPECT_TRUE(sim.received(u"/ip/hotspot/user/print"_s).isEmpty());
    EXPECT_TRUE(screen->message().startsWith(u"حُفظت نسخة الإعدادات ("_s)) << screen->message().toStdString();
    EXPECT_TRUE(screen->message().contains(u" قسم • RouterOS "_s));
    EXPECT_FALSE(screen->messageIsError());
    EXPECT_EQ(pill(), screen->message());
    // The list refreshes after the save without being awaited here, so the count is polled for.
    waitUntil([this] { return screen->countText() == u"1"_s; });

    test::waitFor(screen->runBackupUsers());
    EXPECT_TRUE(screen->message().startsWith(u"حُفظت نسخة "_s));
    EXPECT_TRUE(screen->message().endsWith(u"— الملف يحتوي أكواد الكروت، احفظه في مكان آمن"_s));
    waitUntil([this] { return screen->countText() == u"2"_s; });
    EXPECT_TRUE(platform->shared.isEmpty()); // kept here, not handed to the share sheet

    // Without a documents folder the file goes to the share sheet at once.
    platform->documents.clear();
    // Invalidating the service provider makes the next backup use a service built after the
    // documents folder was cleared.
    container->invalidate(router_backup::routerBackupServiceProvider);
    test::waitFor(screen->runBackupUsers());
    EXPECT_EQ(platform->shared.size(), 1);
    // The shared file's name carries the router slug "router-r1" and the kind "users".
    EXPECT_TRUE(platform->shared[0].startsWith(u"tavix_router-r1_users_"_s));
}

TEST_F(ScreenTest, TheBinaryPasswordGoesFromTheMaskedFieldToTheRouterOnly) {
    screen->requestBinary();
    QObject *binary = dialog("binaryBackupDialog");
    ASSERT_NE(binary, nullptr);
    QObject *field = binary->findChild<QObject *>(u"binaryPasswordField"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("echoMode").toInt(), 2); // TextInput.Password
    // The spaces at both ends check that the password reaches the router as typed, not trimmed.
    field->setProperty("text", u" pw with spaces "_s);
    press(binary, "binaryCreateButton");
    waitUntil([this] { return !screen->busy() && !screen->message().isEmpty(); });
    EXPECT_TRUE(screen->message().contains(u" (مشفّرة) — نزّلها من Winbox (Files) عند الحاجة"_s))
        << screen->message().toStdString();
    const QList<QStringList> saves = sim.received(u"/system/backup/save"_s);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_TRUE(saves[0].contains(u"=password= pw with spaces "_s));
    // The field is emptied after the create press, and the audit query below shows the password
    // left no trace in the log.
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_TRUE(rows(u"SELECT * FROM audit_log WHERE details_json LIKE '%spaces%'"_s).isEmpty());
}

TEST_F(ScreenTest, ThePasswordsSwitchAsksBeforeItTurnsOn) {
    screen->setIncludeSensitive(true);
    QObject *question = dialog("sensitiveDialog");
    ASSERT_NE(question, nullptr);
    // Cancelling the question must leave the switch off; the same call is then repeated and
    // confirmed.
    press(question, "cancelButton");
    waitUntil([this] { return !screen->busy(); });
    EXPECT_FALSE(screen->includeSensitive());
    screen->setIncludeSensitive(true);
    press(dialog("sensitiveDialog"), "confirmButton");
    waitUntil([this] { return screen->includeSensitive(); });
    // The setting is read back from the service to show that the confirmed choice was saved, not
    // only displayed.
    EXPECT_TRUE(test::waitFor(service()->settings()).includeSensitive);
    screen->setIncludeSensitive(false); // off asks nothing
    waitUntil([this] { return !screen->includeSensitive(); });
}

TEST_F(ScreenTest, UsersAreRestoredAfterTheQuestionAndABackupIsDeletedAfterItsOwn) {
    // Despite its name, the file holds an export with an address section and no hotspot users. The
    // restore therefore ends in an error message and no question is asked.
    const QString empty = documents + u"/export.rsc"_s;
    QDir().mkpath(documents);
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# 2025 by RouterOS 7.15.3\n/ip address\n");
    file.close();
    test::waitFor(screen->runRestoreFile(empty));
    EXPECT_EQ(screen->message(), u"الملف \"export.rsc\" لا يحتوي مستخدمي هوتسبوت"_s);
    EXPECT_TRUE(screen->messageIsError());
    EXPECT_EQ(dialog("restoreUsersDialog"), nullptr);

    // A users backup is taken and the router's users are then cleared, so the restore has exactly
    // one user to add back.
    test::waitFor(screen->runBackupUsers());
    sim.menu(u"/ip/hotspot/user"_s).clear();
    waitUntil([this] { return screen->countText() == u"1"_s; });
    // The first listed backup is the one just saved. runRestoreBackup only opens the question; the
    // users are added after the confirm press below.
    test::waitFor(screen->runRestoreBackup(test::waitFor(service()->listForActiveRouter()).first()));
    QObject *question = dialog("restoreUsersDialog");
    ASSERT_NE(question, nullptr);
    const QString text = question->findChild<QObject *>(u"confirmBody"_s)->property("text").toString();
    EXPECT_TRUE(text.contains(u"يُضاف المستخدمون غير الموجودين إلى الراوتر النشط فقط."_s));
    press(question, "confirmButton");
    waitUntil([this] { return !screen->busy() && screen->message().startsWith(u"أُضيف "_s); });
    // The expected text is built by the controller's own formatter from a report of one added user
    // and zero in the other counts.
    EXPECT_EQ(screen->message(), RouterBackupController::restoreMessage({1, 0, 0, {}}));
    EXPECT_EQ(names(u"/ip/hotspot/user"_s), QStringList{u"4821"_s});

    // requestDelete(0) asks about the first row. The file goes only after confirm, after which the
    // list reaches the "empty" state.
    screen->requestDelete(0);
    QObject *deletion = dialog("deleteDialog");
    ASSERT_NE(deletion, nullptr);
    press(deletion, "confirmButton");
    waitUntil([this] { return screen->message() == u"حُذفت النسخة"_s; });
    waitUntil([this] { return screen->listState() == u"empty"_s; });
}

TEST_F(ScreenTest, AGuestSeesTheScreenButEveryGuardedActionAsksForAnAccount) {
    account->signInAsGuest();
    waitUntil([this] { return screen->guest(); });
    EXPECT_TRUE(view->shows("guestCard"));
    // Four guarded actions are tried: backupConfigNow, requestBinary, setAutoEnabled and
    // mayPickFile. Each raises one account prompt, so prompts rises by four while nothing runs, no
    // dialog opens and no export reaches the router.
    const int before = account->prompts;
    screen->backupConfigNow();
    screen->requestBinary();
    screen->setAutoEnabled(true);
    EXPECT_FALSE(screen->mayPickFile());
    EXPECT_EQ(account->prompts, before + 4);
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(dialog("binaryBackupDialog"), nullptr);
    EXPECT_EQ(sim.exportsRun(), 0);
}

} // namespace
} // namespace tavix::test
