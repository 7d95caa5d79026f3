/*
 * The classic design builds its header, spreads the standard body evenly, keeps it clear of the QR
 * corner and wraps it in the standard frame. Its visual() repeats the same scales so the studio
 * preview matches the PDF.
 */
#include "engines/template/templates/classic_template.h"

#include "engines/template/card_body.h"
#include "engines/template/card_widgets.h"

using namespace Qt::StringLiterals;

namespace tavix::templates {

QString ClassicTemplate::name() const { return u"كلاسيكي"_s; }

QString ClassicTemplate::description() const {
    return u"تصميم تقليدي واضح بإطار رمادي — الأنسب للطباعة بالأبيض والأسود"_s;
}

CardTemplateVisual ClassicTemplate::visual() const {
    // These values must agree with build(): header at 1.05 × base and a labelled, not enlarged,
    // user name.
    return {.family = CardTemplateFamily::basic, .headerScale = 1.05, .bigUsername = false, .usernameScale = 1.25};
}

// The header takes the accent colour. The body's blocks are spread evenly over the height while
// leaving room for the frame's QR corner.
pdf::BlockPtr ClassicTemplate::build(const CardRenderContext &c) const {
    pdf::BlockPtr header = CardWidgets::header(c, c.accent(), c.baseFont() * 1.05);
    pdf::BlockPtr body = cardBody(CardWidgets::standardBody(c, std::move(header), {.bigUsername = false}),
                                  pdf::MainAxis::spaceEvenly, CardWidgets::qrCorner(c));
    return CardWidgets::frame(c, std::move(body));
}

} // namespace tavix::templates
