// The inbox and its banner over messages the administration wrote, and the support, social and
// rating tiles.

#include "account_tab_fixture.h"
#include "features/account/account_links.h"
#include "features/account/account_tiles_controller.h"
#include "features/account/messages_controller.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;

namespace {

using Messages = test::AccountTabTest;

TEST_F(Messages, TheBannerTheCountOpeningAndMarkingAllRead) {
    const QString id = registerWithProfile(u"owner@example.com"_s, u"المالك"_s);
    MessagesController inbox(*container);
    QAbstractItemModelTester tester(inbox.messages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(test::waitUntil([&] { return inbox.status() == u"empty"_s; }));
    EXPECT_EQ(inbox.subtitle(), u"رسائل الإدارة والتنبيهات"_s);
    EXPECT_EQ(inbox.unreadCount(), 0);

    test::waitFor(repository()->adminSendMessage(id, QString(), u"ترحيب"_s));
    cloud::LiveData::refreshNow();
    ASSERT_TRUE(test::waitUntil([&] { return inbox.unreadCount() == 1; }));
    EXPECT_EQ(inbox.bannerTitle(), u"رسالة جديدة من الإدارة"_s);
    EXPECT_EQ(inbox.bannerSubtitle(), u"ترحيب"_s);
    EXPECT_EQ(inbox.subtitle(), u"1 رسالة غير مقروءة"_s);

    for (int i = 1; i <= 5; ++i) {
        test::waitFor(repository()->adminSendMessage(id, u"نص %1"_s.arg(i), u"رسالة %1"_s.arg(i)));
    }
    EXPECT_EQ(test::waitFor(repository()->adminBroadcast(QString(), u"all"_s, u"عرض"_s, u"إعلان"_s)), 1);
    cloud::LiveData::refreshNow();
    ASSERT_TRUE(test::waitUntil([&] { return inbox.unreadCount() == 7; }));
    EXPECT_EQ(inbox.bannerTitle(), u"7 رسائل جديدة من الإدارة"_s);
    EXPECT_EQ(inbox.status(), u"list"_s);

    // Opening the welcome (empty body) shows "—" and marks it read at the next poll only.
    MessagesModel *model = inbox.messages();
    int welcome = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row), MessagesModel::TitleRole).toString() == u"ترحيب"_s) {
            welcome = row;
        }
    }
    ASSERT_GE(welcome, 0);
    QSignalSpy opened(&inbox, &MessagesController::messageOpened);
    inbox.open(welcome);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(1).toString(), u"—"_s);
    EXPECT_FALSE(model->data(model->index(welcome), MessagesModel::ReadRole).toBool());
    cloud::LiveData::refreshNow();
    ASSERT_TRUE(test::waitUntil([&] { return inbox.unreadCount() == 6; }));

    test::waitFor(inbox.runMarkAllRead());
    EXPECT_EQ(shown(), QString());
    cloud::LiveData::refreshNow();
    ASSERT_TRUE(test::waitUntil([&] { return inbox.unreadCount() == 0; }));
    EXPECT_EQ(inbox.subtitle(), u"رسائل الإدارة والتنبيهات"_s);
    EXPECT_EQ(inbox.messages()->rowCount(), 7);
    EXPECT_EQ(messageTimeText(QDateTime(QDate(2026, 3, 5), QTime(7, 4))), u"2026/03/05 07:04"_s);

    // A failed read: the error state, the count of the last value in the header.
    container->setState(cloud::myMessagesProvider,
                        cloud::MessagesStream::failure(std::make_exception_ptr(cloud::AccountException(u"لا اتصال"_s))));
    EXPECT_EQ(inbox.status(), u"failed"_s);
    EXPECT_EQ(inbox.errorText(), u"لا اتصال"_s);
}

using Tiles = test::AccountTabTest;

