/*
 * Reads and writes a card's colours and sizes as JSON and makes edited copies of them. A number
 * that cannot serve as a colour or measure never fails the read: it falls back to the matching
 * member of a fresh CardStyle, while a value of the wrong JSON type still fails in the layout
 * readers. The writer stores colours as whole numbers that readColor takes back unchanged.
 */
#include "engines/template/card_style.h"

#include "engines/layout/json_read.h"

#include <cmath>

using namespace Qt::StringLiterals;
using tavix::layout::JsonValue;

namespace tavix::templates {

namespace {

// A colour is any JSON number truncated to a whole number; one that is no 32-bit colour at all
// (negative, too large, not finite) keeps the default instead of wrapping around.
Argb readColor(const JsonValue &object, QStringView key, Argb fallback) {
    const std::optional<double> value = layout::readNumber(object, key);
    if (!value || !std::isfinite(*value)) {
        return fallback;
    }
    // 4278190080.7 truncates to 4278190080 and is kept; -1 or 4294967296 is no 32-bit value and
    // falls back.
    const double whole = std::trunc(*value);
    if (whole < 0 || whole > 4294967295.0) {
        return fallback;
    }
    return Argb(whole);
}

// Measures are taken as stored; a number too large for a double keeps the default.
double readMeasure(const JsonValue &object, QStringView key, double fallback) {
    const std::optional<double> value = layout::readNumber(object, key);
    return (value && std::isfinite(*value)) ? *value : fallback;
}

} // namespace

// Each member not set in the changes keeps this style's value.
CardStyle CardStyle::copyWith(const Changes &c) const {
    CardStyle copy = *this;
    copy.textColor = c.textColor.value_or(textColor);
    copy.accentColor = c.accentColor.value_or(accentColor);
    copy.secondaryTextColor = c.secondaryTextColor.value_or(secondaryTextColor);
    copy.backgroundColor = c.backgroundColor.value_or(backgroundColor);
    copy.borderColor = c.borderColor.value_or(borderColor);
    copy.borderWidth = c.borderWidth.value_or(borderWidth);
    copy.cornerRadius = c.cornerRadius.value_or(cornerRadius);
    copy.fontScale = c.fontScale.value_or(fontScale);
    copy.backgroundOpacity = c.backgroundOpacity.value_or(backgroundOpacity);
    copy.paddingPt = c.paddingPt.value_or(paddingPt);
    copy.showBorder = c.showBorder.value_or(showBorder);
    return copy;
}

JsonValue CardStyle::toJson() const {
    // Colours go out as 64-bit integers, so values with the top bit set, such as 0xFF111111, stay
    // positive JSON numbers that readColor accepts.
    return JsonValue::Object{
        {u"textColor"_s, qint64(textColor)},
        {u"accentColor"_s, qint64(accentColor)},
        {u"secondaryTextColor"_s, qint64(secondaryTextColor)},
        {u"backgroundColor"_s, qint64(backgroundColor)},
        {u"borderColor"_s, qint64(borderColor)},
        {u"borderWidth"_s, borderWidth},
        {u"cornerRadius"_s, cornerRadius},
        {u"fontScale"_s, fontScale},
        {u"fontFamily"_s, cardFontFamilyName(fontFamily)},
        {u"backgroundOpacity"_s, backgroundOpacity},
        {u"padding"_s, paddingPt},
        {u"showBorder"_s, showBorder},
    };
}

CardStyle CardStyle::fromJson(const JsonValue &object) {
    layout::requireObject(object, u"style");
    // d is a default style; every value missing from the JSON takes the matching member of d.
    const CardStyle d;
    CardStyle s;
    s.textColor = readColor(object, u"textColor", d.textColor);
    s.accentColor = readColor(object, u"accentColor", d.accentColor);
    s.secondaryTextColor = readColor(object, u"secondaryTextColor", d.secondaryTextColor);
    s.backgroundColor = readColor(object, u"backgroundColor", d.backgroundColor);
    s.borderColor = readColor(object, u"borderColor", d.borderColor);
    s.borderWidth = readMeasure(object, u"borderWidth", d.borderWidth);
    s.cornerRadius = readMeasure(object, u"cornerRadius", d.cornerRadius);
    s.fontScale = readMeasure(object, u"fontScale", d.fontScale);
    // A missing family name is passed on as empty text to cardFontFamilyFromName.
    s.fontFamily = cardFontFamilyFromName(layout::readString(object, u"fontFamily").value_or(QString()));
    s.backgroundOpacity = readMeasure(object, u"backgroundOpacity", d.backgroundOpacity);
    // The JSON key is padding, and it fills paddingPt.
    s.paddingPt = readMeasure(object, u"padding", d.paddingPt);
    s.showBorder = layout::readBool(object, u"showBorder").value_or(d.showBorder);
    return s;
}

} // namespace tavix::templates
