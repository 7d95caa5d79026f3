/*
 * Converts a card sheet design to and from JSON and makes edited copies of it. Each edit method
 * (copyWith, toggleField, withTweak, withoutTweaks) returns a new value and leaves the original
 * untouched. The helpers keep the two list rules the header states: a field appears at most once
 * in visibleFields, and elements never holds an identity adjustment. The reader fills most missing
 * keys with the struct's own defaults. The writer always stores the current fields version, so a
 * design written here and read back does not get the basic fields added a second time.
 */
#include "engines/template/card_sheet_settings.h"

#include "engines/layout/json_read.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using tavix::layout::JsonValue;
using tavix::layout::readArray;
using tavix::layout::readBool;
using tavix::layout::readNumber;
using tavix::layout::readObject;
using tavix::layout::readString;

namespace tavix::templates {

namespace {

// Appends only when absent, so a duplicate keeps its first position: adding password to [serial,
// password] leaves the list unchanged.
void addField(CardFieldSet &set, CardField field) {
    if (std::find(set.begin(), set.end(), field) == set.end()) {
        set.push_back(field);
    }
}

// A missing or empty fields list gives an empty set before the version check below.
CardFieldSet readFields(const JsonValue &object) {
    CardFieldSet fields;
    if (const JsonValue *list = readArray(object, u"fields")) {
        for (const JsonValue &item : list->toArray()) {
            // Only texts can name a field; anything else names none and is dropped.
            if (const auto field = cardFieldFromName(item.toString()); item.isString() && field) {
                addField(fields, *field);
            }
        }
    }
    // A design without a version counts as version 1. Truncation makes 1.9 still older than 2, so
    // such a design gets the basic fields too.
    const double version = readNumber(object, u"fieldsVersion").value_or(1);
    // Older designs gain the four basic fields at the end, each only if absent: [serial] with no
    // version becomes [serial, networkName, password, timeLimit, dataQuota]. A design at version 2
    // or later keeps its list as stored, even an empty one.
    if (std::trunc(version) < CardSheetSettings::kFieldsVersion) {
        for (CardField field : {CardField::networkName, CardField::password, CardField::timeLimit,
                                CardField::dataQuota}) {
            addField(fields, field);
        }
    }
    return fields;
}

// Replaces the element's entry in place, adds it at the end, or removes it for the identity.
void setTweak(CardElementTweaks &elements, CardElement element, const CardElementTweak &tweak) {
    // Only the first entry for the element is looked at.
    auto existing = std::find_if(elements.begin(), elements.end(),
                                 [&](const auto &entry) { return entry.first == element; });
    if (tweak.isIdentity()) {
        if (existing != elements.end()) {
            elements.erase(existing);
        }
    } else if (existing != elements.end()) {
        existing->second = tweak;
    } else {
        elements.emplace_back(element, tweak);
    }
}

CardElementTweaks readElements(const JsonValue &object) {
    CardElementTweaks elements;
    const JsonValue *members = object.find(u"elements");
    // An elements member that is missing or not an object gives no adjustments; so do entries
    // below whose name is unknown or whose value is not an object.
    if (!members || !members->isObject()) {
        return elements;
    }
    for (const auto &[name, value] : members->toObject()) {
        const std::optional<CardElement> element = cardElementFromName(name);
        if (!element || !value.isObject()) {
            continue;
        }
        // Going through setTweak drops identity adjustments, and a name met twice replaces the
        // earlier entry in its place.
        setTweak(elements, *element, CardElementTweak::fromJson(value));
    }
    return elements;
}

} // namespace

JsonValue CustomField::toJson() const {
    return JsonValue::Object{{u"key"_s, key}, {u"label"_s, label}, {u"value"_s, value}, {u"visible"_s, visible}};
}

CustomField CustomField::fromJson(const JsonValue &object) {
    // Only the key is required; the label and value default to empty text and visibility defaults
    // to true.
    layout::requireObject(object, u"customFields");
    const std::optional<QString> key = readString(object, u"key");
    if (!key) {
        throw layout::JsonTypeException(u"key"_s, u"نصاً"_s);
    }
    CustomField field;
    field.key = *key;
    field.label = readString(object, u"label").value_or(QString());
    field.value = readString(object, u"value").value_or(QString());
    field.visible = readBool(object, u"visible").value_or(true);
    return field;
}

// Each member not set in the changes keeps this design's value.
CardSheetSettings CardSheetSettings::copyWith(const Changes &c) const {
    CardSheetSettings s = *this;
    s.templateId = c.templateId.value_or(templateId);
    s.layout = c.layout.value_or(layout);
    s.visibleFields = c.visibleFields.value_or(visibleFields);
    s.customFields = c.customFields.value_or(customFields);
    s.style = c.style.value_or(style);
    s.networkName = c.networkName.value_or(networkName);
    s.supportPhone = c.supportPhone.value_or(supportPhone);
    s.currency = c.currency.value_or(currency);
    s.hasBackgroundImage = c.hasBackgroundImage.value_or(hasBackgroundImage);
    s.hasLogoImage = c.hasLogoImage.value_or(hasLogoImage);
    s.backgroundImagePath = c.backgroundImagePath.value_or(backgroundImagePath);
    s.logoImagePath = c.logoImagePath.value_or(logoImagePath);
    s.labelsLanguage = c.labelsLanguage.value_or(labelsLanguage);
    s.showTimeMode = c.showTimeMode.value_or(showTimeMode);
    s.elements = c.elements.value_or(elements);
    s.qrCard = c.qrCard.value_or(qrCard);
    s.loginGateway = c.loginGateway.value_or(loginGateway);
    s.cardThemeId = c.cardThemeId.value_or(cardThemeId);
    return s;
}

// Returns the first matching entry; an element without one gets a default-constructed adjustment.
CardElementTweak CardSheetSettings::tweak(CardElement element) const {
    for (const auto &[e, t] : elements) {
        if (e == element) {
            return t;
        }
    }
    return {};
}

bool CardSheetSettings::has(CardField field) const {
    // Fixed fields count as shown whatever visibleFields holds.
    return isFixedCardField(field) ||
           std::find(visibleFields.begin(), visibleFields.end(), field) != visibleFields.end();
}

CardSheetSettings CardSheetSettings::toggleField(CardField field, bool on) const {
    // Fixed fields cannot be switched, so the design comes back unchanged.
    if (isFixedCardField(field)) {
        return *this;
    }
    CardSheetSettings copy = *this;
    // Switching on appends at the end if absent; switching off removes every occurrence.
    if (on) {
        addField(copy.visibleFields, field);
    } else {
        std::erase(copy.visibleFields, field);
    }
    return copy;
}

std::vector<CardElement> CardSheetSettings::overflowingElements(double cardWidthPt, double cardHeightPt) const {
    std::vector<CardElement> overflowing;
    for (const auto &[element, t] : elements) {
        // An element counts when its offset on a card of this size had to be clamped.
        if (t.offsetPt(cardWidthPt, cardHeightPt).clamped) {
            overflowing.push_back(element);
        }
    }
    return overflowing;
}

CardSheetSettings CardSheetSettings::withoutTweaks() const {
    CardSheetSettings copy = *this;
    copy.elements.clear();
    return copy;
}

CardSheetSettings CardSheetSettings::withTweak(CardElement element, const CardElementTweak &adjustment) const {
    CardSheetSettings copy = *this;
    setTweak(copy.elements, element, adjustment);
    return copy;
}

JsonValue CardSheetSettings::toJson() const {
    JsonValue::Array fields;
    for (CardField field : visibleFields) {
        fields.emplace_back(cardFieldName(field));
    }
    JsonValue::Array custom;
    for (const CustomField &field : customFields) {
        custom.push_back(field.toJson());
    }
    // fieldsVersion is always the current version, so reading this JSON back never adds the basic
    // fields again.
    JsonValue::Object object{
        {u"templateId"_s, templateId},
        {u"layout"_s, layout.toJson()},
        {u"fields"_s, std::move(fields)},
        {u"fieldsVersion"_s, kFieldsVersion},
        {u"customFields"_s, std::move(custom)},
        {u"style"_s, style.toJson()},
        {u"networkName"_s, networkName},
        {u"supportPhone"_s, supportPhone},
        {u"currency"_s, currency},
        {u"hasBackgroundImage"_s, hasBackgroundImage},
        {u"hasLogoImage"_s, hasLogoImage},
        {u"backgroundImagePath"_s, backgroundImagePath},
        {u"logoImagePath"_s, logoImagePath},
        {u"labelsLanguage"_s, labelsLanguage},
        {u"showTimeMode"_s, showTimeMode},
    };
    // The optional keys below are written only when they differ from what the reader assumes for a
    // missing key, so leaving them out changes nothing on a round trip.
    if (qrCard) {
        object.emplace_back(u"qrCard"_s, true);
    }
    if (!loginGateway.isEmpty()) {
        object.emplace_back(u"loginGateway"_s, loginGateway);
    }
    if (!cardThemeId.isEmpty()) {
        object.emplace_back(u"cardThemeId"_s, cardThemeId);
    }
    JsonValue::Object tweaks;
    for (const auto &[element, t] : elements) {
        // Identity adjustments are left out of the JSON.
        if (!t.isIdentity()) {
            tweaks.emplace_back(cardElementName(element), t.toJson());
        }
    }
    if (!tweaks.empty()) {
        object.emplace_back(u"elements"_s, std::move(tweaks));
    }
    return object;
}

QString CardSheetSettings::toJsonString() const { return QString::fromUtf8(toJson().toJson()); }

CardSheetSettings CardSheetSettings::fromJson(const JsonValue &object) {
    // Fails for a value that is not an object before any member is read.
    layout::requireObject(object, u"settings");
    CardSheetSettings s;
    // The scalar defaults here match the struct's initialisers; visibleFields is the exception and
    // comes from readFields.
    s.templateId = readString(object, u"templateId").value_or(u"classic"_s);
    if (const JsonValue *layoutObject = readObject(object, u"layout")) {
        s.layout = layout::PageLayoutSpec::fromJson(*layoutObject);
    }
    // A design with neither fields nor fieldsVersion gets the four basic fields but not serial,
    // unlike a new default design, which also shows serial.
    s.visibleFields = readFields(object);
    if (const JsonValue *list = readArray(object, u"customFields")) {
        for (const JsonValue &item : list->toArray()) {
            // A single custom field without a key makes the whole read fail.
            s.customFields.push_back(CustomField::fromJson(item));
        }
    }
    if (const JsonValue *style = readObject(object, u"style")) {
        s.style = CardStyle::fromJson(*style);
    }
    s.networkName = readString(object, u"networkName").value_or(QString());
    s.supportPhone = readString(object, u"supportPhone").value_or(QString());
    s.currency = readString(object, u"currency").value_or(QString());
    s.hasBackgroundImage = readBool(object, u"hasBackgroundImage").value_or(false);
    s.hasLogoImage = readBool(object, u"hasLogoImage").value_or(false);
    s.backgroundImagePath = readString(object, u"backgroundImagePath").value_or(QString());
    s.logoImagePath = readString(object, u"logoImagePath").value_or(QString());
    s.labelsLanguage = readString(object, u"labelsLanguage").value_or(u"ar"_s);
    s.showTimeMode = readBool(object, u"showTimeMode").value_or(true);
    s.qrCard = readBool(object, u"qrCard").value_or(false);
    s.loginGateway = readString(object, u"loginGateway").value_or(QString());
    s.cardThemeId = readString(object, u"cardThemeId").value_or(QString());
    s.elements = readElements(object);
    return s;
}

CardSheetSettings CardSheetSettings::fromJsonString(const QString &text) {
    // Parses the text as UTF-8 JSON and hands the result to fromJson.
    return fromJson(JsonValue::parse(text.toUtf8()));
}

} // namespace tavix::templates