TEST_F(Tiles, SupportCopiesTheDefaultNumberWhenNothingOpens) {
    QList<QUrl> opened;
    bool opens = false;
    container->setState(urlOpenerProvider, UrlOpener([&](const QUrl &url) {
                            opened.append(url);
                            return opens;
                        }));
    cloud::AppConfig config;
    config.supportPhone = u" 0123 456 "_s;
    config.loaded = true;
    container->setState(cloud::appConfigProvider, config);
    AccountTilesController tiles(*container);
    EXPECT_EQ(tiles.whatsappNumber(), defaultSupportNumber());
    EXPECT_EQ(tiles.phoneNumber(), u"0123 456"_s);
    EXPECT_EQ(tiles.groupLink(), QString());

    tiles.callSupport();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).scheme(), u"tel"_s);
    EXPECT_EQ(opened.at(0).path(), u"0123 456"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), defaultSupportNumber());
    EXPECT_EQ(shown(), u"نُسخ الرقم "_s + defaultSupportNumber());

    snack().hide();
    opens = true;
    tiles.openWhatsapp();
    EXPECT_EQ(opened.at(1).toString(), u"https://wa.me/"_s + waNumber(defaultSupportNumber()));
    EXPECT_EQ(shown(), QString());
}

TEST(AccountLinks, NumbersLinksAndTheRatingSwitch) {
    for (const auto &[typed, digits] : std::initializer_list<std::pair<QString, QString>>{
             {u"00 12 34"_s, u"1234"_s}, {u"0 12 34"_s, u"2491234"_s}, {u"+12 34"_s, u"1234"_s},
             {u"واتساب"_s, QString()}, {u"  "_s, QString()}}) {
        EXPECT_EQ(waNumber(typed), digits) << typed.toStdString();
    }

    cloud::SocialLink facebook{cloud::SocialPlatform::facebook, u"@tavix"_s, u"  "_s};
    cloud::SocialLink empty{cloud::SocialPlatform::telegram, u"  "_s, u"قناتنا"_s};
    cloud::SocialLink site{cloud::SocialPlatform::website, u"https://tavixpro.com"_s, u" موقعنا "_s};
    const QVariantList chips = socialChips({facebook, empty, site});
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0).toMap().value(u"label"_s), u"فيسبوك"_s);
    EXPECT_EQ(chips.at(0).toMap().value(u"url"_s), u"https://www.facebook.com/tavix"_s);
    EXPECT_EQ(chips.at(1).toMap().value(u"label"_s), u"موقعنا"_s);

    cloud::AppConfig config;
    EXPECT_FALSE(rateAppEnabled(config)); // not loaded
    config.loaded = true;
    EXPECT_FALSE(rateAppEnabled(config));
    config.features[u"rate_app"_s] = false;
    EXPECT_FALSE(rateAppEnabled(config));
    config.features[u"rate_app"_s] = u"true"_s;
    EXPECT_FALSE(rateAppEnabled(config));
    config.features[u"rate_app"_s] = true;
    EXPECT_TRUE(rateAppEnabled(config));

    // The web page only when the store's own link did not open; a throwing opener counts as
    // not opened.
    QStringList tried;
    EXPECT_TRUE(openStoreReview([&](const QUrl &url) {
        tried << url.scheme();
        return true;
    }));
    EXPECT_EQ(tried, QStringList{u"market"_s});
    tried.clear();
    EXPECT_FALSE(openStoreReview([&](const QUrl &url) -> bool {
        tried << url.scheme();
        throw std::runtime_error("no opener");
    }));
    EXPECT_EQ(tried, (QStringList{u"market"_s, u"https"_s}));
}

TEST_F(Tiles, TheRatingTileFollowsTheSwitchAndStaffSeeTheAdministrationEntry) {
    AccountTilesController tiles(*container);
    EXPECT_FALSE(tiles.rateAppEnabled());
    cloud::AppConfig config;
    config.loaded = true;
    config.features[u"rate_app"_s] = true;
    container->setState(cloud::appConfigProvider, config);
    EXPECT_TRUE(tiles.rateAppEnabled());

    EXPECT_FALSE(tiles.staff());
    registerWithProfile(u"admin@example.com"_s, u"المدير"_s); // the first account administers
    EXPECT_TRUE(tiles.staff());
    test::waitFor(auth()->signOut());
    registerWithProfile(u"operator@example.com"_s, u"المشغل"_s);
    EXPECT_FALSE(tiles.staff());
}

} // namespace
