/*
 * Tests the saved list of named designs. decode reads a JSON array of name and settings entries
 * and skips what it cannot use instead of failing. encode writes the list back, and validateName
 * checks a typed name against the names already saved.
 */
#include "engines/template/card_preset.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix::templates;

namespace {

// Absent, blank, non-array or malformed text all give an empty list. Names are trimmed, and an
// empty name drops its entry, as do non-objects and non-string names. Settings that are not an
// object read as the default design, while an object holding a value of the wrong type drops the
// whole entry.
TEST(CardPreset, DecodeKeepsWhatItCanReadAndNeverFails) {
    const CardSheetSettings design =
        CardSheetSettings().copyWith({.templateId = u"ticket"_s, .networkName = u"نت"_s});
    const QString designJson = design.toJsonString();
    const struct {
        std::optional<QString> text;
        std::vector<CardPreset> presets;
    } cases[] = {
        {std::nullopt, {}},
        {u"   "_s, {}},
        {u"{}"_s, {}},
        {u"not json ["_s, {}},
        {u"[{\"name\": \" A \", \"settings\": "_s + designJson +
             u"}, {\"name\": \"\", \"settings\": {}}, 5, {\"name\": 7}, {\"name\": \"B\", \"settings\": \"x\"}]"_s,
         {{u"A"_s, design}, {u"B"_s, CardSheetSettings()}}},
        // A design that fails to read drops its preset only; a missing name drops it too.
        {u"[{\"name\": \"C\", \"settings\": {\"templateId\": 5}}, {\"settings\": {}}, {\"name\": \"D\"}]"_s,
         {{u"D"_s, CardSheetSettings()}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CardPreset::decode(c.text), c.presets) << c.text.value_or(u"(absent)"_s).toStdString();
    }
}

// Of 35 presets only the first 30 are written, in order, as compact JSON with name before
// settings, and decoding that text gives those 30 back unchanged.
TEST(CardPreset, EncodeWritesAtMostThirtyPresetsThatDecodeBack) {
    std::vector<CardPreset> presets;
    for (int i = 1; i <= 35; ++i) {
        presets.push_back(
            {u"قالب %1"_s.arg(i), CardSheetSettings().copyWith({.networkName = u"شبكة %1"_s.arg(i)})});
    }
    const QString text = CardPreset::encode(presets);
    EXPECT_TRUE(text.startsWith(u"[{\"name\":\"قالب 1\",\"settings\":{"_s)) << text.left(80).toStdString();
    const std::vector<CardPreset> back = CardPreset::decode(text);
    ASSERT_EQ(back.size(), 30u);
    EXPECT_EQ(back, std::vector<CardPreset>(presets.begin(), presets.begin() + 30));
}

// Names are trimmed before the 40-character limit is checked, so 40 letters with a blank on each
// side pass. Duplicates are found after trimming and regardless of case: "ramadan night  " clashes
// with "  Ramadan Night ". An accepted name gives no message.
TEST(CardPreset, NamesMustBeGivenShortAndNew) {
    const QStringList existing{u"  Ramadan Night "_s, u"عرض"_s};
    const struct {
        QString name;
        std::optional<QString> message;
    } cases[] = {
        {u"   "_s, u"اكتب اسماً للقالب"_s},
        {QString(41, u'ب'), u"الاسم أطول من 40 حرفاً"_s},
        {QString(40, u'ب'), std::nullopt},
        {u" "_s + QString(40, u'ب') + u" "_s, std::nullopt},
        {u"ramadan night  "_s, u"يوجد قالب بهذا الاسم — اختر اسماً آخر"_s},
        {u"عرض"_s, u"يوجد قالب بهذا الاسم — اختر اسماً آخر"_s},
        {u"عرض ٢"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CardPreset::validateName(c.name, existing), c.message) << c.name.toStdString();
    }
}

} // namespace
