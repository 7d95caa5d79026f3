#include "core/cloud/account_profile.h"
#include "core/cloud/app_config.h"
#include "core/cloud/cloud_records.h"
#include "core/cloud/field_readers.h"
#include "core/cloud/router_secret.h"
#include "core/utils/app_exception.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace tavix::cloud;

namespace {
const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
} // namespace

TEST(FieldReaders, AreLenientWithEveryKindOfValue) {
    EXPECT_TRUE(fieldBool(u"  Yes "_s));
    EXPECT_FALSE(fieldBool(u"2"_s));
    EXPECT_TRUE(fieldBool(u"2"_s, true)); // the fallback
    EXPECT_TRUE(fieldBool(2));
    EXPECT_FALSE(fieldBool(0.0, true));
    EXPECT_TRUE(fieldBool(DocumentValue(), true));
    EXPECT_FALSE(fieldBool(u" no"_s, true));

    EXPECT_EQ(fieldNum(u" 12.5 "_s), 12.5);
    EXPECT_EQ(fieldNum(u"1e3"_s), 1000);
    EXPECT_EQ(fieldNum(u"12abc"_s, 7), 7);
    EXPECT_EQ(fieldNum(true, 7), 7);
    EXPECT_EQ(fieldNum(qint64(5)), 5);
    EXPECT_EQ(fieldWhole(41.9, 0), 41);
    EXPECT_EQ(fieldWhole(-41.9, 0), -41);
    EXPECT_EQ(fieldWhole(u"70"_s, 1), 70);
    EXPECT_THROW(fieldWhole(u"1e400"_s, 0), tavix::FormatError);
    EXPECT_THROW(fieldWhole(std::nan(""), 0), tavix::FormatError);

    EXPECT_EQ(fieldString(DocumentValue()), QString());
    EXPECT_EQ(fieldString(qint64(42)), u"42"_s);
    EXPECT_EQ(fieldString(12.5), u"12.5"_s);
    EXPECT_EQ(fieldString(false), u"false"_s);
    EXPECT_EQ(fieldStringOr(u""_s, u"auto"_s), u"auto"_s);
    EXPECT_EQ(fieldStringOr(u" "_s, u"auto"_s), u" "_s);

    const std::optional<QDateTime> withOffset = parseTime(u"2026-03-01T14:30:00.250+02:00"_s);
    ASSERT_TRUE(withOffset);
    EXPECT_EQ(withOffset->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(12, 30, 0, 250), QTimeZone::utc()));
    EXPECT_EQ(withOffset->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(parseTime(u"2026-03-01T12:00:00.123456Z"_s)->toUTC(),
              QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0, 123), QTimeZone::utc()));
    EXPECT_EQ(parseTime(DocumentTimestamp::fromDateTime(now))->toUTC(), now);
    EXPECT_FALSE(parseTime(qint64(1700000000)));
    EXPECT_FALSE(parseTime(u"yesterday"_s));
    EXPECT_FALSE(parseTime(DocumentValue()));
    EXPECT_EQ(cloudTimeText(now), u"2026-03-01T12:00:00.000Z"_s);
}

TEST(AccountProfileRecord, ReadsLenientlyAndWritesItsStoredForm) {
    const AccountProfile read = AccountProfile::fromMap(
        u"u1"_s, {{u"email"_s, u"a@b.c"_s}, {u"role"_s, u"Admin"_s}, {u"disabled"_s, u"true"_s},
                  {u"appBuild"_s, 41.9}, {u"disabledBy"_s, u"admin"_s}, {u"createdAt"_s, 17}});
    EXPECT_EQ(read.uid, u"u1"_s);
    EXPECT_EQ(read.role, UserRole::operator_); // the case differs
    EXPECT_TRUE(read.disabled);
    EXPECT_EQ(read.appBuild, 41);
    EXPECT_FALSE(read.createdAt);
    EXPECT_EQ(read.displayName, QString());
    EXPECT_EQ(parseUserRole(u" admin"_s), UserRole::operator_);
    EXPECT_EQ(parseUserRole(u"agent"_s), UserRole::agent);
    EXPECT_EQ(userRoleLabel(UserRole::moderator), u"مشرف"_s);
    EXPECT_THROW(AccountProfile::fromMap(u"u1"_s, {{u"appBuild"_s, u"1e999"_s}}), tavix::FormatError);

    const DocumentFields stored = read.toMap(now);
    EXPECT_EQ(stored.value(u"createdAt"_s), DocumentValue(u"2026-03-01T12:00:00.000Z"_s));
    EXPECT_TRUE(stored.contains(u"lastSeenAt"_s));
    EXPECT_TRUE(stored.value(u"lastSeenAt"_s).isNull());
    EXPECT_FALSE(stored.contains(u"disabledBy"_s));
    EXPECT_EQ(stored.value(u"role"_s), DocumentValue(u"operator"_s));
    EXPECT_EQ(stored.value(u"appBuild"_s), DocumentValue(41));
    EXPECT_EQ(stored.size(), 15);
}

