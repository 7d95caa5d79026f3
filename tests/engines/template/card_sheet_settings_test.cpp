/*
 * Tests reading and writing a sheet design as JSON. Reading fills missing keys with defaults,
 * holds numbers to their ranges and drops unknown names, but a value of the wrong JSON type
 * anywhere throws, and the whole design is refused. Writing uses a fixed key order and leaves
 * optional keys out until they are set, so a written design reads back equal. Edits return new
 * settings and leave the original as it was.
 */
#include "engines/layout/json_read.h"
#include "engines/template/card_sheet_settings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using tavix::layout::JsonParseException;
using tavix::layout::JsonTypeException;
using tavix::layout::PageLayoutSpec;
using namespace tavix::templates;

namespace {

// Calls fromJsonString directly, so its exceptions reach the tests unchanged.
CardSheetSettings read(const QString &json) { return CardSheetSettings::fromJsonString(json); }

// An empty object is not the default-constructed design: the default's list also holds serial, as
// the written JSON below shows, while {} gives only the four basic fields. The user name is
// reported present though it is in neither list.
TEST(CardSheetSettings, AnEmptyObjectReadsAsTheClassicDesignWithTheFourBasicFields) {
    const CardSheetSettings s = read(u"{}"_s);
    const CardSheetSettings expected = CardSheetSettings().copyWith(
        {.visibleFields = CardFieldSet{CardField::networkName, CardField::password, CardField::timeLimit,
                                       CardField::dataQuota}});
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.templateId, u"classic"_s);
    EXPECT_EQ(s.layout, PageLayoutSpec());
    EXPECT_FALSE(s.has(CardField::serial));
    EXPECT_TRUE(s.has(CardField::username));
}

