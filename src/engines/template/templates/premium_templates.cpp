/*
 * Builds the premium and seasonal designs. The premium and certificate designs write their own
 * build(). GradientCardTemplate instead stores a visual, a style and a look fixed at construction
 * and draws from them. The gradient designs and SeasonalCardTemplate only pass constants to it,
 * with their traits and styles made by gradientVisual and gradientStyle. The seasonal subclasses
 * differ only in their texts, gradient end, motif and colours.
 */
#include "engines/template/templates/premium_templates.h"

#include "engines/template/card_colors.h"
#include "engines/template/card_widgets.h"
#include "engines/template/templates/design_parts.h"
#include "engines/template/templates/seasonal_templates.h"

using namespace Qt::StringLiterals;
using tavix::pdf::BlockPtr;

namespace tavix::templates {

namespace {

constexpr Argb kWhite = 0xFFFFFFFF;

// The traits the gradient and seasonal designs share.
CardTemplateVisual gradientVisual(CardTemplateFamily family, Argb gradientTo, CardMotif motif,
                                  double usernameScale) {
    // Every design built from this shares a header rule, a 1.05 header scale and a user name in
    // the text colour. Only the family, gradient end, motif and user name scale vary.
    return {.family = family,
            .gradientTo = gradientTo,
            .headerRule = true,
            .headerScale = 1.05,
            .usernameScale = usernameScale,
            .usernameInTextColor = true,
            .motif = motif};
}

// The style the gradient and seasonal designs share: white text, 0.8 or 0.7 borders.
CardStyle gradientStyle(Argb accent, Argb secondary, Argb background, Argb border, double borderWidth,
                        double cornerRadius) {
    // The text colour is always white. The other colours, the border width and the corner radius
    // come from the caller.
    return designStyle({.textColor = kWhite,
                        .accentColor = accent,
                        .secondaryTextColor = secondary,
                        .backgroundColor = background,
                        .borderColor = border,
                        .borderWidth = borderWidth,
                        .cornerRadius = cornerRadius});
}

} // namespace

PremiumTemplate::PremiumTemplate()
    : DescribedCardTemplate(
          {u"premium"_s, u"بريميوم"_s, u"تدرج كحلي داكن ولمسات ذهبية — للباقات المميزة"_s}) {}

CardTemplateVisual PremiumTemplate::visual() const {
    // The gradient end and rule colour are fixed constants, matching the ones build() uses.
    return {.family = CardTemplateFamily::premium,
            .gradientTo = kGradientEnd,
            .headerRule = true,
            .ruleColor = kGold,
            .headerScale = 1.05,
            .usernameScale = 1.25,
            .usernameInTextColor = true};
}

CardStyle PremiumTemplate::defaultStyle() const {
    return designStyle({.textColor = kWhite,
                        .accentColor = kGold,
                        .secondaryTextColor = 0xFFCFD8DC,
                        .backgroundColor = 0xFF0B1E3A,
                        .borderColor = kGold,
                        .borderWidth = 1.0,
                        .cornerRadius = 8});
}

BlockPtr PremiumTemplate::build(const CardRenderContext &c) const {
    // Both the header and the rule use kGold regardless of the style's accent. The rule is 0.6
    // high, half the inner width and 1 below the header.
    BlockPtr header =
        headerWithRule(CardWidgets::header(c, kGold, c.baseFont() * 1.05), cardRule(c, 0.6, 0.5, kGold, 1));
    // Text and values are forced to white, ignoring the style's text colour.
    BlockPtr body = standardColumn(c, std::move(header), {.textColor = kWhite, .valueColor = kWhite});
    CardFrameOptions options;
    // The gradient always ends in the navy of the design, whatever the background.
    if (c.background().isNull()) {
        // The gradient runs from the context's background colour to kGradientEnd. When there is a
        // background image, the options stay at their defaults.
        options.gradient = CardGradient{argbColor(c.bgColor()), argbColor(kGradientEnd)};
    }
    return CardWidgets::frame(c, std::move(body), options);
}

CertificateTemplate::CertificateTemplate()
    : DescribedCardTemplate(
          {u"certificate"_s, u"شهادة"_s, u"إطاران متداخلان بلمسة ذهبية — أفخم شكل للطباعة الملوّنة"_s}) {}

CardTemplateVisual CertificateTemplate::visual() const {
    return {.family = CardTemplateFamily::premium,
            .headerRule = true,
            .headerScale = 1.0,
            .usernameScale = 1.3,
            .centerBody = true,
            .frame = CardFrameStyle::doubleLine};
}

CardStyle CertificateTemplate::defaultStyle() const {
    return designStyle({.textColor = 0xFF2E2A20,
                        .accentColor = 0xFFB8860B,
                        .secondaryTextColor = 0xFF8D6E63,
                        .backgroundColor = 0xFFFDF8EC,
                        .borderColor = 0xFFB8860B,
                        .borderWidth = 0.9,
                        .cornerRadius = 3});
}

BlockPtr CertificateTemplate::build(const CardRenderContext &c) const {
    // The rule is drawn even without a header: it is part of the certificate's ornament.
    BlockPtr header = headerWithRule(CardWidgets::header(c, c.accent(), c.baseFont()),
                                     cardRule(c, 0.5, 0.45, c.accent(), 1), true);
    // The body is centred rather than spread, which matches centerBody in visual().
    BlockPtr body = standardColumn(c, std::move(header), {}, pdf::MainAxis::center);
    // The inner frame in the accent colour is stacked over the framed card. Together they give the
    // double outline named in visual().
    return pdf::stack({CardWidgets::frame(c, std::move(body)), CardWidgets::innerFrame(c, c.accent())});
}

// The three values are stored as given and read by build(): the visual for the motif and gradient,
// the style for the background it passes on, and the look for rule and user name sizes.
GradientCardTemplate::GradientCardTemplate(CardTemplateInfo info, CardTemplateVisual visual, CardStyle style,
                                           Look look)
    : DescribedCardTemplate(std::move(info))
    , m_visual(visual)
    , m_style(style)
    , m_look(look) {}

BlockPtr GradientCardTemplate::build(const CardRenderContext &c) const {
    // The rule's height and width fraction come from the look, and its colour from the context's
    // accent.
    BlockPtr header = headerWithRule(CardWidgets::header(c, c.accent(), c.baseFont() * 1.05),
                                     cardRule(c, m_look.ruleHeight, m_look.ruleFraction, c.accent(), 1));
    // Text and values follow the context's text colour, so a user-chosen colour replaces the
    // style's default white.
    BlockPtr body = standardColumn(
        c, std::move(header),
        {.textColor = c.textColor(), .usernameScale = m_look.usernameScale, .valueColor = c.textColor()});
    // The motif is drawn first, under the body, in the accent colour.
    BlockPtr layers = pdf::stack({CardWidgets::motifLayer(c, m_visual.motif, c.accent()), std::move(body)});
    // The frame gets the context's background colour plus a gradient from gradientFor. That call
    // is given this design's visual and its own default background colour.
    return CardWidgets::frame(c, std::move(layers),
                              {.background = c.bgColor(),
                               .gradient = CardWidgets::gradientFor(c, m_visual, m_style.backgroundColor)});
}

// The empty braces leave the look at its defaults; only seasonal designs set it explicitly.
GradientRoyalTemplate::GradientRoyalTemplate()
    : GradientCardTemplate({u"gradient_royal"_s, u"تدرّج ملكي"_s,
                            u"بنفسجي متدرّج بلمسة ذهبية وزاوية مزخرفة — للباقات المميزة"_s},
                           gradientVisual(CardTemplateFamily::premium, 0xFF7E57C2, CardMotif::corner, 1.35),
                           gradientStyle(0xFFFFD54F, 0xFFE3D9F7, 0xFF311B92, 0xFFFFD54F, 0.8, 8), {}) {}

GradientSunsetTemplate::GradientSunsetTemplate()
    : GradientCardTemplate({u"gradient_sunset"_s, u"تدرّج غروب"_s,
                            u"تدرّج برتقالي دافئ وموجة خفيفة — لافت على الرفوف وفي الواجهات"_s},
                           gradientVisual(CardTemplateFamily::premium, 0xFFFF8A65, CardMotif::wave, 1.35),
                           gradientStyle(0xFFFFF3E0, 0xFFFFE0B2, 0xFFBF360C, 0xFFFFAB91, 0.8, 8), {}) {}

GradientAquaTemplate::GradientAquaTemplate()
    : GradientCardTemplate(
          {u"gradient_aqua"_s, u"تدرّج فيروزي"_s, u"أخضر مزرق متدرّج بموجة خفيفة — مريح للعين وواضح الطباعة"_s},
          gradientVisual(CardTemplateFamily::premium, 0xFF26A69A, CardMotif::wave, 1.35),
          gradientStyle(0xFFCCFF90, 0xFFB2DFDB, 0xFF004D40, 0xFF80CBC4, 0.8, 8), {}) {}

// Seasonal designs fix the family to seasonal and the user name scale to 1.3 in both the visual
// and the look, so preview and print agree. The rule is 0.5 high over 45% of the inner width.
SeasonalCardTemplate::SeasonalCardTemplate(CardTemplateInfo info, Argb gradientTo, CardMotif motif,
                                           CardStyle style)
    : GradientCardTemplate(std::move(info),
                           gradientVisual(CardTemplateFamily::seasonal, gradientTo, motif, 1.3), style,
                           {.ruleHeight = 0.5, .ruleFraction = 0.45, .usernameScale = 1.3}) {}

// Like the other two seasonal designs, it uses a 0.7 border. Its accent and border share one
// colour.
RamadanTemplate::RamadanTemplate()
    : SeasonalCardTemplate(
          {u"ramadan"_s, u"رمضان كريم"_s, u"هلال وفانوس ونجوم على خلفية ليلية — ولون الزخرفة قابل للتغيير"_s},
          0xFF3949AB, CardMotif::ramadan,
          gradientStyle(0xFFFFD54F, 0xFFD7CCC8, 0xFF1A237E, 0xFFFFD54F, 0.7, 7)) {}

EidTemplate::EidTemplate()
    : SeasonalCardTemplate(
          {u"eid"_s, u"عيد مبارك"_s, u"نجوم وقصاصات احتفالية — غيّر اللون المميز ليناسب أي مناسبة"_s},
          0xFF43A047, CardMotif::eid, gradientStyle(0xFFFFF176, 0xFFC8E6C9, 0xFF1B5E20, 0xFFFFF176, 0.7, 7)) {
}

// Accent, text and border are all white here, so the rule and motif, both drawn in the accent,
// print white too.
FootballTemplate::FootballTemplate()
    : SeasonalCardTemplate(
          {u"football"_s, u"كرة القدم"_s, u"كرة وشريط ملعب — لمقاهي البث والمباريات، بألوان قابلة للتبديل"_s},
          0xFF2E7D32, CardMotif::football,
          gradientStyle(0xFFFFFFFF, 0xFFDCEDC8, 0xFF0B5D1E, 0xFFFFFFFF, 0.7, 6)) {}

} // namespace tavix::templates
