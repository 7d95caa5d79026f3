#pragma once

#include "engines/layout/json_value.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace tavix::templates {

// The resolved offset of one element for one card size, in points.
struct CardOffset {
    double dx = 0;
    double dy = 0;
    // Either axis had to be limited to the card.
    bool clamped = false;

    QString toString() const;
    friend bool operator==(const CardOffset &, const CardOffset &) = default;
};

// The free designer's adjustment of one card element: a move in millimetres (right and down are
// positive) and a factor on its text size.
struct CardElementTweak {
    static constexpr double kMaxMoveMm = 25;
    static constexpr double kMinFontScale = 0.5;
    static constexpr double kMaxFontScale = 2.5;
    // An element never moves by more than this share of the card's width or height.
    static constexpr double kMaxMoveShare = 0.45;

    double dxMm = 0;
    double dyMm = 0;
    double fontScale = 1;

    bool isIdentity() const { return dxMm == 0 && dyMm == 0 && fontScale == 1; }

    // Each given or kept value passes the same checks and limits as the JSON reader.
    struct Changes {
        std::optional<double> dxMm = std::nullopt;
        std::optional<double> dyMm = std::nullopt;
        std::optional<double> fontScale = std::nullopt;
    };
    CardElementTweak copyWith(const Changes &changes) const;

    double fontSize(double baseSize) const;
    CardOffset offsetPt(double cardWidthPt, double cardHeightPt) const;

    layout::JsonValue toJson() const;
    // Tolerant: a missing, non-numeric or non-finite value takes its default; numbers are limited.
    static CardElementTweak fromJson(const layout::JsonValue &object);

    QString toString() const;
    friend bool operator==(const CardElementTweak &, const CardElementTweak &) = default;
};

std::size_t qHash(const CardElementTweak &tweak, std::size_t seed = 0);

// The studio's on-screen card: the factor from card points to preview pixels, and an element's
// offset in preview pixels.
double previewScale(double cardWidthPt, double previewWidth);
CardOffset previewOffset(const CardElementTweak &tweak, double cardWidthPt, double cardHeightPt,
                         double previewWidth);

} // namespace tavix::templates