TEST(AccountProfileRules, AudienceOrderAndGoogleVerification) {
    AccountProfile seen;
    seen.routerBoard = u"RB951Ui-2HnD"_s;
    auto seenAgo = [&](int seconds) {
        AccountProfile p = seen;
        p.lastSeenAt = now.addSecs(-seconds);
        return p;
    };
    EXPECT_TRUE(accountMatchesAudience(seenAgo(15 * 60 + 59), u"online"_s, {}, now));
    EXPECT_FALSE(accountMatchesAudience(seenAgo(16 * 60), u"online"_s, {}, now));
    EXPECT_TRUE(accountMatchesAudience(seenAgo(-3600), u"online"_s, {}, now));
    EXPECT_FALSE(accountMatchesAudience(seen, u"online"_s, {}, now));
    EXPECT_TRUE(accountMatchesAudience(seen, u""_s, u" rb951 "_s, now));
    EXPECT_FALSE(accountMatchesAudience(AccountProfile{}, u"all"_s, u"rb"_s, now));
    EXPECT_TRUE(accountMatchesAudience(seen, u"linkedRouter"_s, {}, now));
    EXPECT_FALSE(accountMatchesAudience(seen, u"noRouter"_s, {}, now));
    EXPECT_FALSE(accountMatchesAudience(seen, u"disabled"_s, {}, now));
    EXPECT_TRUE(accountMatchesAudience(seen, u"somethingElse"_s, {}, now));
    AccountProfile guest = seen;
    guest.guest = true;
    EXPECT_FALSE(accountMatchesAudience(guest, u"all"_s, {}, now));

    auto profile = [](QString email, std::optional<QDateTime> created) {
        AccountProfile p;
        p.email = std::move(email);
        p.createdAt = std::move(created);
        return p;
    };
    QList<AccountProfile> list{profile(u"z"_s, std::nullopt), profile(u"old"_s, now.addDays(-2)),
                               profile(u"a"_s, std::nullopt), profile(u"new"_s, now)};
    QStringList order;
    for (const AccountProfile &p : sortAccountsByNewest(list)) {
        order << p.email;
    }
    EXPECT_EQ(order, (QStringList{u"new"_s, u"old"_s, u"a"_s, u"z"_s}));

    const QList<LinkedProvider> providers{{u"password"_s, u"x@y.z"_s}, {u"google.com"_s, u" A@B.com  "_s}};
    EXPECT_TRUE(googleVerifiesEmail(u"a@b.COM"_s, providers));
    EXPECT_FALSE(googleVerifiesEmail(u"x@y.z"_s, providers));
    EXPECT_FALSE(googleVerifiesEmail(std::nullopt, {{u"google.com"_s, std::nullopt}}));
}

TEST(AppConfigRecord, DefaultsSwitchesAndSocialLinks) {
    const AppConfig missing = AppConfig::fromMap({});
    EXPECT_EQ(missing.minAppVersion, 1);
    EXPECT_TRUE(missing.guestLoginEnabled);
    EXPECT_TRUE(missing.googleLoginEnabled);
    EXPECT_FALSE(missing.facebookLoginEnabled);
    EXPECT_TRUE(missing.features.isEmpty());

    const AppConfig read = AppConfig::fromMap({
        {u"minAppVersion"_s, u"70"_s},
        {u"ownerName"_s, u"شركة النور"_s},
        {u"features"_s, DocumentFields{{u"qr_card"_s, u"true"_s}, {u"mac_block"_s, true}, {u"push"_s, 1}}},
        {u"socialLinks"_s,
         DocumentArray{DocumentFields{{u"platform"_s, u"whatsapp"_s}, {u"value"_s, u"+249 912-345 678"_s}},
                       DocumentFields{{u"platform"_s, u"whatsapp"_s}, {u"value"_s, u"@"_s}},
                       DocumentFields{{u"platform"_s, u"facebook"_s}, {u"value"_s, u"@tavix"_s}, {u"label"_s, u"  "_s}},
                       DocumentFields{{u"platform"_s, u"Facebook"_s}, {u"value"_s, u"https://tavix.example/x"_s}},
                       u"not a map"_s}},
    });
    EXPECT_EQ(read.minAppVersion, 70);
    EXPECT_EQ(read.ownerName, u"شركة النور"_s);
    EXPECT_FALSE(read.feature(u"qr_card"_s));
    EXPECT_TRUE(read.feature(u"mac_block"_s));
    EXPECT_FALSE(read.feature(u"push"_s));
    ASSERT_EQ(read.socialLinks.size(), 3);
    EXPECT_EQ(read.socialLinks[0].url(), u"https://wa.me/249912345678"_s);
    EXPECT_EQ(read.socialLinks[1].url(), u"https://www.facebook.com/tavix"_s);
    EXPECT_EQ(SocialLink({SocialPlatform::facebook, u"tavix"_s, {}}).url(), read.socialLinks[1].url());
    EXPECT_EQ(read.socialLinks[2].platform, SocialPlatform::website);
    EXPECT_EQ(read.socialLinks[2].url(), u"https://tavix.example/x"_s);
    EXPECT_EQ(read.socialLinks[1].toMap(),
              (DocumentFields{{u"platform"_s, u"facebook"_s}, {u"value"_s, u"@tavix"_s}}));

    const DocumentFields stored = read.toMap();
    EXPECT_EQ(stored.size(), 13);
    EXPECT_EQ(stored.value(u"features"_s),
              DocumentValue(DocumentFields{{u"qr_card"_s, false}, {u"mac_block"_s, true}, {u"push"_s, false}}));
    EXPECT_EQ(AppConfig::fromMap(stored).toMap(), stored);
}

