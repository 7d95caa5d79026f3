/*
 * Table-driven checks for the comment marker parsers. ValidityMarkers reads, strips and rewrites
 * KEY=number tokens inside a user comment. VuvazuvMarkers reads a minute count from a leading
 * all-digit comment token, or else from a first-login stamp held in the email field; it also gets
 * the stamp's local time and an address's domain. Each case table runs in a loop under
 * SCOPED_TRACE, so a failure names the input that caused it.
 */
#include "infrastructure/mikrotik/comment_markers.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

// A marker counts only as a whole whitespace-separated token with a positive value that fits in
// qint64. Glued prefixes or suffixes, an empty value, zero, a 23-digit overflow, or a different
// key all give nullopt.
TEST(ValidityMarkers, ParsesOnlyWholeMarkerTokens) {
    struct Case {
        QString comment;
        QString key;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {u"5 GB ZQV=600"_s, u"ZQV"_s, 600},
        {u"ZQV=600 ZQE=1700000000"_s, u"ZQE"_s, 1700000000},
        {u"note ZQV=600 more"_s, u"ZQV"_s, 600},
        {u"كرت ZQV=60"_s, u"ZQV"_s, 60},
        {u"ZQV=0"_s, u"ZQV"_s, std::nullopt},
        {u"xZQV=600"_s, u"ZQV"_s, std::nullopt},
        {u"ZQV=600x"_s, u"ZQV"_s, std::nullopt},
        {u"ZQV="_s, u"ZQV"_s, std::nullopt},
        {u"ZQV=99999999999999999999999"_s, u"ZQV"_s, std::nullopt},
        {u"ZQE=5"_s, u"ZQV"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        EXPECT_EQ(ValidityMarkers::parse(c.comment, c.key), c.expected);
    }
}

TEST(ValidityMarkers, StripsAndWritesMarkers) {
    // strip removes every marker token, valid or not ("ZQE=bad" goes too), trims the ends and
    // collapses inner whitespace to single spaces.
    EXPECT_EQ(ValidityMarkers::strip(u"5 GB ZQV=3600 ZQE=1700000000"_s), u"5 GB"_s);
    EXPECT_EQ(ValidityMarkers::strip(u"ZQV="_s), u""_s);
    EXPECT_EQ(ValidityMarkers::strip(u"  a ZQE=bad b  "_s), u"a b"_s);

    // withMarkers replaces any existing markers with space-led tokens for each positive value. An
    // empty comment still gets the leading space. A zero or missing value writes no token, so
    // "note" with nullopt and 0 stays "note".
    EXPECT_EQ(ValidityMarkers::withMarkers(u""_s, 3600), u" ZQV=3600"_s);
    EXPECT_EQ(ValidityMarkers::withMarkers(u""_s, 0, 99), u" ZQE=99"_s);
    EXPECT_EQ(ValidityMarkers::withMarkers(u"5 GB ZQV=10 ZQE=20"_s, 3600, 1700000000),
              u"5 GB ZQV=3600 ZQE=1700000000"_s);
    EXPECT_EQ(ValidityMarkers::withMarkers(u"note"_s, std::nullopt, 0), u"note"_s);
    // A negative validity produces no token at all.
    EXPECT_EQ(ValidityMarkers::validityToken(-5), u""_s);
}

// An all-digit first comment token decides on its own. 1440 and the seven-digit 9999999 are read.
// "01440", "0" and the eight-digit 12345678 give nothing and also hide the stamp. Only a non-digit
// first token, as in "note 30", lets the stamp's 90 apply.
TEST(VuvazuvMarkers, ReadsMinutesFromCommentAndStamp) {
    const QString stamp = u"jan-05-2025----10-20-30---user1---90@vuvazuv.net"_s;
    struct Case {
        QString comment;
        QString email;
        std::optional<int> commentMinutes;
        std::optional<int> minutes;
    };
    const Case cases[] = {
        {u"1440 note"_s, u""_s, 1440, 1440},
        {u"01440"_s, stamp, std::nullopt, std::nullopt},
        {u"0"_s, stamp, std::nullopt, std::nullopt}, // an all-digit comment decides
        {u"12345678"_s, stamp, std::nullopt, std::nullopt},
        {u"9999999"_s, u""_s, 9999999, 9999999},
        {u""_s, stamp, std::nullopt, 90},
        {u"note 30"_s, stamp, std::nullopt, 90},
        {u"note"_s, u"x@y"_s, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        EXPECT_EQ(VuvazuvMarkers::commentMinutes(c.comment), c.commentMinutes);
        EXPECT_EQ(VuvazuvMarkers::minutes(c.comment, c.email), c.minutes);
    }
}

// In a stamp, the user is everything between the time and the last "---" group, so "a---b"
// survives whole. With a single group there is no user. Zero minutes give no minutes. A missing
// "@" gives neither user nor minutes, though isStamp still holds.
TEST(VuvazuvMarkers, ReadsFirstLoginStamps) {
    struct Case {
        QString email;
        bool isStamp;
        std::optional<QString> user;
        std::optional<int> minutes;
    };
    const Case cases[] = {
        {u"jan-05-2025----10-20-30---User1---90@vuvazuv.net"_s, true, u"User1"_s, 90},
        {u"  JAN-5-2025----10-20-30---a---b---120@x.org "_s, true, u"a---b"_s, 120},
        // no user part: one "---" group after the time
        {u"feb-1-2025----01-02-03---60@vuvazuv.net"_s, true, std::nullopt, 60},
        {u"feb-1-2025----01-02-03---u---0@vuvazuv.net"_s, true, u"u"_s, std::nullopt},
        {u"feb-1-2025----01-02-03---u---60"_s, true, std::nullopt, std::nullopt}, // no "@"
        {u"new@vuvazuv.net"_s, false, std::nullopt, std::nullopt},
        {u""_s, false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        EXPECT_EQ(VuvazuvMarkers::isStamp(c.email), c.isStamp);
        EXPECT_EQ(VuvazuvMarkers::stampUser(c.email), c.user);
        EXPECT_EQ(VuvazuvMarkers::stampMinutes(c.email), c.minutes);
    }
    // isVuvazuvEmail matches the fixed domain after trimming and ignoring case, and it also
    // accepts any stamp whatever its domain.
    EXPECT_TRUE(VuvazuvMarkers::isVuvazuvEmail(u" NEW@VUVAZUV.NET "_s));
    EXPECT_TRUE(VuvazuvMarkers::isVuvazuvEmail(u"mar-1-2025----00-00-00---u---5@other.org"_s));
    EXPECT_FALSE(VuvazuvMarkers::isVuvazuvEmail(u"someone@example.com"_s));
}

// stampTime builds a local time and lets out-of-range fields roll forward. April 31 becomes May 1,
// and 23:59:60 on December 31 becomes midnight of the next year.
TEST(VuvazuvMarkers, StampTimeIsLocalAndCarriesOver) {
    EXPECT_EQ(VuvazuvMarkers::stampTime(u"jan-05-2025----10-20-30---u---90@vuvazuv.net"_s),
              QDateTime(QDate(2025, 1, 5), QTime(10, 20, 30), Qt::LocalTime));
    // April has 30 days: the 31st is the first of May.
    EXPECT_EQ(VuvazuvMarkers::stampTime(u"apr-31-2025----00-00-00---u---90@x"_s),
              QDateTime(QDate(2025, 5, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(VuvazuvMarkers::stampTime(u"dec-31-2024----23-59-60---u---1@x"_s),
              QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime));
    // An unknown month name, a two-digit year, or a one-digit hour is refused with nullopt.
    for (const auto &bad : {u"abc-05-2025----10-20-30---u---90@x"_s, u"anf-05-2025----10-20-30---u---90@x"_s,
                            u"jan-05-25----10-20-30---u---90@x"_s, u"jan-05-2025----1-20-30---u---90@x"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(VuvazuvMarkers::stampTime(bad), std::nullopt);
    }
}

TEST(VuvazuvMarkers, DomainOfAnAddress) {
    // domainOf returns the trimmed part from "@" onward, keeping its case. It gives an empty
    // string when there is no "@", nothing after it, or a space inside it.
    EXPECT_EQ(VuvazuvMarkers::domainOf(u" card@Example.org "_s), u"@Example.org"_s);
    EXPECT_EQ(VuvazuvMarkers::domainOf(u"card@"_s), u""_s);
    EXPECT_EQ(VuvazuvMarkers::domainOf(u"card@exa mple.org"_s), u""_s);
    EXPECT_EQ(VuvazuvMarkers::domainOf(u"no-at"_s), u""_s);
    EXPECT_EQ(VuvazuvMarkers::markerDomain(u"virgin@my.net"_s), u"@my.net"_s);
    // An empty address falls back to fixedMarkerDomain; firstToken trims and stops at any
    // whitespace, tabs included.
    EXPECT_EQ(VuvazuvMarkers::markerDomain(u""_s), VuvazuvMarkers::fixedMarkerDomain);
    EXPECT_TRUE(VuvazuvMarkers::markerEmail.endsWith(VuvazuvMarkers::fixedMarkerDomain));
    EXPECT_EQ(VuvazuvMarkers::firstToken(u"  1440\tnote  "_s), u"1440"_s);
}
