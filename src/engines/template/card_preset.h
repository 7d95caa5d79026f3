#pragma once

#include "engines/layout/json_value.h"
#include "engines/template/card_sheet_settings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavix::templates {

// A card design the user saved under a name to apply again later. The studio keeps the list as
// one JSON text; reading it is forgiving, so a damaged entry only loses itself.
struct CardPreset {
    QString name;
    CardSheetSettings settings;

    static constexpr qsizetype kMaxNameLength = 40;
    static constexpr std::size_t kMaxPresets = 30;

    layout::JsonValue toJson() const;
    // The name trimmed (the empty text when missing); a design that is not an object is the
    // default one. Fails with layout::JsonTypeException for a name that is not text or a design
    // that cannot be read.
    static CardPreset fromJson(const layout::JsonValue &object);

    // The JSON text of the list, holding at most the first 30 presets.
    static QString encode(const std::vector<CardPreset> &presets);
    // The presets a stored text holds; whatever cannot be read is left out. Never fails.
    static std::vector<CardPreset> decode(const std::optional<QString> &text);

    // Nothing when `name` is acceptable beside the existing presets, else the message to show.
    static std::optional<QString> validateName(const QString &name, const QStringList &existingNames);

    friend bool operator==(const CardPreset &, const CardPreset &) = default;
};

} // namespace tavix::templates
