// The messages tab on the local back end: broadcasts to each audience and a router-model
// filter, their history records, the announcement and the WhatsApp group link, each checked in
// the real file.

#include "admin_fixture.h"
#include "core/cloud/account_state.h"
#include "core/cloud/field_readers.h"
#include "features/account/screens/admin/admin_messages_controller.h"

using namespace tavix;
using namespace tavix::account::admin;
using cloud::AccountProfile;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Besides the owner, five accounts are seeded three days old: a guest, a disabled one, one on a
// hAP ac2 board seen two minutes ago, one with an RB951 board and a router identity, and a plain
// one.
class MessagesTab : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        signUpOwner();
        // Builds an account whose e-mail comes from its uid and whose creation date is three days
        // back, then lets edit set the fields that differ.
        auto make = [this](const QString &uid, std::function<void(AccountProfile &)> edit) {
            AccountProfile a;
            a.uid = uid;
            a.email = uid + u"@example.com"_s;
            a.createdAt = clock->now().addDays(-3);
            edit(a);
            return a;
        };
        seed({make(u"guest"_s, [](AccountProfile &a) { a.guest = true; }),
              make(u"off"_s, [](AccountProfile &a) { a.disabled = true; }),
              make(u"hap"_s,
                   [this](AccountProfile &a) {
                       a.routerBoard = u"hAP ac2"_s;
                       // Two minutes ago lies inside the online window, so this is the only seeded
                       // account that counts as online.
                       a.lastSeenAt = clock->now().addSecs(-120);
                   }),
              make(u"rb"_s,
                   [](AccountProfile &a) {
                       a.routerIdentity = u"Noor"_s;
                       a.routerBoard = u"RB951"_s;
                   }),
              make(u"plain"_s, [](AccountProfile &) {})});
        ASSERT_TRUE(test::waitUntil([&] { return read(cloud::appConfigProvider).loaded; }));
    }
    // The broadcast records in the order they were written: the "at" strings are compared as text,
    // which works because the clock moves one second before each send.
    QList<cloud::DocumentSnapshot> history() {
        QList<cloud::DocumentSnapshot> records = all(u"broadcasts"_s);
        std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
            return cloud::fieldString(a.fields.value(u"at"_s)) < cloud::fieldString(b.fields.value(u"at"_s));
        });
        return records;
    }
};

TEST_F(MessagesTab, EachAudienceAndTheModelFilter) {
    AdminMessagesController tab(*container);
    answer(tab, {{u"confirm"_s, true}});
    // Expected counts traced from the seed: all is 5 (owner, off, hap, rb, plain), disabled 1
    // (off), online 1 (hap), linkedRouter 2 (hap, rb), noRouter 3 (owner, off, plain), "  HAP " 1
    // (hap), and noRouter with "rb" 0 since those accounts have no board.
    const struct {
        const char *audience;
        const char *filter;
        int recipients;
    } sends[] = {
        {"all", "", 5}, // the owner and the four that are not guests
        {"disabled", "", 1},   {"online", "", 1},    {"linkedRouter", "", 2},
        {"noRouter", "", 3},   {"all", "  HAP ", 1}, // any case, trimmed
        {"noRouter", "rb", 0},
    };
    // Each send must add exactly one history record, so this counts the records expected so far.
    int sent = 0;
    for (const auto &s : sends) {
        SCOPED_TRACE(s.audience + std::string(" ") + s.filter);
        tab.setAudience(QString::fromLatin1(s.audience));
        tab.setModelFilter(QString::fromLatin1(s.filter));
        tab.setTitle(u"عرض"_s);
        tab.setBody(u"خصم 20%"_s);
        // One second per send keeps the "at" times apart so that history() sorts the records in
        // send order.
        clock->advance(1s);
        test::waitFor(tab.runSend());
        // shown() is the tab's latest notice, here carrying the recipient count of this send.
        EXPECT_EQ(shown(), u"أُرسلت إلى %1 مستخدم"_s.arg(s.recipients));
        EXPECT_EQ(tab.title(), QString());
        EXPECT_EQ(tab.body(), QString());
        EXPECT_EQ(tab.audience(), QString::fromLatin1(s.audience)) << "the audience and the filter stay";
        const QList<cloud::DocumentSnapshot> records = history();
        ASSERT_EQ(records.size(), ++sent);
        const cloud::DocumentFields &last = records.last().fields;
        EXPECT_EQ(last.value(u"recipients"_s).number(), s.recipients);
        EXPECT_EQ(cloud::fieldString(last.value(u"audienceFilter"_s)), QString::fromLatin1(s.audience));
        // The stored board filter is the filter trimmed but with its case kept, "HAP" for "  HAP
        // ".
        EXPECT_EQ(cloud::fieldString(last.value(u"audienceBoard"_s)),
                  QString::fromLatin1(s.filter).trimmed());
        EXPECT_TRUE(last.value(u"broadcast"_s).boolean());
    }
    // Guests get nothing; hap was reached by four sends: all, online, linkedRouter and the HAP
    // filter.
    EXPECT_EQ(all(u"users/guest/messages"_s).size(), 0);
    EXPECT_EQ(all(u"users/hap/messages"_s).size(), 4);
    // The first question carries the note that push notifications are off.
    EXPECT_TRUE(asked.first().contains(u"(إشعارات Push غير مفعّلة"_s));
    // The sixth question, for the HAP filter, quotes the filter trimmed and in the case it was
    // typed.
    EXPECT_TRUE(asked.at(5).contains(u"الطراز يحوي «HAP»"_s));
    poll();
    // The tab's history comes from a polled stream, so it fills only after poll() and may need a
    // few more event rounds.
    ASSERT_TRUE(test::waitUntil([&] { return tab.history().size() == qsizetype(std::size(sends)); }));
    EXPECT_EQ(tab.historyStatus(), u"list"_s);
    // A history item's text starts with the body followed by a newline.
    EXPECT_TRUE(tab.history().first().toMap().value(u"text"_s).toString().startsWith(u"خصم 20%\n"_s));
}

