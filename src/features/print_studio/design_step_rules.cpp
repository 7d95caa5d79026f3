/*
 * Holds the design step's rules as plain functions over values, so each can be checked without a
 * window or a controller. Pictures are refused by size first and then by a full decode. Field
 * hints and the logo chip's switch each read a single StudioState. The colour and slider tables
 * map the view's keys to CardStyle members through member pointers, and withStyleValue and
 * withStyleColor use those same tables to write one value into a copied style.
 */
#include "features/print_studio/design_step_rules.h"

#include "domain/cards/card_time_unit.h"
#include "engines/template/templates/template_registry.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::studio {

using templates::CardField;

QString pictureTooLargeText() { return u"الصورة أكبر من 2MB — صغّرها أولاً حتى لا يتضخم ملف الـ PDF"_s; }

QString notAnImageText() { return u"الملف المختار ليس صورة — اختر صورة PNG أو JPG"_s; }

// QFileInfo::fileName drops the folders first, so a dot in a directory never counts: "/a.b/logo"
// gives "logo" and then "img", "Photo.JPG" gives "jpg", and "x.tar.gz" gives "gz".
QString pictureExtension(const QString &fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    // "logo." has nothing after its dot; it is stored like a name without one.
    return ext.isEmpty() ? u"img"_s : ext;
}

