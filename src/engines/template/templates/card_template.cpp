/*
 * Maps each template family to its studio label and forwards a visual's gradient resolution to the
 * shared colour helper. Both are used by the studio and by the designs' drawing code.
 */
#include "engines/template/templates/card_template.h"

#include "engines/template/card_colors.h"

using namespace Qt::StringLiterals;

namespace tavix::templates {

// Each enum value has its own label, so a new family needs a case here or it gets the empty
// fallback.
QString cardTemplateFamilyLabel(CardTemplateFamily family) {
    switch (family) {
    case CardTemplateFamily::basic:
        return u"أساسية"_s;
    case CardTemplateFamily::compact:
        return u"عملية وموفّرة للحبر"_s;
    case CardTemplateFamily::premium:
        return u"فاخرة بتدرّجات"_s;
    case CardTemplateFamily::seasonal:
        return u"مناسبات"_s;
    }
    // Reached only for a value outside the enum, such as one cast from a stored integer.
    return QString();
}

// Passes this visual's gradientTo together with both backgrounds to templates::resolvedGradientTo.
std::optional<Argb> CardTemplateVisual::resolvedGradientTo(Argb background, Argb defaultBackground) const {
    return templates::resolvedGradientTo(gradientTo, background, defaultBackground);
}

} // namespace tavix::templates
