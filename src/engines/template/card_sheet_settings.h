#pragma once

#include "engines/layout/json_value.h"
#include "engines/layout/page_layout.h"
#include "engines/template/card_element_tweak.h"
#include "engines/template/card_field.h"
#include "engines/template/card_style.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tavix::templates {

// An extra line of the user's own; it prints when visible and its value is not empty.
struct CustomField {
    QString key;
    QString label;
    QString value;
    bool visible = true;

    layout::JsonValue toJson() const;
    // "key" is required; fails with layout::JsonTypeException without it.
    static CustomField fromJson(const layout::JsonValue &object);
    friend bool operator==(const CustomField &, const CustomField &) = default;
};

// Fields in the order they were added, each at most once.
using CardFieldSet = std::vector<CardField>;
// Element adjustments in the order they were added, never holding an identity adjustment.
using CardElementTweaks = std::vector<std::pair<CardElement, CardElementTweak>>;

// The complete design of a sheet of printed cards. Stored as JSON in every batch, as the
// studio's last design and in card presets; the reader accepts designs of older versions.
struct CardSheetSettings {
    QString templateId = QStringLiteral("classic");
    layout::PageLayoutSpec layout;
    CardFieldSet visibleFields{CardField::networkName, CardField::password, CardField::timeLimit,
                               CardField::dataQuota, CardField::serial};
    std::vector<CustomField> customFields;
    CardStyle style;
    QString networkName;
    QString supportPhone;
    QString currency;
    bool hasBackgroundImage = false;
    bool hasLogoImage = false;
    QString backgroundImagePath;
    QString logoImagePath;
    QString labelsLanguage = QStringLiteral("ar");
    bool showTimeMode = true;
    CardElementTweaks elements;
    bool qrCard = false;
    QString loginGateway;
    QString cardThemeId;

    // The field list version the writer stores; older designs get the four basic fields added.
    static constexpr int kFieldsVersion = 2;

    struct Changes {
        std::optional<QString> templateId = std::nullopt;
        std::optional<layout::PageLayoutSpec> layout = std::nullopt;
        std::optional<CardFieldSet> visibleFields = std::nullopt;
        std::optional<std::vector<CustomField>> customFields = std::nullopt;
        std::optional<CardStyle> style = std::nullopt;
        std::optional<QString> networkName = std::nullopt;
        std::optional<QString> supportPhone = std::nullopt;
        std::optional<QString> currency = std::nullopt;
        std::optional<bool> hasBackgroundImage = std::nullopt;
        std::optional<bool> hasLogoImage = std::nullopt;
        std::optional<QString> backgroundImagePath = std::nullopt;
        std::optional<QString> logoImagePath = std::nullopt;
        std::optional<QString> labelsLanguage = std::nullopt;
        std::optional<bool> showTimeMode = std::nullopt;
        std::optional<CardElementTweaks> elements = std::nullopt;
        std::optional<bool> qrCard = std::nullopt;
        std::optional<QString> loginGateway = std::nullopt;
        std::optional<QString> cardThemeId = std::nullopt;
    };
    CardSheetSettings copyWith(const Changes &changes) const;

    // The element's adjustment, or the identity one.
    CardElementTweak tweak(CardElement element) const;
    // True for the fixed field and for the fields in visibleFields.
    bool has(CardField field) const;
    CardSheetSettings toggleField(CardField field, bool on) const;
    // The elements, in the order of `elements`, whose offset is limited on a card of that size.
    std::vector<CardElement> overflowingElements(double cardWidthPt, double cardHeightPt) const;
    CardSheetSettings withoutTweaks() const;
    // Replaces the element's adjustment; the identity removes it.
    CardSheetSettings withTweak(CardElement element, const CardElementTweak &adjustment) const;

    layout::JsonValue toJson() const;
    QString toJsonString() const;
    // Fails with layout::JsonTypeException for a value of the wrong type.
    static CardSheetSettings fromJson(const layout::JsonValue &object);
    // Fails with layout::JsonParseException for text that is not JSON, and with
    // layout::JsonTypeException for JSON that is not an object.
    static CardSheetSettings fromJsonString(const QString &text);

    friend bool operator==(const CardSheetSettings &, const CardSheetSettings &) = default;
};

} // namespace tavix::templates
