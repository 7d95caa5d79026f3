/*
 * Keeps an element's move and text scale within fixed limits and turns them into offsets for a
 * given card. Both ways in, copyWith() and fromJson(), clamp through limited(), and offsetPt()
 * clamps again against the card's own size. previewOffset() scales that card offset to preview
 * pixels.
 */
#include "engines/template/card_element_tweak.h"

#include "engines/layout/page_layout.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using tavix::layout::JsonValue;
using tavix::layout::kPointsPerMm;
using tavix::layout::shortestDouble;

namespace tavix::templates {

namespace {

double limited(std::optional<double> value, double fallback, double low, double high) {
    // An absent or non-finite value takes the fallback, not a clamped bound.
    if (!value || !std::isfinite(*value)) {
        return fallback;
    }
    return std::clamp(*value, low, high);
}

std::optional<double> numberOrNothing(const JsonValue &object, QStringView key) {
    const JsonValue *value = object.find(key);
    if (!value || !value->isNumber()) {
        return std::nullopt;
    }
    return value->toDouble();
}

double axisLimit(double extent) {
    // A missing or non-positive size gives 0, which pins the offset on that axis to zero.
    return (std::isfinite(extent) && extent > 0) ? CardElementTweak::kMaxMoveShare * extent : 0.0;
}

} // namespace

QString CardOffset::toString() const {
    return u"CardOffset("_s + shortestDouble(dx) + u", "_s + shortestDouble(dy) +
           (clamped ? u", clamped"_s : QString()) + u")"_s;
}

CardElementTweak CardElementTweak::copyWith(const Changes &c) const {
    CardElementTweak copy;
    // An unset change keeps the current value, which is still limited, so the copy is always
    // within range.
    copy.dxMm = limited(c.dxMm.value_or(dxMm), 0, -kMaxMoveMm, kMaxMoveMm);
    copy.dyMm = limited(c.dyMm.value_or(dyMm), 0, -kMaxMoveMm, kMaxMoveMm);
    copy.fontScale = limited(c.fontScale.value_or(fontScale), 1, kMinFontScale, kMaxFontScale);
    return copy;
}

double CardElementTweak::fontSize(double baseSize) const {
    // The fields are public, so the scale is limited again here. For example, 12 pt at scale 3
    // gives 30 pt.
    return baseSize * std::clamp(fontScale, kMinFontScale, kMaxFontScale);
}

CardOffset CardElementTweak::offsetPt(double cardWidthPt, double cardHeightPt) const {
    const double wantX = dxMm * kPointsPerMm;
    const double wantY = dyMm * kPointsPerMm;
    const double limitX = axisLimit(cardWidthPt);
    const double limitY = axisLimit(cardHeightPt);
    CardOffset offset;
    // With a card 100 pt wide the limit is 45 pt, so a move wanting 60 pt gives 45 pt and sets
    // clamped.
    offset.dx = std::clamp(wantX, -limitX, limitX);
    offset.dy = std::clamp(wantY, -limitY, limitY);
    offset.clamped = offset.dx != wantX || offset.dy != wantY;
    return offset;
}

JsonValue CardElementTweak::toJson() const {
    return JsonValue::Object{{u"dx"_s, dxMm}, {u"dy"_s, dyMm}, {u"fs"_s, fontScale}};
}

CardElementTweak CardElementTweak::fromJson(const JsonValue &object) {
    CardElementTweak tweak;
    tweak.dxMm = limited(numberOrNothing(object, u"dx"), 0, -kMaxMoveMm, kMaxMoveMm);
    tweak.dyMm = limited(numberOrNothing(object, u"dy"), 0, -kMaxMoveMm, kMaxMoveMm);
    tweak.fontScale = limited(numberOrNothing(object, u"fs"), 1, kMinFontScale, kMaxFontScale);
    return tweak;
}

QString CardElementTweak::toString() const {
    return u"CardElementTweak(dx: "_s + shortestDouble(dxMm) + u", dy: "_s + shortestDouble(dyMm) +
           u", fs: "_s + shortestDouble(fontScale) + u")"_s;
}

std::size_t qHash(const CardElementTweak &tweak, std::size_t seed) {
    // Hashes the same three fields that operator== compares.
    return qHashMulti(seed, tweak.dxMm, tweak.dyMm, tweak.fontScale);
}

double previewScale(double cardWidthPt, double previewWidth) {
    const bool usable = std::isfinite(cardWidthPt) && cardWidthPt > 0 && std::isfinite(previewWidth) &&
                        previewWidth > 0;
    // A zero, negative or non-finite size leaves the offset unscaled.
    return usable ? previewWidth / cardWidthPt : 1.0;
}

CardOffset previewOffset(const CardElementTweak &tweak, double cardWidthPt, double cardHeightPt,
                         double previewWidth) {
    CardOffset offset = tweak.offsetPt(cardWidthPt, cardHeightPt);
    // Clamping happens in card points first, so clamped reports the card limit. A card of 200 pt
    // shown 400 px wide doubles the offset.
    const double scale = previewScale(cardWidthPt, previewWidth);
    offset.dx *= scale;
    offset.dy *= scale;
    return offset;
}

} // namespace tavix::templates
