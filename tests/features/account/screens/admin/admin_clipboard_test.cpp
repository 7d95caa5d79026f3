// The users tab's copy buttons under a real X server (the program runs under xvfb-run): what
// they copy is on the X clipboard for another program to read.

#include "admin_fixture.h"
#include "features/account/screens/admin/admin_users_controller.h"

#include <QGuiApplication>

using namespace tavix;
using namespace tavix::account::admin;
using cloud::AccountProfile;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class Clipboard : public test::AdminTest {
protected:
    // What xclip reads from the clipboard; the event loop runs meanwhile, since this process
    // owns the selection and must answer it.
    static QString xclip() {
        QProcess reader;
        reader.start(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s});
        EXPECT_TRUE(test::waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 20s));
        return QString::fromUtf8(reader.readAllStandardOutput());
    }
};

TEST_F(Clipboard, TheCopiedListsReachTheXClipboard) {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s) << "run under xvfb-run";
    signUpOwner();
    QList<AccountProfile> accounts;
    const struct {
        const char *uid, *email, *phone;
    } rows[] = {{"a", "sara@gmail.com", "0912345678"},
                {"b", "omar@company.sd", "249912345678"},
                {"c", "noor@googlemail.com", " 0912345678 "}};
    int age = 0;
    for (const auto &r : rows) {
        AccountProfile a;
        a.uid = QString::fromLatin1(r.uid);
        a.email = QString::fromLatin1(r.email);
        a.phone = QString::fromLatin1(r.phone);
        a.createdAt = clock->now().addSecs(-60 * ++age);
        accounts << a;
    }
    seed(accounts);
    AdminUsersController tab(*container);
    ASSERT_TRUE(test::waitUntil([&] { return tab.view().loaded == 4; }));

    QVariantMap list;
    QObject::connect(&tab, &AdminUsersController::listRequested, [&](const QVariantMap &l) { list = l; });
    tab.showPhones();
    EXPECT_EQ(list.value(u"summary"_s).toString(), u"عدد الأرقام: 2"_s);
    tab.copyList(u"international"_s);
    EXPECT_EQ(shown(), u"نُسخ أرقام واتساب الدولية (2)"_s);
    EXPECT_EQ(xclip(), u"249912345678,\n249912345678"_s);
    tab.copyList(u"numbers"_s);
    EXPECT_EQ(xclip(), u"0912345678,\n249912345678"_s);

    tab.showEmails();
    EXPECT_EQ(list.value(u"summary"_s).toString(), u"حسابات Google: 2 · حسابات أخرى: 2"_s);
    tab.copyList(u"google"_s);
    EXPECT_EQ(shown(), u"نُسخ بُرُد Google (2)"_s);
    EXPECT_EQ(xclip(), u"sara@gmail.com,\nnoor@googlemail.com"_s);
    tab.copyList(u"allEmails"_s);
    EXPECT_EQ(xclip(), u"sara@gmail.com,\nnoor@googlemail.com,\nowner@example.com,\nomar@company.sd"_s);
}

} // namespace