TEST_F(MessagesTab, NothingToSendOrCancelledSendsNothing) {
    AdminMessagesController tab(*container);
    // No broadcasts are stored yet, so the history status settles at "empty".
    ASSERT_TRUE(test::waitUntil([&] { return tab.historyStatus() == u"empty"_s; }));
    answer(tab, {{u"confirm"_s, false}});
    // A title of blanks and no body count as nothing to send: the error shows and no question is
    // asked.
    tab.setTitle(u"  "_s);
    test::waitFor(tab.runSend());
    EXPECT_EQ(shown(), u"error: اكتب عنواناً أو نصاً"_s);
    EXPECT_TRUE(asked.isEmpty()) << "no question without a text";
    tab.setBody(u"نص فقط"_s);
    // A filter of blanks is dropped, so the question names no model.
    tab.setModelFilter(u"   "_s);
    test::waitFor(tab.runSend());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0].contains(u"الطراز"_s)) << "blanks are no filter";
    // Declining leaves the form filled and writes no record.
    EXPECT_EQ(tab.body(), u"نص فقط"_s) << "cancelled, the form stays";
    EXPECT_TRUE(all(u"broadcasts"_s).isEmpty());

    QObject::disconnect(&tab, &AdminTabController::dialogRequested, nullptr, nullptr);
    answer(tab, {{u"confirm"_s, true}});
    test::waitFor(tab.runSend());
    ASSERT_EQ(all(u"broadcasts"_s).size(), 1);
    // With a body but no title, the stored record gets a default title.
    EXPECT_EQ(cloud::fieldString(all(u"broadcasts"_s)[0].fields.value(u"title"_s)), u"رسالة من الإدارة"_s);
}

TEST_F(MessagesTab, TheAnnouncementAndTheGroupLink) {
    AdminMessagesController tab(*container);
    // The fixture waited for the app configuration, so the tab has it from construction.
    EXPECT_TRUE(tab.configLoaded());
    tab.setAnnouncement(u"  صيانة الليلة  "_s);
    // Publishing trims the announcement before writing it to config/app.
    test::waitFor(tab.runPublish());
    EXPECT_EQ(shown(), u"تم نشر الإعلان"_s);
    EXPECT_EQ(doc(u"config/app"_s).fields.value(u"announcement"_s).string(), u"صيانة الليلة"_s);
    ASSERT_TRUE(test::waitUntil([&] { return tab.announcement() == u"صيانة الليلة"_s; }))
        << "the editor follows the stored text";
    // hide() starts the work without returning a future, so the test waits for its notice; it
    // leaves the announcement field empty.
    tab.hide();
    ASSERT_TRUE(test::waitUntil([&] { return shown() == u"تم إخفاء الإعلان"_s; }));
    EXPECT_EQ(doc(u"config/app"_s).fields.value(u"announcement"_s).string(), QString());
    // Another administrator's announcement replaces the field.
    test::waitFor(repository()->updateConfigFields({{u"announcement"_s, u"من غيري"_s}}));
    ASSERT_TRUE(test::waitUntil([&] { return tab.announcement() == u"من غيري"_s; }));

    test::waitFor(
        repository()->updateConfigFields({{u"whatsappGroupLink"_s, u"https://chat.whatsapp.com/old"_s}}));
    // The link controller takes the link from the loaded configuration, so the test waits for the
    // old link before building it.
    ASSERT_TRUE(
        test::waitUntil([&] { return read(cloud::appConfigProvider).whatsappGroupLink.endsWith(u"old"_s); }));
    GroupLinkController link(*container);
    EXPECT_EQ(link.link(), u"https://chat.whatsapp.com/old"_s);
    link.setLink(u"  https://chat.whatsapp.com/NEW  "_s);
    // Saving trims the link before storing it.
    test::waitFor(link.runSave());
    EXPECT_EQ(shown(), u"تم حفظ رابط القروب"_s);
    EXPECT_EQ(doc(u"config/app"_s).fields.value(u"whatsappGroupLink"_s).string(),
              u"https://chat.whatsapp.com/NEW"_s);
    // An empty link is saved too, with the same notice, and clears the stored field.
    link.setLink({});
    test::waitFor(link.runSave());
    EXPECT_EQ(shown(), u"تم حفظ رابط القروب"_s);
    EXPECT_EQ(doc(u"config/app"_s).fields.value(u"whatsappGroupLink"_s).string(), QString());
}

} // namespace
