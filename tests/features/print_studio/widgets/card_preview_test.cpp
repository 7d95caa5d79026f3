// The live card preview's model without a window: what a card shows, its line count and base
// size, the element tweaks, labels, suffixes and the fallbacks.

#include "engines/layout/page_layout.h"
#include "features/print_studio/widgets/card_live_preview.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix;
using print_studio::CardPreview;
using print_studio::CardPreviewInput;
using templates::CardElement;
using templates::CardField;
using templates::CardSheetSettings;

namespace {

cards::HotspotCard sampleCard() {
    cards::HotspotCard card;
    card.id = u"MO-000017"_s;
    card.serial = 17;
    card.batchId = u"B-20261215-0001"_s;
    card.username = u"48213907"_s;
    card.password = u"5521"_s;
    card.profile = u"يوم"_s;
    card.dataQuota = u"2 GB"_s;
    card.timeLimit = u"3 ساعة"_s;
    card.price = 5;
    card.createdAt = QDateTime(QDate(2026, 12, 15), QTime(10, 30));
    return card;
}

CardPreview preview(const CardSheetSettings &settings, cards::HotspotCard card = sampleCard(),
                    double width = 200, double height = 40, CardTimeMode mode = CardTimeMode::Usage,
                    const QString &window = {}) {
    CardPreviewInput input;
    input.settings = settings;
    input.card = std::move(card);
    input.width = width;
    input.height = height;
    input.timeMode = mode;
    input.windowLabel = window;
    return CardPreview(std::move(input));
}

// Every text a piece shows, its runs' texts joined in order.
QString textOf(const QVariant &value) {
    if (value.typeId() == QMetaType::QVariantList) {
        QString text;
        for (const QVariant &item : value.toList()) {
            text += textOf(item);
        }
        return text;
    }
    if (value.typeId() != QMetaType::QVariantMap) {
        return QString();
    }
    const QVariantMap map = value.toMap();
    if (map.contains(u"t"_s)) {
        return map.value(u"t"_s).toString();
    }
    QString text;
    for (const QString &key :
         {u"name"_s, u"line"_s, u"items"_s, u"rows"_s, u"label"_s, u"value"_s, u"runs"_s, u"boxes"_s}) {
        text += textOf(map.value(key));
    }
    return text;
}

CardSheetSettings withFields(templates::CardFieldSet fields) {
    CardSheetSettings s;
    s.visibleFields = std::move(fields);
    return s;
}

TEST(CardPreview, LinesAndBaseSize) {
    templates::CustomField emptyCustom{u"k"_s, u"الفرع"_s, QString(), true};
    templates::CustomField hiddenCustom{u"h"_s, u"مخفي"_s, u"x"_s, false};
    CardSheetSettings custom = withFields({});
    custom.customFields = {emptyCustom, hiddenCustom};
    cards::HotspotCard bare = sampleCard();
    bare.profile.clear();
    bare.price = 0;
    CardSheetSettings named;
    named.networkName = u"نت الحي"_s;
    struct Case {
        const char *name;
        CardSheetSettings settings;
        cards::HotspotCard card;
        int lines;
    } cases[] = {
        // The user name alone counts as two lines.
        {"name only", withFields({}), sampleCard(), 2},
        // Profile and price count by their switches, whatever the values.
        {"profile and price switches", withFields({CardField::profile, CardField::price}), bare, 2},
        {"profile switch with values",
         withFields({CardField::profile, CardField::price, CardField::password}), sampleCard(), 3},
        // A visible custom field counts even with an empty value; a hidden one does not.
        {"custom fields", custom, sampleCard(), 2},
        // Name, password, time or data, meta; the network name only once it has a text.
        {"defaults", CardSheetSettings(), sampleCard(), 4},
        {"defaults with network", named, sampleCard(), 5},
    };
    for (const Case &c : cases) {
        const CardPreview p = preview(c.settings, c.card);
        EXPECT_EQ(p.lineCount(), c.lines) << c.name;
        // Padding 2 and safe area 2 on both sides of a 40-high box.
        EXPECT_NEAR(p.baseSize(), std::clamp((40 - 8) / (c.lines * 1.42), 5.0, 22.0), 1e-9) << c.name;
    }
    // One custom field more, with an empty value: three lines.
    CardSheetSettings profileOnly = withFields({CardField::profile});
    profileOnly.customFields = {emptyCustom};
    EXPECT_EQ(preview(profileOnly, bare).lineCount(), 3);
    // The size stays within 5..22 and follows the style's font scale.
    EXPECT_EQ(preview(withFields({}), sampleCard(), 200, 400).baseSize(), 22);
    EXPECT_EQ(preview(withFields({}), sampleCard(), 200, 10).baseSize(), 5);
    CardSheetSettings scaled = withFields({});
    scaled.style.fontScale = 0.5;
    EXPECT_NEAR(preview(scaled).baseSize(), (40 - 8) / 2.84 * 0.5, 1e-9);
}

TEST(CardPreview, TweaksMoveAndResizeWithinTheirLimits) {
    CardSheetSettings s;
    // One column whose card is exactly 50 mm wide.
    s.layout.columns = 1;
    s.layout.rows = 4;
    s.layout.marginPt = (s.layout.pageWidth() - 0.5 - 50 * layout::kPointsPerMm) / 2;
    s.elements = {{CardElement::username, {.dxMm = 40, .dyMm = 0, .fontScale = 4}},
                  {CardElement::password, {.dxMm = 0, .dyMm = -3, .fontScale = 0.1}}};
    const CardPreview p = preview(s, sampleCard(), 300, 100);
    ASSERT_NEAR(p.sizePt().width(), 50 * layout::kPointsPerMm, 1e-6);
    const double pixelsPerPoint = 300 / p.sizePt().width();
    // 40 mm on a 50 mm card is drawn at 45 %: 22.5 mm.
    EXPECT_NEAR(p.off(CardElement::username).x(), 22.5 * layout::kPointsPerMm * pixelsPerPoint, 1e-6);
    EXPECT_NEAR(p.off(CardElement::password).y(), -3 * layout::kPointsPerMm * pixelsPerPoint, 1e-6);
    EXPECT_EQ(p.off(CardElement::price), QPointF(0, 0));
    // A factor of 4 acts as 2.5 and 0.1 as 0.5.
    EXPECT_DOUBLE_EQ(p.fs(CardElement::username, 10), 25);
    EXPECT_DOUBLE_EQ(p.fs(CardElement::password, 10), 5);
    EXPECT_DOUBLE_EQ(p.fs(CardElement::timeData, 10), 10);

    // A grid that does not fit its paper: the box stands in for the card, one pixel per point.
    CardSheetSettings tooBig = s;
    tooBig.layout.columns = 12;
    tooBig.layout.marginPt = 400;
    const CardPreview fallback = preview(tooBig, sampleCard(), 120, 60);
    EXPECT_EQ(fallback.sizePt(), QSizeF(120, 60));
    EXPECT_NEAR(fallback.off(CardElement::username).x(), 0.45 * 120, 1e-9);
    EXPECT_EQ(CardPreview::cardSizePt(tooBig, 0, -3), QSizeF(1, 1));
}

TEST(CardPreview, LanguageOtherThanExactlyEnGivesArabic) {
    for (const QString &language : {u"EN"_s, QString(), u"ar"_s, u"fr"_s}) {
        CardSheetSettings s;
        s.labelsLanguage = language;
        const CardPreview p = preview(s);
        EXPECT_EQ(p.lbl(CardField::username), u"المستخدم"_s) << language.toStdString();
        EXPECT_TRUE(p.qrPayload().startsWith(u"المستخدم: "_s)) << language.toStdString();
    }
    CardSheetSettings english;
    english.labelsLanguage = u"en"_s;
    const CardPreview p = preview(english);
    EXPECT_EQ(p.lbl(CardField::password), u"Pass"_s);
    EXPECT_EQ(p.qrPayload(), u"User: 48213907\nPass: 5521"_s);
    EXPECT_EQ(p.metaText(), u"No. 17"_s);
}

TEST(CardPreview, PasswordEqualToTheUserNameIsShownNowhere) {
    CardSheetSettings s = withFields({CardField::password, CardField::timeLimit});
    cards::HotspotCard same = sampleCard();
    same.password = same.username;
    const CardPreview p = preview(s, same);
    EXPECT_FALSE(p.showsPassword());
    for (const auto &row : p.rows(true)) {
        EXPECT_NE(row.label, u"الرمز"_s);
    }
    EXPECT_FALSE(textOf(print_studio::cardPreviewPieces(p)).contains(u"الرمز"_s));
    EXPECT_FALSE(p.qrPayload().contains(u"كلمة السر"_s));
    EXPECT_EQ(p.lineCount(), 2);
}

TEST(CardPreview, TimeSuffix) {
    struct Case {
        bool shown;
        CardTimeMode mode;
        QString window;
        QString language;
        QString suffix;
    } cases[] = {
        {true, CardTimeMode::Usage, {}, u"ar"_s, u"استخدام"_s},
        {true, CardTimeMode::Continuous, {}, u"ar"_s, u"من أول دخول"_s},
        {true, CardTimeMode::Continuous, {}, u"en"_s, u"from 1st login"_s},
        {true, CardTimeMode::Profile, {}, u"ar"_s, u"حسب الباقة"_s},
        {true, CardTimeMode::UsageWindow, u"24 ساعة"_s, u"ar"_s, u"استخدام خلال 24 ساعة"_s},
        {true, CardTimeMode::UsageWindow, u"1 day"_s, u"en"_s, u"usage within 1 day"_s},
        // A window card without its window label.
        {true, CardTimeMode::UsageWindow, {}, u"ar"_s, u"استخدام"_s},
        {true, CardTimeMode::UsageWindow, {}, u"en"_s, u"usage"_s},
        // The switch off: no suffix at all.
        {false, CardTimeMode::UsageWindow, u"24 ساعة"_s, u"ar"_s, QString()},
    };
    for (const Case &c : cases) {
        CardSheetSettings s;
        s.showTimeMode = c.shown;
        s.labelsLanguage = c.language;
        EXPECT_EQ(preview(s, sampleCard(), 200, 40, c.mode, c.window).timeSuffix(), c.suffix)
            << c.suffix.toStdString();
    }
    // The table row carries the suffix in brackets.
    CardSheetSettings s = withFields({CardField::timeLimit});
    EXPECT_EQ(preview(s).rows(true).at(1).value, u"3 ساعة (استخدام)"_s);
}

TEST(CardPreview, TextsOfPriceMetaAndStub) {
    CardSheetSettings s = withFields(
        {CardField::price, CardField::serial, CardField::cardId, CardField::batchId, CardField::createdAt});
    s.currency = u"ج"_s;
    cards::HotspotCard card = sampleCard();
    EXPECT_EQ(preview(s, card).priceText(), u"5 ج"_s);
    card.price = 2.5;
    EXPECT_EQ(preview(s, card).priceText(), u"2.50 ج"_s);
    EXPECT_EQ(preview(s, card).metaText(), u"رقم 17  •  MO-000017  •  B-20261215-0001  •  2026-12-15"_s);
    // A price of 0 is not drawn although its switch is on and its line is counted.
    card.price = 0;
    EXPECT_FALSE(preview(s, card).showsPrice());

    // The ticket stub: the serial, else the card id, else nothing.
    EXPECT_EQ(preview(s).ticketStubText(), u"17"_s);
    EXPECT_EQ(preview(withFields({CardField::cardId})).ticketStubText(), u"MO-000017"_s);
    EXPECT_EQ(preview(withFields({})).ticketStubText(), QString());
}

TEST(CardPreview, UnknownTemplateDrawsClassic) {
    CardSheetSettings s;
    s.templateId = u"no-such-design"_s;
    s.style.backgroundColor = 0xFF102030;
    const CardPreview p = preview(s);
    EXPECT_EQ(p.design().id(), u"classic"_s);
    // The classic design has no gradient, whatever the background.
    EXPECT_FALSE(p.gradientTo().has_value());
    EXPECT_EQ(p.contentLayout(), print_studio::CardContentLayout::plain);
}

TEST(CardPreview, BandLimitsAndQrBox) {
    // Low boxes: the band's upper limit wins over its lower one.
    EXPECT_DOUBLE_EQ(preview(CardSheetSettings(), sampleCard(), 200, 20).headerBandHeight(), 0.26 * 20);
    EXPECT_DOUBLE_EQ(preview(withFields({}), sampleCard(), 200, 100).headerBandHeight(), 26);
    EXPECT_DOUBLE_EQ(preview(CardSheetSettings(), sampleCard(), 50, 40).ticketStubWidth(), 10);
    EXPECT_DOUBLE_EQ(preview(CardSheetSettings(), sampleCard(), 500, 40).sideBandWidth(), 52);
    EXPECT_DOUBLE_EQ(preview(CardSheetSettings(), sampleCard(), 200, 100).qrSide(), 26);
    EXPECT_DOUBLE_EQ(preview(CardSheetSettings(), sampleCard(), 400, 300).qrSide(), 60);
    EXPECT_DOUBLE_EQ(preview(CardSheetSettings(), sampleCard(), 40, 30).qrSide(), 18);
    // The border width stays within 0.5..4.
    CardSheetSettings thick;
    thick.style.borderWidth = 9;
    EXPECT_DOUBLE_EQ(preview(thick).borderWidth(), 4);
}

TEST(CardPreview, StackedPiecesInOrder) {
    CardSheetSettings s =
        withFields({CardField::networkName, CardField::password, CardField::timeLimit, CardField::dataQuota,
                    CardField::profile, CardField::price, CardField::supportPhone, CardField::serial});
    s.networkName = u"نت الحي"_s;
    s.supportPhone = u"0912"_s;
    s.customFields = {{u"k"_s, u"الفرع"_s, u"الشمال"_s, true}};
    QStringList kinds;
    const QVariantList pieces = print_studio::cardPreviewPieces(preview(s, sampleCard(), 300, 150));
    for (const QVariant &piece : pieces) {
        kinds.append(piece.toMap().value(u"kind"_s).toString());
    }
    // Header, user name, password, time and data, profile and price, custom field, support, meta.
    EXPECT_EQ(kinds, (QStringList{u"header"_s, u"text"_s, u"text"_s, u"wrap"_s, u"wrap"_s, u"text"_s,
                                  u"text"_s, u"text"_s}));
    EXPECT_EQ(pieces.at(3).toMap().value(u"items"_s).toList().size(), 2);
    EXPECT_TRUE(textOf(pieces.at(6)).contains(u"الدعم: 0912"_s));
    // The label, the value keeping its own direction, and the suffix, each a run of its own.
    const QVariantMap time = pieces.at(3).toMap().value(u"items"_s).toList().at(0).toMap();
    EXPECT_TRUE(time.value(u"rtl"_s).toBool());
    EXPECT_EQ(textOf(time.value(u"runs"_s).toList().at(1)), u"3 ساعة"_s);
}

// The pieces are worked out at the reference base size: a change that only moves the base size
// (the safe area, the padding, the box's height) leaves every text, size and colour of them as it
// was and changes the unit alone; a colour changes colours only.
TEST(CardPreview, ABaseSizeChangeLeavesThePiecesAndMovesTheUnit) {
    CardSheetSettings s = withFields({CardField::networkName, CardField::password, CardField::timeLimit,
                                      CardField::dataQuota, CardField::profile, CardField::price});
    s.networkName = u"نت الحي"_s;
    for (const QString &design :
         {u"classic"_s, u"modern"_s, u"table"_s, u"boxes"_s, u"band"_s, u"ticket"_s}) {
        s.templateId = design;
        CardSheetSettings safer = s;
        safer.layout = s.layout.copyWith({.safeAreaPt = 4});
        safer.style.paddingPt = 6;
        const CardPreview p = preview(s, sampleCard(), 300, 150);
        const CardPreview q = preview(safer, sampleCard(), 300, 150);
        ASSERT_NE(p.baseSize(), q.baseSize()) << design.toStdString();
        EXPECT_EQ(print_studio::cardPreviewPieces(p), print_studio::cardPreviewPieces(q))
            << design.toStdString();

        CardSheetSettings recoloured = s;
        recoloured.style.textColor = 0xFF6A1B9A;
        const QVariantList coloured =
            print_studio::cardPreviewPieces(preview(recoloured, sampleCard(), 300, 150));
        EXPECT_EQ(textOf(coloured), textOf(print_studio::cardPreviewPieces(p))) << design.toStdString();
    }
}

} // namespace
