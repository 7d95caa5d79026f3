/*
 * Converts named card designs to and from one JSON text, and checks the names the user picks.
 * decode accepts any input: missing, blank or unparsable text, or a top level that is not an
 * array, gives an empty list. Within the array, an entry that is not an object, has a type error
 * or has an empty trimmed name is dropped on its own. validateName compares trimmed names without
 * regard to case.
 */
#include "engines/template/card_preset.h"

#include "engines/layout/json_read.h"

using namespace Qt::StringLiterals;
using tavix::layout::JsonValue;

namespace tavix::templates {

JsonValue CardPreset::toJson() const {
    return JsonValue::Object{{u"name"_s, name}, {u"settings"_s, settings.toJson()}};
}

CardPreset CardPreset::fromJson(const JsonValue &object) {
    CardPreset preset;
    // The name is trimmed here, so a name made only of spaces becomes empty and decode then drops
    // that preset.
    preset.name = layout::readString(object, u"name").value_or(QString()).trimmed();
    const JsonValue *design = object.find(u"settings");
    if (design && design->isObject()) {
        preset.settings = CardSheetSettings::fromJson(*design);
    }
    return preset;
}

QString CardPreset::encode(const std::vector<CardPreset> &presets) {
    JsonValue::Array list;
    // Writing stops at kMaxPresets even when more presets are passed; the rest are not saved.
    for (std::size_t i = 0; i < presets.size() && i < kMaxPresets; ++i) {
        list.push_back(presets[i].toJson());
    }
    return QString::fromUtf8(JsonValue(std::move(list)).toJson());
}

std::vector<CardPreset> CardPreset::decode(const std::optional<QString> &text) {
    std::vector<CardPreset> presets;
    if (!text || text->trimmed().isEmpty()) {
        return presets;
    }
    JsonValue list;
    try {
        list = JsonValue::parse(text->toUtf8());
    } catch (const layout::JsonParseException &) {
        return presets;
    }
    if (!list.isArray()) {
        return presets;
    }
    for (const JsonValue &entry : list.toArray()) {
        if (!entry.isObject()) {
            continue;
        }
        try {
            CardPreset preset = fromJson(entry);
            if (!preset.name.isEmpty()) {
                presets.push_back(std::move(preset));
            }
        } catch (const layout::JsonTypeException &) {
            // A wrongly typed name or design loses only this preset.
        }
    }
    return presets;
}

std::optional<QString> CardPreset::validateName(const QString &name, const QStringList &existingNames) {
    const QString candidate = name.trimmed();
    if (candidate.isEmpty()) {
        return u"اكتب اسماً للقالب"_s;
    }
    // The length is QString::size of the trimmed name, counted in UTF-16 code units.
    if (candidate.size() > kMaxNameLength) {
        return u"الاسم أطول من 40 حرفاً"_s;
    }
    // Both sides are lower-cased and the existing names are trimmed too, so "Gold " clashes with "
    // gold".
    const QString folded = candidate.toLower();
    for (const QString &existing : existingNames) {
        if (existing.trimmed().toLower() == folded) {
            return u"يوجد قالب بهذا الاسم — اختر اسماً آخر"_s;
        }
    }
    return std::nullopt;
}

} // namespace tavix::templates
