// The administration panel's rules without a store: dates, presence, search and filters over
// accounts, the e-mail and WhatsApp lists, who may run which account action, the tabs of a role,
// the feature map written by a toggle and the settings' input rules.

#include "features/account/screens/admin/admin_common.h"
#include "features/account/screens/admin/admin_features_controller.h"
#include "features/account/screens/admin/admin_messages_controller.h"
#include "features/account/screens/admin/admin_panel_controller.h"
#include "features/account/screens/admin/admin_settings_controller.h"
#include "features/account/screens/admin/admin_users_rules.h"
#include "features/account/screens/admin/user_details.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::account::admin;
using cloud::AccountProfile;
using cloud::UserRole;
using namespace Qt::StringLiterals;

namespace {

// A fixed now, so every date and presence case below is exact.
const QDateTime now(QDate(2026, 3, 7), QTime(9, 30));

// A minimal account created one day before now; edit, when given, changes it further.
AccountProfile account(const QString &uid, std::function<void(AccountProfile &)> edit = {}) {
    AccountProfile a;
    a.uid = uid;
    a.email = uid + u"@example.com"_s;
    a.createdAt = now.addDays(-1);
    if (edit) {
        edit(a);
    }
    return a;
}

// The uids in order, for comparing lists of accounts.
QStringList uids(const QList<AccountProfile> &accounts) {
    QStringList ids;
    for (const AccountProfile &a : accounts) {
        ids << a.uid;
    }
    return ids;
}

// fmtDate zero-pads month, day, hour and minute, drops the seconds (09:05:59 shows 09:05), writes
// a five-digit year whole, and gives a dash for no date.
TEST(AdminRules, DatesArePaddedAndNothingIsADash) {
    EXPECT_EQ(fmtDate(std::nullopt), u"—"_s);
    EXPECT_EQ(fmtDate(QDateTime(QDate(2026, 1, 5), QTime(0, 7))), u"2026/01/05 00:07"_s);
    EXPECT_EQ(fmtDate(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59))), u"2025/03/07 09:05"_s);
    EXPECT_EQ(fmtDate(QDateTime(QDate(12345, 12, 31), QTime(23, 59))), u"12345/12/31 23:59"_s);
}

// Online means seen less than 16 whole minutes ago: 15 min 59 s counts, 16 min does not, a future
// time counts and never seen does not; the users filter and the "online" audience apply the same
// rule.
TEST(AdminRules, OnlineIsFifteenWholeMinutesAndTheFuture) {
    const struct {
        const char *name;
        std::optional<QDateTime> lastSeen;
        bool online;
    } cases[] = {
        {"never seen", std::nullopt, false},
        {"15 min 59 s ago", now.addSecs(-(15 * 60 + 59)), true},
        {"16 min ago", now.addSecs(-16 * 60), false},
        {"in the future", now.addSecs(3600), true},
    };
    for (const auto &c : cases) {
        const AccountProfile a = account(u"u"_s, [&](AccountProfile &p) { p.lastSeenAt = c.lastSeen; });
        EXPECT_EQ(cloud::isOnline(a, now), c.online) << c.name;
        EXPECT_EQ(inFilter(a, UserFilter::online, now), c.online) << c.name;
        EXPECT_EQ(cloud::accountMatchesAudience(a, u"online"_s, {}, now), c.online) << c.name;
    }
}

