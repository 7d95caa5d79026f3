/*
 * Tests CardRenderContext, which turns one card's values and the sheet settings into what a design
 * draws. That covers the labels, the time with its mode note, the price and date, the count of
 * text lines and the base font that count gives, and the ordered rows. The Card helper holds
 * sample values and settings that each case edits before context() builds a fresh context, so
 * edits must come before that call. estimatedCardLines counts lines from the settings alone.
 */
#include "card_sheet_fixture.h"
#include "engines/template/card_render_context.h"
#include "engines/template/card_rows.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tavix::templates;

namespace {

// Each case starts from card 7 and the sample design; width and pdf context are fixed, and only
// the base-font checks change the height.
struct Card {
    CardValues values = tavix::test::sampleCard(7);
    CardSheetSettings settings = tavix::test::sampleSettings();
    tavix::pdf::PdfBuildContext pdf;
    double height = 44.5747;

    CardRenderContext context() const {
        return CardRenderContext(values, settings, settings.style, 92.0483, height, pdf, 2.0);
    }
};

// Only the exact string "en" switches the user and serial labels to English; "EN" and any other
// code keep the Arabic labels, and the network label is Arabic in every case.
TEST(CardRenderContext, LabelsAreEnglishOnlyForExactlyEn) {
    const struct {
        QString language;
        QString user, serial, network;
    } cases[] = {{u"ar"_s, u"المستخدم"_s, u"رقم"_s, u"اسم الشبكة"_s},
                 {u"en"_s, u"User"_s, u"No."_s, u"اسم الشبكة"_s},
                 {u"EN"_s, u"المستخدم"_s, u"رقم"_s, u"اسم الشبكة"_s},
                 {u"fr"_s, u"المستخدم"_s, u"رقم"_s, u"اسم الشبكة"_s}};
    for (const auto &c : cases) {
        EXPECT_EQ(cardLabel(CardField::username, c.language), c.user);
        EXPECT_EQ(cardLabel(CardField::serial, c.language), c.serial);
        EXPECT_EQ(cardLabel(CardField::networkName, c.language), c.network);
    }
}

// The sample's usage mode puts its Arabic note in parentheses after the time. A usage window with
// a time_window and English labels reads "usage within 7d"; with neither, it falls back to the
// plain usage note. Unknown modes such as weekly, showTimeMode off or an empty time give no note.
// The currency follows the price only when there is a price. The date drops the time of day from
// 2025-03-01T10:20:30.000, while a bare 2025-03 is kept as it is.
TEST(CardRenderContext, ResolvesTimeModeNotePriceAndDate) {
    const struct {
        CardValues changes;
        CardSheetSettings::Changes settings;
        QString suffix, time, price, date;
    } cases[] = {
        {{}, {}, u"استخدام"_s, u"1h (استخدام)"_s, u"5"_s, u"2025-03-01"_s},
        {{{u"time_mode"_s, u"usageWindow"_s}, {u"time_window"_s, u"7d"_s}}, {.labelsLanguage = u"en"_s},
         u"usage within 7d"_s, u"1h (usage within 7d)"_s, u"5"_s, u"2025-03-01"_s},
        {{{u"time_mode"_s, u"usageWindow"_s}}, {}, u"استخدام"_s, u"1h (استخدام)"_s, u"5"_s, u"2025-03-01"_s},
        {{{u"time_mode"_s, u"continuous"_s}, {u"created_at"_s, u"2025-03"_s}}, {.currency = u"SDG"_s},
         u"من أول دخول"_s, u"1h (من أول دخول)"_s, u"5 SDG"_s, u"2025-03"_s},
        {{{u"time_mode"_s, u"profile"_s}, {u"price"_s, QString()}}, {.currency = u"SDG"_s}, u"حسب الباقة"_s,
         u"1h (حسب الباقة)"_s, QString(), u"2025-03-01"_s},
        {{{u"time_mode"_s, u"weekly"_s}}, {}, QString(), u"1h"_s, u"5"_s, u"2025-03-01"_s},
        {{}, {.showTimeMode = false}, QString(), u"1h"_s, u"5"_s, u"2025-03-01"_s},
        {{{u"time"_s, QString()}}, {}, QString(), QString(), u"5"_s, u"2025-03-01"_s},
    };
    for (const auto &c : cases) {
        Card card;
        card.values.insert(c.changes);
        card.settings = card.settings.copyWith(c.settings);
        const CardRenderContext ctx = card.context();
        EXPECT_EQ(ctx.timeModeSuffix(), c.suffix) << c.time.toStdString();
        EXPECT_EQ(ctx.rowValues().time, c.time);
        EXPECT_EQ(ctx.priceText(), c.price);
        EXPECT_EQ(ctx.createdAtText(), c.date);
    }
}

// The sample design gives 5 lines. A password equal to the user name is not printed, so it saves a
// line. A visible profile field counts even with no value, and custom fields count only when
// visible and non-empty. However many there are, the total stops at 12.
TEST(CardRenderContext, CountsTextLinesAndSizesTheBaseFont) {
    const struct {
        const char *what;
        std::function<void(Card &)> change;
        int lines;
    } cases[] = {
        {"sample: network, password, time/data, serial", [](Card &) {}, 5},
        {"user name only",
         [](Card &c) { c.settings = c.settings.copyWith({.visibleFields = CardFieldSet{}}); }, 2},
        {"password equal to the user name", [](Card &c) { c.values[u"password"_s] = c.values[u"username"_s]; }, 4},
        {"profile field without a value counts",
         [](Card &c) {
             c.settings = c.settings.toggleField(CardField::profile, true);
             c.values.remove(u"profile"_s);
         },
         6},
        {"twenty custom fields still give twelve",
         [](Card &c) {
             std::vector<CustomField> many(20, CustomField{u"k"_s, u"l"_s, u"v"_s, true});
             c.settings = c.settings.copyWith({.customFields = many});
         },
         12},
        {"hidden or empty custom fields do not count",
         [](Card &c) {
             c.settings = c.settings.copyWith({.customFields = std::vector<CustomField>{
                                                   {u"a"_s, u"l"_s, u"v"_s, false}, {u"b"_s, u"l"_s, QString(), true}}});
         },
         5},
    };
    for (const auto &c : cases) {
        Card card;
        c.change(card);
        EXPECT_EQ(card.context().textLines(), c.lines) << c.what;
    }

    Card card;
    card.height = 40;
    card.settings = card.settings.copyWith({.visibleFields = CardFieldSet{CardField::password, CardField::serial},
                                            .networkName = QString()});
    // user, password, serial footer and none else: (40 - 8) / (3 * 1.42)
    EXPECT_NEAR(card.context().baseFont(), 32 / (3 * 1.42), 1e-9);
    // Adding the time line makes four lines: 32 / (4 × 1.42) ≈ 5.63, against ≈ 7.51 for three.
    card.settings = card.settings.toggleField(CardField::timeLimit, true);
    EXPECT_NEAR(card.context().baseFont(), 32 / (4 * 1.42), 1e-9);
    // Half of 5.63 would be about 2.82, but the base font is held at 3.5. A 400 pt card at scale 2
    // is held at 24 the same way.
    card.settings.style.fontScale = 0.5;
    EXPECT_EQ(card.context().baseFont(), 3.5);
    card.height = 400;
    card.settings.style.fontScale = 2;
    EXPECT_EQ(card.context().baseFont(), 24);
}

// Rows come as user, password, time, data, price, visible custom fields and support, and only the
// user row has its flag set. The hidden custom field gives no row, and neither does expiry, which
// is turned on but has no value on the sample card.
TEST(CardRows, ListThePrintableLinesInTheirFixedOrder) {
    Card card;
    card.settings = card.settings
                        .copyWith({.customFields = std::vector<CustomField>{{u"cf_1"_s, u"الموقع"_s, u"الحي"_s, true},
                                                                            {u"cf_2"_s, u"مخفي"_s, u"x"_s, false}},
                                   .supportPhone = u"0912345678"_s,
                                   .currency = u"SDG"_s})
                        .toggleField(CardField::price, true)
                        .toggleField(CardField::supportPhone, true)
                        .toggleField(CardField::expiry, true);
    const std::vector<CardRow> expected{
        {u"المستخدم"_s, card.values[u"username"_s], true},
        {u"الرمز"_s, card.values[u"password"_s], false},
        {u"الزمن"_s, u"1h (استخدام)"_s, false},
        {u"السعة"_s, u"1 GB"_s, false},
        {u"السعر"_s, u"5 SDG"_s, false},
        {u"الموقع"_s, u"الحي"_s, false},
        {u"الدعم"_s, u"0912345678"_s, false},
    };
    EXPECT_EQ(card.context().rows(), expected);
    // rows(false) leaves out the user row and nothing else.
    const std::vector<CardRow> withoutUser(expected.begin() + 1, expected.end());
    EXPECT_EQ(card.context().rows(false), withoutUser);

    // A password equal to the user name and an empty price each remove their row, and showPassword
    // reports the first.
    card.values[u"password"_s] = card.values[u"username"_s];
    card.values[u"price"_s] = QString();
    const std::vector<CardRow> rows = card.context().rows();
    EXPECT_EQ(rows.size(), expected.size() - 2);
    EXPECT_FALSE(card.context().showPassword());
}

// Without card values the count depends on whether a time or data value exists and whether the
// password prints apart. The sample design gives 5 with both and 3 with neither, an empty field
// list gives 1, and expiry with price gives 2.
TEST(CardRows, EstimatesLinesFromTheDesignAlone) {
    const CardSheetSettings s = tavix::test::sampleSettings();
    const struct {
        CardSheetSettings settings;
        bool timeOrData, separatePassword;
        int lines;
    } cases[] = {
        {s, true, true, 5},
        {s, false, false, 3},
        {s.copyWith({.visibleFields = CardFieldSet{}}), true, true, 1},
        {s.copyWith({.visibleFields = CardFieldSet{CardField::expiry, CardField::price}}), true, true, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(estimatedCardLines(c.settings, c.timeOrData, c.separatePassword), c.lines);
    }
}

} // namespace
