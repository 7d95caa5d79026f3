#pragma once

#include "engines/layout/json_value.h"
#include "engines/template/card_field.h"

#include <QtGlobal>

#include <optional>

namespace tavix::templates {

// A card colour: 32-bit ARGB, alpha in the top byte.
using Argb = quint32;

// Colours and sizes of a card.
struct CardStyle {
    Argb textColor = 0xFF111111;
    Argb accentColor = 0xFF0D47A1;
    Argb secondaryTextColor = 0xFF555555;
    Argb backgroundColor = 0xFFFFFFFF;
    Argb borderColor = 0xFF9E9E9E;
    double borderWidth = 0.5;
    double cornerRadius = 4;
    double fontScale = 1;
    CardFontFamily fontFamily = CardFontFamily::cairo;
    double backgroundOpacity = 1;
    double paddingPt = 2;
    bool showBorder = true;

    // Every field but the font family, which a copy keeps.
    struct Changes {
        std::optional<Argb> textColor = std::nullopt;
        std::optional<Argb> accentColor = std::nullopt;
        std::optional<Argb> secondaryTextColor = std::nullopt;
        std::optional<Argb> backgroundColor = std::nullopt;
        std::optional<Argb> borderColor = std::nullopt;
        std::optional<double> borderWidth = std::nullopt;
        std::optional<double> cornerRadius = std::nullopt;
        std::optional<double> fontScale = std::nullopt;
        std::optional<double> backgroundOpacity = std::nullopt;
        std::optional<double> paddingPt = std::nullopt;
        std::optional<bool> showBorder = std::nullopt;
    };
    CardStyle copyWith(const Changes &changes) const;

    layout::JsonValue toJson() const;
    // Missing values take their defaults; wrong JSON types fail with layout::JsonTypeException.
    static CardStyle fromJson(const layout::JsonValue &object);

    friend bool operator==(const CardStyle &, const CardStyle &) = default;
};

} // namespace tavix::templates