// Mail, name and router identity match regardless of case, but the phone only as written: "0912
// 345" is found while "0912345" and "+249" are not.
TEST(AdminRules, SearchLooksAtMailNameRouterAndThePhoneAsWritten) {
    const AccountProfile a = account(u"u1"_s, [](AccountProfile &p) {
        p.email = u"Sara.Ali@Gmail.com"_s;
        p.displayName = u"Sara Ahmed"_s;
        p.phone = u"0912 345 678"_s;
        p.routerIdentity = u"NoorNet-HAP"_s;
    });
    const struct {
        const char *query; // trimmed and lower-cased, as the field hands it on
        bool found;
    } cases[] = {
        {"", true},         {"sara.ali", true}, {"ahmed", true}, {"noornet-hap", true},
        {"0912 345", true}, {"0912345", false}, {"+249", false}, {"omar", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(matchesSearch(a, QString::fromUtf8(c.query)), c.found) << c.query;
    }
}

TEST(AdminRules, TheViewCountsEveryFilterOverTheSearchAndKeepsGuestsApart) {
    const QList<AccountProfile> loaded{
        account(u"plain"_s),
        account(u"guest"_s, [](AccountProfile &p) { p.guest = true; }),
        account(u"linked"_s, [](AccountProfile &p) { p.routerBoard = u"RB951"_s; }),
        account(u"off"_s, [](AccountProfile &p) { p.disabled = true; }),
        account(u"here"_s,
                [](AccountProfile &p) {
                    p.lastSeenAt = now.addSecs(-60);
                    p.createdAt = now; // the newest
                }),
        account(u"undated"_s, [](AccountProfile &p) { p.createdAt.reset(); }),
    };
    // Six loaded accounts with a limit of 1000, no search and the all filter.
    const UsersView all = buildUsersView(loaded, {}, UserFilter::all, now, 1000);
    // all, disabled, guests, online, linkedRouter, noRouter
    EXPECT_EQ(all.counts, (std::array<int, 6>{6, 1, 1, 1, 1, 4}));
    EXPECT_EQ(all.accounts, 5) << "the summary leaves the guest out";
    // Newest creation first; "here" was created at now.
    EXPECT_EQ(uids(all.displayed).first(), u"here"_s);
    EXPECT_EQ(uids(all.displayed).last(), u"undated"_s) << "undated accounts come last";
    EXPECT_FALSE(all.moreToLoad);
    // Under noRouter, "here" comes first as newest, plain and off share a creation time and keep
    // their load order, and the undated account is last.
    EXPECT_EQ(uids(buildUsersView(loaded, {}, UserFilter::noRouter, now, 1000).displayed),
              (QStringList{u"here"_s, u"plain"_s, u"off"_s, u"undated"_s}));

    // "li" matches only the linked account's uid-based e-mail, so all and linkedRouter count 1
    // while the selected guests filter has none; six loaded against a limit of six means more may
    // exist.
    const UsersView searched = buildUsersView(loaded, u"li"_s, UserFilter::guests, now, 6);
    EXPECT_EQ(searched.counts, (std::array<int, 6>{1, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(searched.displayed.isEmpty()) << "a selected filter with nothing in it";
    EXPECT_TRUE(searched.moreToLoad) << "exactly as many as asked for";

    // With nothing loaded every count is zero and the footer reads zero of zero.
    const UsersView none = buildUsersView({}, {}, UserFilter::all, now, 1000);
    EXPECT_EQ(none.counts, (std::array<int, 6>{}));
    EXPECT_EQ(usersFooterLine(0, 0, none.moreToLoad), u"معروض 0 من 0 حساب (كل حسابات النظام)"_s);
    // The footer with more to load, and the load-more label that names double the limit: 1000
    // becomes 2000.
    EXPECT_EQ(usersFooterLine(3, 1000, true), u"معروض 3 من 1000 حساب — هناك حسابات أخرى لم تُحمّل بعد"_s);
    EXPECT_EQ(loadMoreLabel(1000), u"تحميل المزيد (حتى 2000 حساب)"_s);
}

// A note from the notes collection replaces the document's note, an account with no entry keeps
// its own, and an empty entry clears the note.
TEST(AdminRules, NotesFromTheCollectionWinOverTheDocument) {
    const QList<AccountProfile> merged =
        withNotes({account(u"a"_s, [](AccountProfile &p) { p.adminNote = u"قديمة"_s; }),
                   account(u"b"_s, [](AccountProfile &p) { p.adminNote = u"تبقى"_s; })},
                  {{u"a"_s, u"جديدة"_s}, {u"c"_s, u"لا حساب"_s}});
    EXPECT_EQ(merged[0].adminNote, u"جديدة"_s);
    EXPECT_EQ(merged[1].adminNote, u"تبقى"_s);
    EXPECT_EQ(withNotes({account(u"a"_s, [](AccountProfile &p) { p.adminNote = u"x"_s; })}, {{u"a"_s, {}}})
                  .first()
                  .adminNote,
              QString());
}

TEST(AdminRules, MailAndWhatsappListsOfTheShownAccounts) {
    const QList<AccountProfile> shown{
        account(u"a"_s,
                [](AccountProfile &p) {
                    p.email = u" Sara@GMAIL.com "_s;
                    p.phone = u"0912345678"_s;
                }),
        account(u"b"_s,
                [](AccountProfile &p) {
                    p.email = u"omar@googlemail.com"_s;
                    p.phone = u"  0912345678 "_s;
                }),
        account(u"c"_s,
                [](AccountProfile &p) {
                    p.email = u"sara@gmail.com"_s;
                    p.phone = u"249912345678"_s;
                }),
        account(u"d"_s,
                [](AccountProfile &p) {
                    p.email = u"noor@company.sd"_s;
                    p.phone = u"   "_s;
                }),
        account(u"guest"_s,
                [](AccountProfile &p) {
                    p.guest = true;
                    p.email = u"guest@gmail.com"_s;
                    p.phone = u"0999"_s;
                }),
        account(u"e"_s,
                [](AccountProfile &p) {
                    p.email = QString();
                    p.phone = u"+249 (912) 000-111"_s;
                }),
    };
    const EmailLists mails = accountEmails(shown);
    // Both gmail.com and googlemail.com go to the Google list, in first-seen order; other domains
    // go to others.
    EXPECT_EQ(mails.google, (QStringList{u"sara@gmail.com"_s, u"omar@googlemail.com"_s}));
    EXPECT_EQ(mails.others, (QStringList{u"noor@company.sd"_s}));

    // Phones are trimmed, blank ones and the guest's dropped, and duplicates removed as written:
    // two forms of 0912345678 become one while 249912345678 stays separate.
    const QStringList numbers = adminWhatsappNumbers(shown);
    EXPECT_EQ(numbers, (QStringList{u"0912345678"_s, u"249912345678"_s, u"+249 (912) 000-111"_s}));
    // Only digits are kept and a leading 0 becomes 249, so 0912345678 turns into 249912345678 and
    // the list may repeat after conversion; "+249 (912) 000-111" becomes 249912000111.
    EXPECT_EQ(internationalNumbers(numbers),
              (QStringList{u"249912345678"_s, u"249912345678"_s, u"249912000111"_s}));
    // The clipboard text joins entries with a comma and a newline.
    EXPECT_EQ(clipboardText({u"a"_s, u"b"_s}), u"a,\nb"_s);
    EXPECT_EQ(copiedText(u"الأرقام"_s, 2), u"نُسخ الأرقام (2)"_s);
}

// The permission table: moderators, administrators on another account and on their own.
TEST(AdminRules, WhoMayRunWhichAction) {
    // The account being viewed; own says whether the viewer is that same account.
    const AccountProfile other = account(u"other"_s);
    struct Viewer {
        const char *name;
        bool admin;
        bool own;
        QStringList chips;
        QStringList menu;
    };
    // Chips of the details sheet and entries of the card menu, each in order; an administrator on
    // its own account loses disabling, role and removal, and a moderator keeps only note and
    // message.
    const Viewer viewers[] = {
        {"moderator", false, false, {actions::note, actions::message}, {actions::note}},
        {"administrator on another account",
         true,
         false,
         {actions::note, actions::message, actions::toggleDisabled, actions::role, actions::remove,
          actions::homeLayout, actions::routerSecrets},
         {actions::note, actions::toggleDisabled, actions::role, actions::remove}},
        {"administrator on its own account",
         true,
         true,
         {actions::note, actions::message, actions::homeLayout, actions::routerSecrets},
         {actions::note}},
    };
    for (const Viewer &v : viewers) {
        QStringList chips;
        for (const QVariant &chip : detailsSheet(other, v.admin, v.own, true).value(u"chips"_s).toList()) {
            chips << chip.toMap().value(u"action"_s).toString();
        }
        EXPECT_EQ(chips, v.chips) << v.name;
        QStringList menu;
        for (const QVariant &item : cardMenu(other, v.admin, v.own)) {
            menu << item.toMap().value(u"action"_s).toString();
        }
        EXPECT_EQ(menu, v.menu) << v.name;
        for (const QString &action : {actions::note, actions::message, actions::toggleDisabled, actions::role,
                                      actions::remove, actions::homeLayout, actions::routerSecrets}) {
            // mayRun agrees with the chips for every action when the layout editor is installed,
            // the last argument.
            EXPECT_EQ(mayRun(action, v.admin, v.own, true), v.chips.contains(action))
                << v.name << " " << action.toStdString();
        }
    }
    // Without the layout editor installed its chip is left out.
    EXPECT_FALSE(mayRun(actions::homeLayout, true, false, false));
}

TEST(AdminRules, TheDetailsSheetWordsWhatIsMissing) {
    // A guest with no e-mail, name or creation date and a phone of blanks, viewed by a moderator
    // without the layout editor.
    const QVariantMap bare = detailsSheet(account(u"x"_s,
                                                  [](AccountProfile &p) {
                                                      p.email.clear();
                                                      p.displayName.clear();
                                                      p.phone = u"  "_s;
                                                      p.guest = true;
                                                      p.createdAt.reset();
                                                  }),
                                          false, false, false);
    auto values = [](const QVariant &rows) {
        QStringList texts;
        for (const QVariant &row : rows.toList()) {
            texts << row.toMap().value(u"label"_s).toString() + u'=' +
                         row.toMap().value(u"value"_s).toString();
        }
        return texts;
    };
    EXPECT_FALSE(bare.value(u"whatsapp"_s).toBool()) << "a phone of blanks offers no contact";
    // The phone row keeps the blanks as they are, the missing date shows a dash, and the role and
    // state rows follow.
    EXPECT_EQ(
        values(bare.value(u"accountRows"_s)),
        (QStringList{u"المعرّف (uid)=x"_s, u"الهاتف=  "_s, u"أُنشئ في=—"_s, u"الدور=ضيف"_s, u"الحالة=فعّال"_s}));
    EXPECT_EQ(values(bare.value(u"deviceRows"_s)),
              (QStringList{u"آخر ظهور=لم يفتح التطبيق بعد"_s, u"إصدار التطبيق (build)=—"_s, u"الجهاز=—"_s,
                           u"اسم الراوتر=لم يربط راوتراً بعد"_s, u"طراز الراوتر=—"_s, u"RouterOS=—"_s}));
    // An empty phone, unlike a blank one, shows a dash.
    EXPECT_EQ(
        values(detailsSheet(account(u"y"_s, [](AccountProfile &p) { p.phone.clear(); }), false, false, false)
                   .value(u"accountRows"_s))
            .at(1),
        u"الهاتف=—"_s);
}

// The role dialog offers three roles in this order and marks only the current one selected.
TEST(AdminRules, TheRoleDialogMarksTheCurrentRoleAndTheDeletionTextFitsTheStore) {
    QStringList offered;
    for (const QVariant &option : roleOptions(UserRole::moderator)) {
        const QVariantMap o = option.toMap();
        offered << o.value(u"role"_s).toString() + (o.value(u"selected"_s).toBool() ? u"*"_s : QString());
    }
    EXPECT_EQ(offered, (QStringList{u"operator"_s, u"moderator*"_s, u"admin"_s}));

    const AccountProfile a = account(u"a"_s);
    // The deletion text for the cloud store names the console path; for the local store it speaks
    // of the local storage instead and quotes the account-stopping action.
    EXPECT_TRUE(deletionText(a, false).contains(u"Firebase Console ← Authentication ← Users."_s));
    const QString local = deletionText(a, true);
    EXPECT_FALSE(local.contains(u"Firebase"_s));
    EXPECT_TRUE(local.contains(u"من المخزن المحلي على هذا الجهاز"_s));
    EXPECT_TRUE(local.contains(u"\"إيقاف الحساب\""_s));
}

// Administrators get five tabs and moderators two; only admin and moderator roles open the panel.
TEST(AdminRules, TabsByRole) {
    auto keys = [](bool administrator) {
        QStringList k;
        for (const AdminTab &tab : adminTabs(administrator)) {
            k << tab.label;
        }
        return k;
    };
    EXPECT_EQ(keys(true),
              (QStringList{u"المستخدمون"_s, u"إرسال كروت"_s, u"الرسائل"_s, u"الميزات"_s, u"الإعدادات"_s}));
    EXPECT_EQ(keys(false), (QStringList{u"المستخدمون"_s, u"الرسائل"_s}));
    EXPECT_TRUE(opensPanel(UserRole::admin));
    EXPECT_TRUE(opensPanel(UserRole::moderator));
    EXPECT_FALSE(opensPanel(UserRole::operator_));
    EXPECT_FALSE(opensPanel(UserRole::agent));
}

// A toggle writes every loaded key back, including ones outside the catalogue and ones already
// off, with only the toggled key changed; from an empty map it writes just that key.
TEST(AdminRules, AToggleWritesTheWholeMapAsLoaded) {
    const cloud::DocumentFields written = toggledFeatures(
        {{u"qr_card"_s, true}, {u"legacy_switch"_s, true}, {u"old_off"_s, false}, {u"push"_s, true}},
        u"push"_s, false);
    EXPECT_EQ(
        written,
        (cloud::DocumentFields{
            {u"qr_card"_s, true}, {u"legacy_switch"_s, true}, {u"old_off"_s, false}, {u"push"_s, false}}));
    EXPECT_EQ(toggledFeatures({}, u"qr_card"_s, true), (cloud::DocumentFields{{u"qr_card"_s, true}}));
    // The catalogue holds 17 features, from qr_card first to english last.
    EXPECT_EQ(featureCatalogue().size(), 17);
    EXPECT_EQ(featureCatalogue().first().key, u"qr_card"_s);
    EXPECT_EQ(featureCatalogue().last().key, u"english"_s);
}

// A minimum version must be a whole number of at least 1 after trimming: zero, negative,
// fractional, text and empty input all give none.
TEST(AdminRules, SettingsInput) {
    const struct {
        const char *typed;
        std::optional<int> version;
    } versions[] = {{"0", std::nullopt},
                    {"-3", std::nullopt},
                    {"1.5", std::nullopt},
                    {"abc", std::nullopt},
                    {"", std::nullopt},
                    {" 7 ", 7},
                    {"1", 1}};
    for (const auto &v : versions) {
        EXPECT_EQ(parseMinVersion(QString::fromUtf8(v.typed)), v.version) << v.typed;
    }
    // digitsOnly drops every non-digit, the plus sign included.
    EXPECT_EQ(digitsOnly(u"+249 91-234 5678"_s), u"249912345678"_s);
    // The eight slots are read by position, so slot 0 is whatsapp, slot 2 telegram and slot 7
    // website here; values are trimmed and empty or blank slots are left out.
    EXPECT_EQ(
        socialLinksOf({u" 249912 "_s, u""_s, u"@tavix"_s, u" "_s, u""_s, u""_s, u""_s, u"tavixpro.com"_s}),
        (cloud::DocumentArray{
            cloud::DocumentFields{{u"platform"_s, u"whatsapp"_s}, {u"value"_s, u"249912"_s}},
            cloud::DocumentFields{{u"platform"_s, u"telegram"_s}, {u"value"_s, u"@tavix"_s}},
            cloud::DocumentFields{{u"platform"_s, u"website"_s}, {u"value"_s, u"tavixpro.com"_s}},
        }));
    // Eight empty slots give an empty array.
    EXPECT_TRUE(socialLinksOf(QStringList(8)).isEmpty());
}

// The question names the audience, adds the model filter after a dot when there is one, says
// guests are excluded, then adds the push note: in-app only when push is off, delivery even with
// the app closed when it is on.
TEST(AdminRules, TheBroadcastQuestion) {
    EXPECT_EQ(broadcastQuestion(u"الجميع"_s, {}, false),
              u"ستصل الرسالة إلى: الجميع (عدا الضيوف).\n(إشعارات Push غير مفعّلة — ستظهر داخل التطبيق فقط. "
              u"فعّلها من تبويب «الميزات».)"_s);
    EXPECT_EQ(
        broadcastQuestion(u"نشط الآن"_s, u"hAP"_s, true),
        u"ستصل الرسالة إلى: نشط الآن · الطراز يحوي «hAP» (عدا الضيوف).\nتصل كإشعار Push حتى والتطبيق مغلق."_s);
}

} // namespace
