/*
 * Exercises PageLayoutSpec: its JSON round trip, the clamping and defaulting applied when it is
 * read, grid changes through withGrid, page counting, and the derived page size, margin and footer
 * reserve. JSON goes through JsonValue::parse into PageLayoutSpec::fromJson by way of the read
 * helper. Each result is compared with a spec built directly or with the default-constructed one.
 */
#include "engines/layout/json_read.h"
#include "engines/layout/page_layout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using tavix::layout::JsonValue;
using tavix::layout::kPointsPerMm;
using tavix::layout::PageLayoutSpec;
using tavix::layout::PageOrientation;
using tavix::layout::PaperSize;

namespace {

// Parse and type failures are not caught here; they reach the test, which
// FailsOnValuesOfTheWrongType relies on.
PageLayoutSpec read(const char *json) { return PageLayoutSpec::fromJson(JsonValue::parse(QByteArray(json))); }

TEST(PageLayoutSpec, WritesItsKeysInTheirFixedOrder) {
    // The comparison is byte for byte, so the key order and number formatting such as 2.0 and 10.0
    // are part of the contract.
    EXPECT_EQ(PageLayoutSpec().toJson().toJson(),
              QByteArray(R"({"paper":"a4","orientation":"portrait","columns":6,"rows":17,"margin":14.17,)"
                         R"("gap":2.83,"safe":2.0,"cropMarks":false,"pageNumbers":true,"footer":10.0})"));
    // The positional order is paper, orientation, columns, rows, margin, gap, safe, crop marks,
    // page numbers and footer, the same order as the JSON keys. Every value differs from the
    // default so that a dropped field would show.
    const PageLayoutSpec changed{PaperSize::legal, PageOrientation::landscape, 3, 4, 1.5, 0.0, 0.25,
                                 true, false, 12.0};
    EXPECT_EQ(PageLayoutSpec::fromJson(JsonValue::parse(changed.toJson().toJson())), changed);
}

TEST(PageLayoutSpec, ReadsMissingValuesAsDefaultsAndLimitsNumbers) {
    // Numbers are truncated toward zero and clamped: columns to 1..12, rows to at most 30, margin
    // to 0..50 mm (141.73 pt), gap to 20 mm, safe area to 10 mm and footer to 30 mm. 1e400 parses
    // as infinity and falls back to the default, while a finite -1e300 only clamps to the minimum.
    const struct {
        const char *json;
        std::function<bool(const PageLayoutSpec &)> check;
    } cases[] = {
        {"{}", [](const PageLayoutSpec &l) { return l == PageLayoutSpec(); }},
        {R"({"columns":0})", [](const PageLayoutSpec &l) { return l.columns == 1; }},
        {R"({"columns":13.7})", [](const PageLayoutSpec &l) { return l.columns == 12; }},
        {R"({"columns":1e400})", [](const PageLayoutSpec &l) { return l.columns == 6; }},
        {R"({"columns":-1e300})", [](const PageLayoutSpec &l) { return l.columns == 1; }},
        {R"({"columns":5.9})", [](const PageLayoutSpec &l) { return l.columns == 5; }},
        {R"({"rows":31})", [](const PageLayoutSpec &l) { return l.rows == 30; }},
        {R"({"rows":-1e400})", [](const PageLayoutSpec &l) { return l.rows == 17; }},
        {R"({"margin":-5})", [](const PageLayoutSpec &l) { return l.marginPt == 0; }},
        {R"({"margin":1000})", [](const PageLayoutSpec &l) { return l.marginPt == 141.73228346456693; }},
        {R"({"margin":1e400})", [](const PageLayoutSpec &l) { return l.marginPt == 14.17; }},
        {R"({"gap":99})", [](const PageLayoutSpec &l) { return l.gapPt == 56.69291338582678; }},
        {R"({"safe":30})", [](const PageLayoutSpec &l) { return l.safeAreaPt == 28.34645669291339; }},
        {R"({"footer":86})", [](const PageLayoutSpec &l) { return l.footerPt == 85.03937007874016; }},
        {R"({"footer":null})", [](const PageLayoutSpec &l) { return l.footerPt == 10.0; }},
        {R"({"orientation":"LANDSCAPE"})",
         [](const PageLayoutSpec &l) { return l.orientation == PageOrientation::portrait; }},
        {R"({"orientation":"landscape"})",
         [](const PageLayoutSpec &l) { return l.orientation == PageOrientation::landscape; }},
        {R"({"paper":"b5"})", [](const PageLayoutSpec &l) { return l.paper == PaperSize::a4; }},
        {R"({"paper":"letter"})", [](const PageLayoutSpec &l) { return l.paper == PaperSize::letter; }},
        {R"({"cropMarks":true,"pageNumbers":false})",
         [](const PageLayoutSpec &l) { return l.cropMarks && !l.showPageNumbers; }},
    };
    // Strings must match exactly: "LANDSCAPE" and an unknown paper such as "b5" read as the
    // defaults, and null counts as a missing key.
    for (const auto &c : cases) {
        EXPECT_TRUE(c.check(read(c.json))) << c.json;
    }
}

// Out-of-range numbers are clamped, but a value of the wrong JSON type, or a top-level array
// instead of an object, throws.
TEST(PageLayoutSpec, FailsOnValuesOfTheWrongType) {
    const char *cases[] = {R"({"columns":"6"})", R"({"cropMarks":1})", R"({"paper":4})",
                           R"({"orientation":true})", R"({"margin":"5"})", "[]"};
    for (const char *json : cases) {
        EXPECT_THROW(read(json), tavix::layout::JsonTypeException) << json;
    }
}

TEST(PageLayoutSpec, GridChangesTakeTheAutomaticSpacingForTheirCardCount) {
    // The spacing depends on the card count: 80 cards give a 1 mm gap, a 5 mm margin and 2.0 safe
    // area; 40 give 2, 7 and 2.5; 39 give 3, 10 and 3.0; 360 fall back to 1, 5 and 2.0. The safe
    // value is compared in points as it stands.
    const struct {
        int columns, rows;
        double gapMm, marginMm, safe;
    } cases[] = {{8, 10, 1, 5, 2.0}, {5, 8, 2, 7, 2.5}, {3, 13, 3, 10, 3.0}, {12, 30, 1, 5, 2.0}};
    // Crop marks and page numbers start non-default so that the test proves withGrid carries them
    // over unchanged.
    const PageLayoutSpec start = PageLayoutSpec().copyWith({.cropMarks = true, .showPageNumbers = false});
    for (const auto &c : cases) {
        const PageLayoutSpec l = start.withGrid(c.columns, c.rows);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_DOUBLE_EQ(l.gapPt, c.gapMm * kPointsPerMm);
        EXPECT_DOUBLE_EQ(l.marginPt, c.marginMm * kPointsPerMm);
        EXPECT_EQ(l.safeAreaPt, c.safe);
        EXPECT_TRUE(l.cropMarks);
        EXPECT_FALSE(l.showPageNumbers);
        EXPECT_EQ(l.footerPt, 10.0);
    }
}

// With the default 102 cells per page the count is the rounded-up quotient: 102 cards fill one
// page, 103 need two, and zero or negative counts give no pages.
TEST(PageLayoutSpec, CountsThePagesACardCountFills) {
    const struct {
        qint64 cards;
        int pages;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {100, 1}, {102, 1}, {103, 2}, {204, 2}, {205, 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(PageLayoutSpec().pagesFor(c.cards), c.pages) << c.cards;
    }
}

TEST(PageLayoutSpec, DerivesPageSizeMarginAndFooterReserve) {
    PageLayoutSpec l;
    EXPECT_EQ(l.pageWidth(), 595.28);
    EXPECT_EQ(l.pageHeight(), 841.89);
    l.orientation = PageOrientation::landscape;
    EXPECT_EQ(l.pageWidth(), 841.89);
    EXPECT_EQ(l.pageHeight(), 595.28);
    l.cropMarks = true;
    // Crop marks add 3 mm, that is 8.5039 pt, to the margin.
    EXPECT_DOUBLE_EQ(l.effectiveMargin(), 14.17 + 8.503937007874017);
    l.showPageNumbers = false;
    EXPECT_EQ(l.footerReserve(), 0.0);
}

} // namespace