std::optional<QString> pictureRefusal(const QByteArray &bytes) {
    // The size is checked before any decoding, so an oversized file is refused without being read
    // as an image.
    if (bytes.size() > maxPictureBytes) {
        return pictureTooLargeText();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // read() decodes the whole image, not just its header; a null image means no Qt image reader
    // could decode the bytes.
    if (reader.read().isNull()) {
        return notAnImageText();
    }
    return std::nullopt;
}

std::optional<QString> fieldHint(CardField field, const StudioState &state) {
    const templates::CardSheetSettings &s = state.settings;
    const GenerationParams &p = state.params;
    switch (field) {
    case CardField::logo:
        if (!state.logoImage) {
            return u"ارفع شعاراً من قسم الشكل أولاً"_s;
        }
        break;
    case CardField::supportPhone:
        if (s.supportPhone.trimmed().isEmpty()) {
            return u"أدخل رقم الدعم في هوية الشبكة أولاً"_s;
        }
        break;
    case CardField::price:
        // !(unitPrice > 0) holds for zero, negative and NaN prices; the hint appears only when
        // there is also no result yet.
        if (!(p.unitPrice > 0) && !state.result) {
            return u"أدخل سعر البيع أولاً"_s;
        }
        break;
    case CardField::networkName:
        if (s.networkName.trimmed().isEmpty()) {
            return u"اكتب اسم الشبكة في هوية الشبكة أولاً"_s;
        }
        break;
    case CardField::profile:
        if (p.profile.trimmed().isEmpty()) {
            return u"اختر البروفايل أولاً"_s;
        }
        break;
    case CardField::password:
        if (p.codeMode == batch::CardCodeMode::usernameOnly) {
            return u"نمط الكارت الحالي بلا كلمة مرور"_s;
        }
        break;
    case CardField::dataQuota:
        if (p.dataLabel().trimmed().isEmpty()) {
            return u"لم تُحدَّد سعة لهذه الدفعة"_s;
        }
        break;
    case CardField::timeLimit:
        if (cards::card_time_unit::labelOf(p.timeAmount, p.timeUnit).trimmed().isEmpty()) {
            return u"لم يُحدَّد زمن لهذه الدفعة"_s;
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

bool fieldChipEnabled(CardField field, const StudioState &state) {
    // Every field but the logo is always enabled; the logo chip is enabled with a logo picture, or
    // while the logo is already printed, so it can still be switched off.
    return field != CardField::logo || state.logoImage || state.settings.has(CardField::logo);
}

QString templateGroupTitle() {
    return u"القالب ("_s + QString::number(templates::TemplateRegistry::all().size()) + u" قالباً)"_s;
}

QString styleValueText(const QString &key, double value) {
    if (key == u"fontScale") {
        return u"×"_s + QString::number(value, 'f', 2);
    }
    if (key == u"cornerRadius") {
        return QString::number(value, 'f', 0);
    }
    if (key == u"borderWidth") {
        return QString::number(value, 'f', 2) + u" pt"_s;
    }
    if (key == u"paddingPt") {
        return QString::number(value, 'f', 1) + u" pt"_s;
    }
    if (key == u"backgroundOpacity") {
        // The opacity is a 0..1 fraction shown as a whole percent: 0.5 gives "50%". An unknown key
        // falls through to QString::number's default form.
        return QString::number(std::lround(value * 100)) + u"%"_s;
    }
    return QString::number(value);
}

const std::vector<StyleColorControl> &styleColorControls() {
    using templates::CardStyle;
    // A function-local static is built once on the first call and kept for the whole program, so
    // the returned reference stays valid; this order is the order of the colour rows.
    static const std::vector<StyleColorControl> controls{
        {u"accentColor"_s, u"اللون المميز (العناوين والزخرفة)"_s, &CardStyle::accentColor},
        {u"backgroundColor"_s, u"لون الخلفية"_s, &CardStyle::backgroundColor},
        {u"textColor"_s, u"لون النص"_s, &CardStyle::textColor},
        {u"secondaryTextColor"_s, u"لون النص الثانوي"_s, &CardStyle::secondaryTextColor},
        {u"borderColor"_s, u"لون الإطار"_s, &CardStyle::borderColor},
    };
    return controls;
}

const std::vector<StyleNumberControl> &styleNumberControls() {
    using templates::CardStyle;
    // Each slider's step is (max − min) / divisions: fontScale moves by 0.05, cornerRadius by 1,
    // borderWidth by 0.25, paddingPt by 0.5, and backgroundOpacity by 0.05.
    static const std::vector<StyleNumberControl> controls{
        {u"fontScale"_s, u"حجم الخط"_s, 0.6, 1.6, 20, &CardStyle::fontScale},
        {u"cornerRadius"_s, u"استدارة الزوايا"_s, 0, 14, 14, &CardStyle::cornerRadius},
        {u"borderWidth"_s, u"سماكة الإطار"_s, 0, 3, 12, &CardStyle::borderWidth},
        {u"paddingPt"_s, u"المسافات الداخلية"_s, 0, 12, 24, &CardStyle::paddingPt},
        {u"backgroundOpacity"_s, u"شفافية صورة الخلفية"_s, 0, 1, 20, &CardStyle::backgroundOpacity},
    };
    return controls;
}

templates::CardStyle withStyleValue(templates::CardStyle style, const QString &key, double value) {
    // The style comes in by value and is written through the matching control's member pointer; a
    // key that matches no control returns the copy unchanged.
    for (const StyleNumberControl &control : styleNumberControls()) {
        if (control.key == key) {
            style.*control.field = value;
        }
    }
    return style;
}

templates::CardStyle withStyleColor(templates::CardStyle style, const QString &key, templates::Argb argb) {
    for (const StyleColorControl &control : styleColorControls()) {
        if (control.key == key) {
            style.*control.field = argb;
        }
    }
    return style;
}

std::optional<templates::CustomField> customFieldFrom(const QString &label, const QString &value, qint64 nowMs) {
    const QString l = label.trimmed();
    const QString v = value.trimmed();
    if (l.isEmpty() || v.isEmpty()) {
        return std::nullopt;
    }
    templates::CustomField field;
    // The key is "cf_" followed by the given milliseconds, so nowMs 42 gives "cf_42"; the stored
    // label and value are the trimmed texts.
    field.key = u"cf_"_s + QString::number(nowMs);
    field.label = l;
    field.value = v;
    field.visible = true;
    return field;
}

} // namespace tavix::studio
