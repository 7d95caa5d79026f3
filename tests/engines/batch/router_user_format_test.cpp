/*
 * Checks how RouterUserFormat writes a card's comment and email, fills template placeholders and
 * sets uptime limits, and how it recognises router users it created. It also checks the duration
 * and display texts that RouterUserValues derives, and the checks on an unused-card address. Most
 * cases build their values through one helper, so their expected strings repeat the same batch and
 * card ids.
 */
#include "batch_test_support.h"
#include "domain/cards/card_batch.h"
#include "engines/batch/router_user_format.h"
#include "infrastructure/mikrotik/comment_markers.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::batch;
using namespace Qt::StringLiterals;

namespace {

const RouterUserFormat vuvazuv = RouterUserFormat::vuvazuv();
const RouterUserFormat plain = RouterUserFormat::defaultFormat();

// Fields go in the order batch id, card id, price, note, profile, seconds, time mode, the same
// order as the aggregate at the end of the file; price stays 0, so priceText is empty unless a
// test sets it.
RouterUserValues values(CardTimeMode mode, std::optional<qint64> seconds, QString note = {}) {
    return {u"B20250101-001"_s, u"MO-000001"_s, 0, std::move(note), u"1h"_s, seconds, mode};
}

} // namespace

// The marker seconds are passed apart from the values' own seconds. In both vuvazuv Usage cases
// the comment is 40000 whatever the seconds. Other vuvazuv modes give whole minutes rounded up:
// 86'400 s gives 1440 and 90 s gives 2, while missing or zero seconds give an empty comment. The
// default format writes batch and card, then the note with its blanks collapsed and its stale ZQV=
// token dropped, then ZQV= with the marker, or nothing when the marker is absent.
TEST(RouterUserFormat, CommentsOfEveryModeAndFormat) {
    struct Case {
        const char *what;
        RouterUserFormat format;
        RouterUserValues values;
        std::optional<qint64> marker;
        QString comment;
    } cases[] = {
        {"vuvazuv usage", vuvazuv, values(CardTimeMode::Usage, 3600), 3600, u"40000"_s},
        {"vuvazuv usage without time", vuvazuv, values(CardTimeMode::Usage, std::nullopt), 99, u"40000"_s},
        {"vuvazuv continuous 30 days", vuvazuv, values(CardTimeMode::Continuous, 2'592'000), 2'592'000, u"43200"_s},
        {"vuvazuv window of a day", vuvazuv, values(CardTimeMode::UsageWindow, 86'400), 86'400, u"1440"_s},
        {"vuvazuv 90 s round up", vuvazuv, values(CardTimeMode::Continuous, 90), 90, u"2"_s},
        {"vuvazuv no duration", vuvazuv, values(CardTimeMode::Continuous, std::nullopt), std::nullopt, u""_s},
        {"vuvazuv zero duration", vuvazuv, values(CardTimeMode::Continuous, 0), 0, u""_s},
        {"default continuous", plain, values(CardTimeMode::Continuous, 3600), 3600,
         u"B20250101-001 MO-000001 ZQV=3600"_s},
        {"default with a messy note", plain, values(CardTimeMode::Continuous, 3600, u"  a   b \t c ZQV=99 "_s), 3600,
         u"B20250101-001 MO-000001 a b c ZQV=3600"_s},
        {"default without marker seconds", plain, values(CardTimeMode::Usage, 3600), std::nullopt,
         u"B20250101-001 MO-000001"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.format.comment(c.values, c.marker), c.comment);
    }
    // Only the vuvazuv format fills the email, with the shared marker address.
    EXPECT_EQ(vuvazuv.email(values(CardTimeMode::Usage, 60)), mikrotik::VuvazuvMarkers::markerEmail);
    EXPECT_EQ(plain.email(values(CardTimeMode::Usage, 60)), u""_s);
}

TEST(RouterUserFormat, PropertiesOfTheTwoFormatsAndOfTemplates) {
    // vuvazuv writes no validity marker and its comment does not carry ownership; the ownership
    // cases below judge its users by email.
    EXPECT_TRUE(vuvazuv.isVuvazuvCompat());
    EXPECT_FALSE(vuvazuv.writesValidityMarker());
    EXPECT_FALSE(vuvazuv.commentHoldsOwnership());
    EXPECT_FALSE(plain.isVuvazuvCompat());
    EXPECT_TRUE(plain.commentHoldsOwnership());
    EXPECT_EQ(router_time_counting::of(), RouterTimeCounting::vuvazuvCounter);

    // A comment template of only blanks falls back to batch and card.
    const RouterUserFormat blank{u"   "_s, QString()};
    EXPECT_EQ(blank.commentTemplateInForce(), u"{batch} {card}"_s);
    EXPECT_EQ(blank.effectiveEmailTemplate(), u""_s);
    // A {minutes} template with a null email template gets card-id-at-defaultEmailDomain for its
    // email, yet is not vuvazuv compatible; neither is it with another domain or a non-address.
    const RouterUserFormat minutesOnly{u"{minutes}"_s, QString()};
    EXPECT_FALSE(minutesOnly.isVuvazuvCompat());
    EXPECT_EQ(minutesOnly.effectiveEmailTemplate(), u"{card}@"_s + RouterUserFormat::defaultEmailDomain);
    EXPECT_EQ(minutesOnly.email(values(CardTimeMode::Usage, 60)), u"MO-000001@"_s + RouterUserFormat::defaultEmailDomain);
    EXPECT_FALSE((RouterUserFormat{u"{minutes}"_s, u"{card}@x.net"_s}.isVuvazuvCompat()));
    EXPECT_FALSE((RouterUserFormat{u"{minutes}"_s, u"not an address"_s}.isVuvazuvCompat()));

    // The note is itself {profile} and comes out as 1h, so text inserted by {note} still gets its
    // placeholders replaced. 5400 s gives 90 minutes, 1.5 hours and 0.0625 days, shown as 0.06.
    RouterUserValues v = values(CardTimeMode::Continuous, 5400, u"{profile}"_s);
    v.price = 2.5;
    const RouterUserFormat all{u"{price} {minutes} {hours} {days} {batch} {card} {note} {profile}"_s, QString()};
    EXPECT_EQ(all.baseComment(v), u"2.5 90 1.5 0.06 B20250101-001 MO-000001 1h 1h"_s);
}

TEST(RouterUserValues, DerivedTexts) {
    struct Case {
        std::optional<qint64> seconds;
        const char *minutes, *hours, *days;
    } cases[] = {
        {5400, "90", "1.5", "0.06"}, {86'400, "1440", "24", "1"}, {61, "2", "0.02", "0"},
        {std::nullopt, "", "", ""},  {0, "", "", ""},              {-5, "", "", ""},
    };
    for (const Case &c : cases) {
        const RouterUserValues v = values(CardTimeMode::Continuous, c.seconds);
        EXPECT_EQ(v.minutesText(), QString::fromLatin1(c.minutes));
        EXPECT_EQ(v.hoursText(), QString::fromLatin1(c.hours));
        EXPECT_EQ(v.daysText(), QString::fromLatin1(c.days));
    }
    RouterUserValues priced = values(CardTimeMode::Usage, 60);
    // Zero and negative prices give an empty text; whole prices have no decimals.
    for (const auto &[price, text] : {std::pair{0.0, ""}, {-3.0, ""}, {1500.0, "1500"}, {12.25, "12.25"}}) {
        priced.price = price;
        EXPECT_EQ(priced.priceText(), QString::fromLatin1(text)) << price;
    }
}

TEST(RouterUserFormat, UptimeLimitsAndCaps) {
    const std::optional<QString> none;
    // vuvazuv writes Continuous seconds in day and hour units (90'000 s is 1d1h), passes an
    // explicit Usage limit through, sets none for UsageWindow, and writes 00:00:00 for missing or
    // zero seconds. The default format sets nothing without seconds but writes 1h for a 3600 s
    // Profile card.
    EXPECT_EQ(vuvazuv.limitUptimeFor(CardTimeMode::Continuous, none, 7200), u"2h"_s);
    EXPECT_EQ(vuvazuv.limitUptimeFor(CardTimeMode::Continuous, none, 90'000), u"1d1h"_s);
    EXPECT_EQ(vuvazuv.limitUptimeFor(CardTimeMode::Usage, u"30d"_s, 7200), u"30d"_s);
    EXPECT_EQ(vuvazuv.limitUptimeFor(CardTimeMode::UsageWindow, none, 7200), none);
    EXPECT_EQ(vuvazuv.limitUptimeFor(CardTimeMode::Continuous, none, std::nullopt), u"00:00:00"_s);
    EXPECT_EQ(vuvazuv.limitUptimeFor(CardTimeMode::Profile, none, 0), u"00:00:00"_s);
    EXPECT_EQ(plain.limitUptimeFor(CardTimeMode::Continuous, none, std::nullopt), none);
    EXPECT_EQ(plain.limitUptimeFor(CardTimeMode::Profile, none, 3600), u"1h"_s);
}

TEST(RouterUserFormat, RecognisesItsOwnUsers) {
    const RouterUserValues card = values(CardTimeMode::Continuous, 3600);
    struct Case {
        const char *what;
        RouterUserFormat format;
        QString comment, email, name;
        bool own;
    } cases[] = {
        {"key with markers", plain, u"B20250101-001 MO-000001 ZQV=3600 ZQE=1700000000"_s, u""_s, u"ab12"_s, true},
        {"key followed by a note", plain, u"B20250101-001 MO-000001 shop"_s, u""_s, u"ab12"_s, true},
        {"longer card id", plain, u"B20250101-001 MO-0000012"_s, u""_s, u"ab12"_s, false},
        {"foreign user", plain, u"someone"_s, u"new@vuvazuv.net"_s, u"ab12"_s, false},
        {"unused vuvazuv card", vuvazuv, u"60"_s, u"NEW@VUVAZUV.NET"_s, u"ab12"_s, true},
        {"stamp of this user", vuvazuv, u"55"_s, u"jan-5-2025----10-20-30---AB12---60@vuvazuv.net"_s, u"ab12"_s, true},
        {"stamp of another user", vuvazuv, u"55"_s, u"jan-5-2025----10-20-30---AB12---60@vuvazuv.net"_s, u"ab13"_s,
         false},
        {"stamp without user part", vuvazuv, u"55"_s, u"jan-5-2025----10-20-30---@vuvazuv.net"_s, u"ab13"_s, true},
        {"plain address", vuvazuv, u"60"_s, u"someone@example.com"_s, u"ab12"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.format.isOwn(c.comment, c.email, c.name, card), c.own);
    }
}

TEST(RouterUserFormat, ValidatesTheUnusedCardAddress) {
    // 109 letters plus the 12-character domain make 121, one past the 120 limit the message names.
    const QString tooLong = QString(109, u'a') + u"@vuvazuv.net"_s;
    ASSERT_EQ(tooLong.size(), 121);
    EXPECT_EQ(validateVirginEmail(u""_s), std::nullopt);
    EXPECT_EQ(validateVirginEmail(mikrotik::VuvazuvMarkers::markerEmail), std::nullopt);
    EXPECT_EQ(validateVirginEmail(tooLong), u"بريد طويل جداً (120 خانة كحد أقصى)"_s);
    // Blanks, quotes, $, ; and ? all bring the same invalid-address message.
    for (const QString &bad : {u"a b@x.net"_s, u"a\"@x.net"_s, u"a$@x.net"_s, u"a;b@x.net"_s, u"a?@x.net"_s}) {
        EXPECT_EQ(validateVirginEmail(bad), u"بريد غير صالح (بلا مسافات ولا علامات اقتباس)"_s) << bad.toStdString();
    }
    // No @, a dotless domain or a non-Latin local part gets a message that mentions the marker
    // address.
    for (const QString &bad : {u"new"_s, u"new@localhost"_s, u"نت@x.net"_s}) {
        const auto message = validateVirginEmail(bad);
        ASSERT_TRUE(message) << bad.toStdString();
        EXPECT_TRUE(message->contains(mikrotik::VuvazuvMarkers::markerEmail));
    }
}

TEST(RouterUserValues, DurationOfStoredBatches) {
    auto batch = [](CardTimeMode mode, std::optional<qint64> validity, std::optional<QString> uptime) {
        cards::CardBatch b;
        b.id = u"B20250101-001"_s;
        b.timeMode = mode;
        b.validitySeconds = validity;
        b.limitUptime = std::move(uptime);
        b.unitPrice = 5;
        b.note = u"n"_s;
        return b;
    };
    // Usage prefers the parsed limitUptime (2h is 7200) over validity. Continuous uses validity,
    // and parses the trimmed uptime (1d is 86'400) only when validity is missing; zero validity
    // with junk uptime gives none.
    EXPECT_EQ(RouterUserValues::durationOf(batch(CardTimeMode::Usage, 60, u"2h"_s)), 7200);
    EXPECT_EQ(RouterUserValues::durationOf(batch(CardTimeMode::Usage, 60, std::nullopt)), 60);
    EXPECT_EQ(RouterUserValues::durationOf(batch(CardTimeMode::Continuous, 3600, u"2h"_s)), 3600);
    EXPECT_EQ(RouterUserValues::durationOf(batch(CardTimeMode::Continuous, std::nullopt, u" 1d "_s)), 86'400);
    EXPECT_EQ(RouterUserValues::durationOf(batch(CardTimeMode::UsageWindow, 0, u"junk"_s)), std::nullopt);
    // ofBatch takes the id, unit price, note and mode from the batch, card and profile from its
    // arguments, and seconds from durationOf.
    const RouterUserValues v = RouterUserValues::ofBatch(batch(CardTimeMode::Continuous, 3600, std::nullopt),
                                                         u"MO-000009"_s, u"2h"_s);
    EXPECT_EQ(v, (RouterUserValues{u"B20250101-001"_s, u"MO-000009"_s, 5, u"n"_s, u"2h"_s, 3600,
                                   CardTimeMode::Continuous}));
}
