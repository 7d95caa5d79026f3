#pragma once

#include "engines/template/card_field.h"
#include "engines/template/card_sheet_settings.h"
#include "features/print_studio/studio_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavix::studio {

// The design step's words and rules, kept out of the view so they can be checked without a
// window.

// The largest picture a design takes: 2 MiB. Bigger ones make every PDF of the design heavy.
inline constexpr qint64 maxPictureBytes = 2 * 1024 * 1024;
QString pictureTooLargeText();
QString notAnImageText();
// The stored extension of a picked file: what follows the name's last ".", lower-cased, else "img".
QString pictureExtension(const QString &fileName);
// Why a picture's bytes cannot go into the design: too large, or not a picture a card can draw.
std::optional<QString> pictureRefusal(const QByteArray &bytes);

// Why a printed field would come out empty on the next batch; none when it prints.
std::optional<QString> fieldHint(templates::CardField field, const StudioState &state);
// The field chip of the logo cannot be switched on before a logo is chosen.
bool fieldChipEnabled(templates::CardField field, const StudioState &state);

// "القالب (20 قالباً)".
QString templateGroupTitle();

// The style's colour rows and sliders: the key the view names them by, the label, the range
// with its steps for a slider, and the field of the style.
struct StyleColorControl {
    QString key;
    QString label;
    templates::Argb templates::CardStyle::*field;
};
struct StyleNumberControl {
    QString key;
    QString label;
    double min;
    double max;
    int divisions;
    double templates::CardStyle::*field;
};
// "accentColor", "backgroundColor", "textColor", "secondaryTextColor", "borderColor".
const std::vector<StyleColorControl> &styleColorControls();
// "fontScale", "cornerRadius", "borderWidth", "paddingPt", then "backgroundOpacity".
const std::vector<StyleNumberControl> &styleNumberControls();

// The value shown at the end of a style slider.
QString styleValueText(const QString &key, double value);
// The style with one slider value or one colour replaced; an unknown key changes nothing.
templates::CardStyle withStyleValue(templates::CardStyle style, const QString &key, double value);
templates::CardStyle withStyleColor(templates::CardStyle style, const QString &key, templates::Argb argb);

// A new custom field from the dialog's texts, trimmed; none while either is blank.
std::optional<templates::CustomField> customFieldFrom(const QString &label, const QString &value, qint64 nowMs);

} // namespace tavix::studio