// Lists with no version, or below 2 as 1.9 is, get the missing basic fields appended after their
// own, with unknown names, non-strings and repeats dropped. From version 2 the list is kept as
// written, and a missing or null list then means no fields.
TEST(CardSheetSettings, FieldListsOfOlderVersionsGetTheBasicFieldsAdded) {
    const struct {
        QString json;
        CardFieldSet fields;
    } cases[] = {
        {uR"({"fieldsVersion":2})"_s, {}},
        {uR"({"fields":["serial","nosuch",7]})"_s,
         {CardField::serial, CardField::networkName, CardField::password, CardField::timeLimit,
          CardField::dataQuota}},
        {uR"({"fields":["price","password","price"],"fieldsVersion":1.9})"_s,
         {CardField::price, CardField::password, CardField::networkName, CardField::timeLimit,
          CardField::dataQuota}},
        {uR"({"fields":["expiry","username"],"fieldsVersion":3})"_s, {CardField::expiry, CardField::username}},
        {uR"({"fields":null,"fieldsVersion":2})"_s, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(read(c.json).visibleFields, c.fields) << c.json.toStdString();
    }
}

// Each text holds one value of the wrong type, at the top or nested, or is not an object at all,
// and each throws JsonTypeException. Text that is not valid JSON throws JsonParseException
// instead.
TEST(CardSheetSettings, ValuesOfTheWrongTypeMakeTheWholeDesignUnreadable) {
    const QString cases[] = {
        uR"({"templateId":5})"_s,
        uR"({"fieldsVersion":"2"})"_s,
        uR"({"fields":"serial"})"_s,
        uR"({"layout":[]})"_s,
        uR"({"layout":{"columns":"6"}})"_s,
        uR"({"style":{"textColor":"red"}})"_s,
        uR"({"style":{"showBorder":1}})"_s,
        uR"({"customFields":[{"label":"x"}]})"_s,
        uR"({"customFields":[{"key":3}]})"_s,
        uR"({"customFields":["x"]})"_s,
        uR"({"qrCard":"true"})"_s,
        uR"({"labelsLanguage":null,"networkName":1})"_s,
        uR"([1,2])"_s,
    };
    for (const QString &json : cases) {
        EXPECT_THROW(read(json), JsonTypeException) << json.toStdString();
    }
    EXPECT_THROW(read(u"{\"templateId\":"_s), JsonParseException);
}

// Wrong values, unlike wrong types, are tolerated. An unknown template id is kept, and a custom
// field with only a key gets an empty label and value and stays visible. Moves are held to ±25 mm
// and scales to 0.5 to 2.5, and a non-number or 1e400 move counts as 0. Tweaks that change
// nothing, unknown element names and an elements value that is not an object are dropped.
TEST(CardSheetSettings, ReadsTolerantlyWhereStoredDesignsMayDiffer) {
    const struct {
        QString json;
        std::function<bool(const CardSheetSettings &)> check;
    } cases[] = {
        {uR"({"templateId":"no-such-design"})"_s,
         [](const CardSheetSettings &s) { return s.templateId == u"no-such-design"_s; }},
        {uR"({"customFields":[{"key":"cf_1"}]})"_s,
         [](const CardSheetSettings &s) {
             return s.customFields == std::vector<CustomField>{{u"cf_1"_s, QString(), QString(), true}};
         }},
        {uR"({"elements":{"price":{"dx":40,"dy":"x","fs":9}}})"_s,
         [](const CardSheetSettings &s) {
             return s.elements == CardElementTweaks{{CardElement::price, {25, 0, 2.5}}};
         }},
        {uR"({"elements":{"price":{"dx":0,"dy":0,"fs":1},"nosuch":{"dx":3},"cardId":7}})"_s,
         [](const CardSheetSettings &s) { return s.elements.empty(); }},
        {uR"({"elements":[1]})"_s, [](const CardSheetSettings &s) { return s.elements.empty(); }},
        {uR"({"elements":{"username":{"dx":1e400,"dy":-30,"fs":0.1}}})"_s,
         [](const CardSheetSettings &s) {
             return s.elements == CardElementTweaks{{CardElement::username, {0, -25, 0.5}}};
         }},
        {uR"({"style":{"textColor":4294967295.9,"accentColor":-1,"borderColor":1e20,"borderWidth":1e400,)"
         uR"("fontFamily":"Amiri","cornerRadius":-3}})"_s,
         [](const CardSheetSettings &s) {
             // A colour's fraction is cut off, while -1, 1e20 and a 1e400 border width fall back
             // to their defaults. A negative corner radius is kept, and an unknown font becomes
             // cairo.
             return s.style.textColor == 0xFFFFFFFF && s.style.accentColor == CardStyle().accentColor &&
                    s.style.borderColor == CardStyle().borderColor && s.style.borderWidth == 0.5 &&
                    s.style.cornerRadius == -3 && s.style.fontFamily == CardFontFamily::cairo;
         }},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(c.check(read(c.json))) << c.json.toStdString();
    }
}

TEST(CardSheetSettings, WritesKeysInTheirFixedOrderAndOptionalOnesOnlyWhenSet) {
    // The default design written out: layout, fields with their version, custom fields, style and
    // the text settings always appear, with colours as unsigned integers and whole doubles written
    // with .0.
    EXPECT_EQ(CardSheetSettings().toJsonString().toStdString(),
              uR"({"templateId":"classic","layout":{"paper":"a4","orientation":"portrait","columns":6,)"
              uR"("rows":17,"margin":14.17,"gap":2.83,"safe":2.0,"cropMarks":false,"pageNumbers":true,)"
              uR"("footer":10.0},"fields":["networkName","password","timeLimit","dataQuota","serial"],)"
              uR"("fieldsVersion":2,"customFields":[],"style":{"textColor":4279308561,"accentColor":4279060385,)"
              uR"("secondaryTextColor":4283782485,"backgroundColor":4294967295,"borderColor":4288585374,)"
              uR"("borderWidth":0.5,"cornerRadius":4.0,"fontScale":1.0,"fontFamily":"cairo",)"
              uR"("backgroundOpacity":1.0,"padding":2.0,"showBorder":true},"networkName":"","supportPhone":"",)"
              uR"("currency":"","hasBackgroundImage":false,"hasLogoImage":false,"backgroundImagePath":"",)"
              uR"("logoImagePath":"","labelsLanguage":"ar","showTimeMode":true})"_s.toStdString());

    // qrCard, loginGateway, cardThemeId and elements are written only when set, in that order
    // after showTimeMode, and all of them read back into an equal design.
    const CardSheetSettings full = CardSheetSettings().copyWith({
        .customFields = std::vector<CustomField>{{u"cf_1700000000000"_s, u"الموقع"_s, u"الحي"_s, false}},
        .networkName = u"شبكة النور"_s,
        .qrCard = true,
        .loginGateway = u"10.5.50.1"_s,
        .cardThemeId = u"ocean"_s,
    }).withTweak(CardElement::price, {1.5, -2, 1.2});
    const QString json = full.toJsonString();
    EXPECT_TRUE(json.endsWith(uR"("showTimeMode":true,"qrCard":true,"loginGateway":"10.5.50.1",)"
                              uR"("cardThemeId":"ocean","elements":{"price":{"dx":1.5,"dy":-2.0,"fs":1.2}}})"_s))
        << json.toStdString();
    EXPECT_TRUE(json.contains(uR"("customFields":[{"key":"cf_1700000000000","label":"الموقع","value":"الحي",)"
                              uR"("visible":false}])"_s));
    EXPECT_EQ(read(json), full);
}

TEST(CardSheetSettings, EditsKeepTheFixedFieldAndDropIdentityAdjustments) {
    const CardSheetSettings s;
    // The user name cannot be turned off, so this toggle returns equal settings. A field that is
    // turned on goes to the end of the list and stays there when turned on again.
    EXPECT_EQ(s.toggleField(CardField::username, false), s);
    EXPECT_TRUE(s.toggleField(CardField::username, false).has(CardField::username));
    EXPECT_FALSE(s.toggleField(CardField::serial, false).has(CardField::serial));
    EXPECT_EQ(s.toggleField(CardField::price, true).toggleField(CardField::price, true).visibleFields.back(),
              CardField::price);

    // withTweak works on a copy, so s keeps no elements. An element with no entry reads as the
    // identity tweak, and setting the identity removes the entry, which also drops the elements
    // key from the JSON.
    const CardSheetSettings tweaked = s.withTweak(CardElement::price, {3, 0, 1});
    EXPECT_EQ(tweaked.tweak(CardElement::price), (CardElementTweak{3, 0, 1}));
    EXPECT_EQ(tweaked.tweak(CardElement::username), CardElementTweak());
    EXPECT_TRUE(s.elements.empty());
    const CardSheetSettings cleared = tweaked.withTweak(CardElement::price, CardElementTweak());
    EXPECT_TRUE(cleared.elements.empty());
    EXPECT_FALSE(cleared.toJsonString().contains(u"elements"_s));
    EXPECT_TRUE(tweaked.withoutTweaks().elements.empty());
}

TEST(CardSheetSettings, ListsTheElementsWhoseMoveIsLimitedOnTheCard) {
    const CardSheetSettings s = CardSheetSettings()
                                    .withTweak(CardElement::cardId, {20, 0, 1})
                                    .withTweak(CardElement::username, {1, 1, 1})
                                    .withTweak(CardElement::price, {0, -10, 1});
    // On a 100 × 40 card, the 20 mm (56.69 pt) move of cardId is over 45 and the -10 mm (-28.35
    // pt) move of price is over 18, which is 45% of the height. The 1 mm move of username fits. On
    // a 400 × 400 card, no element is held back.
    EXPECT_EQ(s.overflowingElements(100, 40), (std::vector<CardElement>{CardElement::cardId, CardElement::price}));
    EXPECT_EQ(s.overflowingElements(400, 400), std::vector<CardElement>{});
}

} // namespace
