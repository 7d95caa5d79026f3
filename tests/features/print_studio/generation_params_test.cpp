/*
 * Checks the generation settings in their stored JSON form and their derived values. The writer is
 * expected to keep a fixed key order and to write whole-number reals with a decimal point. The
 * reader is expected to take each key on its own, clamping or falling back for that key while the
 * other keys still load. Further tests trace the labels and router values derived from time and
 * data amounts, the parsing of typed time text with unit promotion, and the fixed list of card
 * themes.
 */
#include "core/utils/ordered_json.h"
#include "engines/template/card_theme.h"
#include "features/print_studio/generation_params.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tavix::cards::CardTimeUnit;
using tavix::studio::GenerationParams;
using tavix::studio::TimeInput;

namespace {

// QJsonDocument yields an empty object for text that is not valid JSON or not a JSON object.
QJsonObject objectOf(const QString &json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

TEST(GenerationParams, StoredFormKeepsItsOrderAndWritesRealsAsReals) {
    const QString json = GenerationParams().toJson();
    EXPECT_EQ(tavix::OrderedJsonObject::memberOrder(json.toUtf8()),
              (QStringList{u"count"_s, u"profile"_s, u"timeAmount"_s, u"timeUnit"_s, u"windowAmount"_s,
                           u"windowUnit"_s, u"dataGb"_s, u"unitPrice"_s, u"unitCost"_s, u"usernameLength"_s,
                           u"passwordLength"_s, u"usernameCharset"_s, u"passwordCharset"_s, u"prefix"_s,
                           u"codeMode"_s, u"pushToRouter"_s, u"timeMode"_s}));
    // The defaults are written out in full; zero reals come out as 0.0, not 0.
    EXPECT_EQ(json, u"{\"count\":100,\"profile\":\"default\",\"timeAmount\":30,\"timeUnit\":\"days\","
                    "\"windowAmount\":24,\"windowUnit\":\"hours\",\"dataGb\":0.0,\"unitPrice\":0.0,"
                    "\"unitCost\":0.0,\"usernameLength\":9,\"passwordLength\":6,\"usernameCharset\":\"digits\","
                    "\"passwordCharset\":\"digits\",\"prefix\":\"\",\"codeMode\":\"sameCode\","
                    "\"pushToRouter\":true,\"timeMode\":\"usage\"}"_s);

    GenerationParams edited;
    edited.count = 250;
    edited.profile = u" باقة 5 "_s;
    edited.timeAmount = 90;
    edited.timeUnit = CardTimeUnit::Minutes;
    edited.windowUnit = CardTimeUnit::Days;
    edited.dataGb = 5;
    edited.unitPrice = 1.5;
    edited.unitCost = 1e-3;
    edited.usernameCharset = tavix::ids::CodeCharset::alphanumeric;
    edited.prefix = u"A"_s;
    edited.codeMode = tavix::batch::CardCodeMode::separate;
    edited.pushToRouter = false;
    edited.timeMode = tavix::CardTimeMode::UsageWindow;
    const QString editedJson = edited.toJson();
    // A whole-number real such as 5 is written as 5.0. Reading the text back gives an equal value,
    // with the untrimmed profile and 1e-3 included.
    EXPECT_TRUE(editedJson.contains(u"\"dataGb\":5.0,"_s)) << editedJson.toStdString();
    EXPECT_EQ(GenerationParams::fromJson(objectOf(editedJson)), edited);
}

TEST(GenerationParams, ReaderTakesEachKeyOnItsOwn) {
    struct Case {
        const char *json;
        std::function<bool(const GenerationParams &)> holds;
    };
    // Count is clamped to 1..1000: 5000 and 1e300 give 1000, and 0 gives 1. A numeric string is
    // read, a real is truncated (12.9 gives 12), and a non-integer string falls back to the
    // default 100. An unknown unit falls back to days, while a known one is taken.
    const Case cases[] = {
        {R"({"count":5000})", [](const GenerationParams &p) { return p.count == 1000; }},
        {R"({"count":0})", [](const GenerationParams &p) { return p.count == 1; }},
        {R"({"count":"250"})", [](const GenerationParams &p) { return p.count == 250; }},
        {R"({"count":12.9})", [](const GenerationParams &p) { return p.count == 12; }},
        {R"({"count":"12.5"})", [](const GenerationParams &p) { return p.count == 100; }},
        {R"({"count":1e300})", [](const GenerationParams &p) { return p.count == 1000; }},
        {R"({"timeUnit":"weeks","windowUnit":"minutes"})",
         [](const GenerationParams &p) {
             return p.timeUnit == CardTimeUnit::Days && p.windowUnit == CardTimeUnit::Minutes;
         }},
        {R"({"pushToRouter":"false"})", [](const GenerationParams &p) { return p.pushToRouter; }},
        {R"({"pushToRouter":false})", [](const GenerationParams &p) { return !p.pushToRouter; }},
        {R"({"timeAmount":-5,"usernameLength":"3"})",
         [](const GenerationParams &p) { return p.timeAmount == -5 && p.usernameLength == 3; }},
        {R"({"dataGb":"1.5","unitPrice":true,"unitCost":2})",
         [](const GenerationParams &p) { return p.dataGb == 1.5 && p.unitPrice == 0.0 && p.unitCost == 2.0; }},
        {R"({"profile":" x ","prefix":7})",
         [](const GenerationParams &p) { return p.profile == u" x "_s && p.prefix.isEmpty(); }},
        {R"({"codeMode":"separate","usernameCharset":"Digits","timeMode":"continuous"})",
         [](const GenerationParams &p) {
             // pushToRouter takes only a JSON boolean, so "false" keeps the default true. A
             // negative time amount passes through unchanged. Reals are read from numeric strings
             // and integers, while a boolean gives 0.0. The profile keeps its spaces, and a
             // non-string prefix becomes empty. "continuous" differs from the default usage mode,
             // so it shows the time mode is really read.
             return p.codeMode == tavix::batch::CardCodeMode::separate &&
                    p.usernameCharset == tavix::ids::CodeCharset::digits &&
                    p.timeMode == tavix::CardTimeMode::Continuous;
         }},
        {R"({})", [](const GenerationParams &p) { return p == GenerationParams(); }},
    };
    for (const Case &c : cases) {
        // The JSON text is printed with any failing case.
        EXPECT_TRUE(c.holds(GenerationParams::fromJson(objectOf(QString::fromUtf8(c.json))))) << c.json;
    }
}

TEST(GenerationParams, Labels) {
    namespace ctu = tavix::cards::card_time_unit;
    // Seconds are rounded up to whole minutes, and hours or days are used only when they divide
    // evenly. 7199 s rounds up to 120 minutes, which is 2 hours, while 3601 s rounds up to 61
    // minutes. 172800 s is 2 days, and 0 gives an empty label.
    EXPECT_EQ(ctu::labelOfSeconds(5400), u"90 دقيقة"_s);
    EXPECT_EQ(ctu::labelOfSeconds(7199), u"2 ساعة"_s);
    EXPECT_EQ(ctu::labelOfSeconds(3601), u"61 دقيقة"_s);
    EXPECT_EQ(ctu::labelOfSeconds(172800), u"2 يوم"_s);
    EXPECT_EQ(ctu::labelOfSeconds(0), QString());

    GenerationParams p;
    // The default 30 days gives router uptime "30d". A zero amount gives no uptime and an empty
    // label, and 45 minutes gives "45m".
    EXPECT_EQ(p.routerUptime(), u"30d"_s);
    EXPECT_EQ(p.timeLabel(), u"30 يوم"_s);
    p.timeAmount = 0;
    EXPECT_EQ(p.routerUptime(), std::nullopt);
    EXPECT_EQ(p.timeLabel(), QString());
    p.timeAmount = 45;
    p.timeUnit = CardTimeUnit::Minutes;
    EXPECT_EQ(p.routerUptime(), u"45m"_s);

    const std::pair<double, QString> data[] = {{2.0, u"2 GB"_s}, {0.25, u"0.25 GB"_s}, {0, QString()}, {-1, QString()}};
    for (const auto &[gb, label] : data) {
        p.dataGb = gb;
        EXPECT_EQ(p.dataLabel(), label) << gb;
    }
    p.dataGb = 1.5;
    // Gigabytes are binary: 1.5 × 1024³ = 1610612736 bytes. Zero gives no byte limit.
    EXPECT_EQ(p.routerBytes(), 1610612736);
    p.dataGb = 0;
    EXPECT_EQ(p.routerBytes(), std::nullopt);

    // The window label stays empty in the default mode, despite a 24-hour window. It shows only in
    // UsageWindow mode and empties again at zero.
    EXPECT_EQ(p.windowLabel(), QString());
    p.timeMode = tavix::CardTimeMode::UsageWindow;
    EXPECT_EQ(p.windowLabel(), u"24 ساعة"_s);
    p.windowAmount = 0;
    EXPECT_EQ(p.windowLabel(), QString());
}

TEST(GenerationParams, ParseTimeInput) {
    // With hours as the current unit, 48 becomes 2 days and 24 becomes 1 day, Arabic-Indic digits
    // included. "1.5" and "1:30" become 90 minutes, while "1,5" reads as 15 hours. Empty text and
    // "0" give zero hours. Letters, 75 minutes after a colon, and negatives are refused.
    const std::pair<QString, std::optional<TimeInput>> cases[] = {
        {u"48"_s, TimeInput{2, CardTimeUnit::Days}},
        {u"1.5"_s, TimeInput{90, CardTimeUnit::Minutes}},
        {u"1:30"_s, TimeInput{90, CardTimeUnit::Minutes}},
        {u"1,5"_s, TimeInput{15, CardTimeUnit::Hours}},
        {u"0"_s, TimeInput{0, CardTimeUnit::Hours}},
        {u""_s, TimeInput{0, CardTimeUnit::Hours}},
        {u"٢٤"_s, TimeInput{1, CardTimeUnit::Days}},
        {u"abc"_s, std::nullopt},
        {u"1:75"_s, std::nullopt},
        {u"-2"_s, std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(GenerationParams::parseTimeInput(text, CardTimeUnit::Hours), expected) << text.toStdString();
    }
}

TEST(CardTheme, EightThemesOnTheirTemplates) {
    const auto &themes = tavix::templates::CardTheme::all();
    // There are exactly eight themes, each with border width 0.5, padding 2 and the border shown,
    // listed in a fixed order with their templates. An unknown id gives nullptr.
    ASSERT_EQ(themes.size(), 8u);
    QStringList ids;
    for (const auto &t : themes) {
        ids << t.id + u':' + t.templateId;
        EXPECT_EQ(t.style.borderWidth, 0.5);
        EXPECT_EQ(t.style.paddingPt, 2);
        EXPECT_TRUE(t.style.showBorder);
    }
    EXPECT_EQ(ids, (QStringList{u"ocean:modern"_s, u"emerald:minimal"_s, u"royal_gold:gradient_royal"_s,
                                u"sunset:gradient_sunset"_s, u"midnight:dark"_s, u"rose:premium"_s,
                                u"graphite:classic"_s, u"aqua_fresh:gradient_aqua"_s}));
    const auto *sunset = tavix::templates::CardTheme::byId(u"sunset"_s);
    ASSERT_NE(sunset, nullptr);
    EXPECT_EQ(sunset->name, u"غروب"_s);
    EXPECT_EQ(sunset->style.backgroundColor, 0xFFE65100u);
    EXPECT_EQ(sunset->style.accentColor, 0xFFFFF3E0u);
    EXPECT_EQ(tavix::templates::CardTheme::byId(u"nope"_s), nullptr);
}

} // namespace