TEST(CloudRecords, MessagesRouterProfilesLayoutsAndSecrets) {
    const UserMessage message = UserMessage::fromMap(u"m1"_s, {{u"body"_s, u"مرحبا"_s}}, now);
    EXPECT_EQ(message.at, now); // carries the time it was read, and writes it back
    EXPECT_EQ(message.toMap().value(u"at"_s), DocumentValue(cloudTimeText(now)));

    const CloudRouterProfile router = CloudRouterProfile::fromMap(u"r1"_s, {{u"connectionMode"_s, u""_s}});
    EXPECT_EQ(router.connectionMode, u"auto"_s);
    EXPECT_EQ(router.apiPort, 0);
    EXPECT_EQ(CloudRouterProfile::fromMap(u"r1"_s, {}).connectionMode, u"auto"_s);
    EXPECT_EQ(router.toMap(now).value(u"updatedAt"_s), DocumentValue(cloudTimeText(now)));

    const HomeLayout layout = HomeLayout::fromMap(DocumentFields{
        {u"sections"_s, u"users"_s},
        {u"quick"_s, DocumentArray{u"vault"_s, 3, u"studio"_s}},
        {u"hiddenQuick"_s, DocumentArray{u"radar"_s, u"radar"_s}},
        {u"labels"_s, DocumentFields{{u"s.users"_s, u"  الناس "_s}, {u"q.vault"_s, u"   "_s}, {u"q.x"_s, 5}}},
    });
    EXPECT_TRUE(layout.sections.isEmpty());
    EXPECT_EQ(layout.quick, (QStringList{u"vault"_s, u"studio"_s}));
    EXPECT_EQ(layout.hiddenQuick, QStringList{u"radar"_s});
    EXPECT_EQ(layout.labels, (QMap<QString, QString>{{u"s.users"_s, u"الناس"_s}}));
    EXPECT_FALSE(layout.isDefault());
    EXPECT_TRUE(HomeLayout::fromMap(std::nullopt).isDefault());
    EXPECT_EQ(HomeLayout::fromMap(layout.toMap()), layout);
    HomeLayout blankLabel;
    blankLabel.labels.insert(u"q.vault"_s, u"  "_s);
    EXPECT_FALSE(blankLabel.isDefault());
    EXPECT_EQ(blankLabel.toMap().value(u"labels"_s), DocumentValue(DocumentFields{}));

    RouterSecret secret{u"r1"_s, u"Main"_s, u"10.0.0.1"_s, u"tavix"_s, u"p@ss"_s, u"MainAP"_s, std::nullopt};
    const DocumentFields sealed = secret.toMap(u"u1"_s, now);
    EXPECT_NE(sealed.value(u"enc"_s).string(), u"p@ss"_s);
    EXPECT_EQ(sealed.value(u"savedAt"_s), DocumentValue(cloudTimeText(now)));
    const RouterSecret opened = RouterSecret::fromMap(u"r1"_s, u"u1"_s, sealed);
    EXPECT_EQ(opened.password, u"p@ss"_s);
    EXPECT_EQ(opened.savedAt->toUTC(), now);
    EXPECT_EQ(RouterSecret::fromMap(u"r1"_s, u"u2"_s, sealed).password, QString());
    DocumentFields damaged = sealed;
    damaged.insert(u"enc"_s, QString::fromLatin1(QByteArray(12, 'x').toBase64()));
    EXPECT_EQ(RouterSecret::fromMap(u"r1"_s, u"u1"_s, damaged).password, QString());
    damaged.remove(u"enc"_s);
    EXPECT_EQ(RouterSecret::fromMap(u"r1"_s, u"u1"_s, damaged).password, QString());
    EXPECT_EQ(RouterSecret::fromMap(u"r1"_s, u"u1"_s, damaged).host, u"10.0.0.1"_s);
}
