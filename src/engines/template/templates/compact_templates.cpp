/*
 * Defines five compact designs. Each constructor hands its id, name and description to
 * DescribedCardTemplate, and each defaultStyle() starts from the common defaults through
 * designStyle. Most build() methods stack a header over the standard body with standardColumn and
 * wrap it in CardWidgets::frame. The ticket draws its own card box with ownCardBox so a stub can
 * sit at its edge. The coupon lays a dashed border over a borderless frame. The scales in each
 * visual() repeat those in its build() so the preview matches the print.
 */
#include "engines/template/templates/compact_templates.h"

#include "engines/template/card_body.h"
#include "engines/template/card_colors.h"
#include "engines/template/card_widgets.h"
#include "engines/template/templates/design_parts.h"

#include <QPainter>
#include <algorithm>

using namespace Qt::StringLiterals;
using tavix::pdf::BlockPtr;

namespace tavix::templates {

MinimalTemplate::MinimalTemplate()
    : DescribedCardTemplate({u"minimal"_s, u"بسيط"_s, u"أقل قدر من العناصر، كود كبير واضح — يوفر الحبر"_s}) {}

CardTemplateVisual MinimalTemplate::visual() const {
    return {.family = CardTemplateFamily::compact,
            .ruleInSecondary = true,
            .headerScale = 0.85,
            .usernameScale = 1.25,
            .centerBody = true};
}

CardStyle MinimalTemplate::defaultStyle() const {
    // The border is removed twice over: zero width and showBorder false, so the outline stays off
    // even if only one of them is later changed.
    return designStyle({.accentColor = 0xFF111111, .borderWidth = 0, .cornerRadius = 0, .showBorder = false});
}

BlockPtr MinimalTemplate::build(const CardRenderContext &c) const {
    // The network name prints small (0.85 × base) and in the secondary colour, leaving the code as
    // the dominant element.
    BlockPtr header = CardWidgets::header(c, c.secondary(), c.baseFont() * 0.85);
    // The body is centred vertically rather than spread, which matches centerBody in visual().
    return CardWidgets::frame(c, standardColumn(c, std::move(header), {}, pdf::MainAxis::center));
}

CompactTemplate::CompactTemplate()
    : DescribedCardTemplate({u"compact"_s, u"مضغوط عملي"_s,
                             u"كود ضخم وسطر واحد للتفاصيل — الأوضح عند الطباعة الكثيفة (6×17 و7×20)"_s}) {}

CardTemplateVisual CompactTemplate::visual() const {
    return {.family = CardTemplateFamily::compact,
            .ruleInSecondary = true,
            .headerScale = 0.8,
            .usernameScale = 1.7};
}

CardStyle CompactTemplate::defaultStyle() const {
    return designStyle({.accentColor = 0xFF1B5E20,
                        .secondaryTextColor = 0xFF616161,
                        .borderColor = 0xFFBDBDBD,
                        .borderWidth = 0.4,
                        .cornerRadius = 3,
                        .paddingPt = 1.5});
}

BlockPtr CompactTemplate::build(const CardRenderContext &c) const {
    // The header shrinks to 0.8 × base so a dense grid has room for the 1.7 × user name.
    BlockPtr header = CardWidgets::header(c, c.secondary(), c.baseFont() * 0.8);
    return CardWidgets::frame(c, standardColumn(c, std::move(header), {.usernameScale = 1.7}));
}

InkSaverTemplate::InkSaverTemplate()
    : DescribedCardTemplate({u"ink_saver"_s, u"موفّر الحبر"_s,
                             u"أبيض وأسود بلا خلفيات — أقل استهلاك للحبر مع بقاء الكود واضحاً"_s}) {}

CardTemplateVisual InkSaverTemplate::visual() const {
    return {.family = CardTemplateFamily::compact,
            .headerRule = true,
            .ruleInSecondary = true,
            .headerScale = 0.78,
            .usernameScale = 1.55};
}

CardStyle InkSaverTemplate::defaultStyle() const {
    return designStyle({.textColor = 0xFF000000,
                        .accentColor = 0xFF000000,
                        .secondaryTextColor = 0xFF666666,
                        .borderWidth = 0.3,
                        .cornerRadius = 0,
                        .paddingPt = 1.5});
}

BlockPtr InkSaverTemplate::build(const CardRenderContext &c) const {
    // The rule is 0.4 high, 55% of the inner width and 0.8 below the header, in the secondary
    // colour. Because `always` is left false, a card without a header gets no rule either.
    BlockPtr header = headerWithRule(CardWidgets::header(c, c.secondary(), c.baseFont() * 0.78),
                                     cardRule(c, 0.4, 0.55, c.secondary(), 0.8));
    return CardWidgets::frame(c, standardColumn(c, std::move(header), {.usernameScale = 1.55}));
}

TicketTemplate::TicketTemplate()
    : DescribedCardTemplate({u"ticket"_s, u"تذكرة مرقّمة"_s,
                             u"شريط جانبي ملوّن بالرقم التسلسلي — يسهّل الفرز والقص بعد الطباعة"_s}) {}

CardTemplateVisual TicketTemplate::visual() const {
    return {
        .family = CardTemplateFamily::compact, .headerScale = 0.8, .usernameScale = 1.45, .ticketStub = true};
}

CardStyle TicketTemplate::defaultStyle() const {
    return designStyle({.textColor = 0xFF102027,
                        .accentColor = 0xFF00838F,
                        .secondaryTextColor = 0xFF546E7A,
                        .borderColor = 0xFF00838F,
                        .borderWidth = 0.5,
                        .paddingPt = 1.5});
}

double TicketTemplate::stubWidth(double cardWidth) {
    // 13% of the card width, kept between 6 and 26. For example, a 100-wide card gives 13, a
    // 40-wide card gives 5.2 and is raised to 6, and a 250-wide card gives 32.5 and is capped at
    // 26.
    return std::clamp(cardWidth * 0.13, 6.0, 26.0);
}

BlockPtr TicketTemplate::build(const CardRenderContext &c) const {
    QString number;
    // The serial wins only when its field is on and its value is non-empty. Otherwise the card id
    // is used when that field is on. If neither applies, `number` stays empty.
    if (c.has(CardField::serial) && !c.v(u"serial"_s).isEmpty()) {
        number = c.v(u"serial"_s);
    } else if (c.has(CardField::cardId)) {
        number = c.v(u"id"_s);
    }
    BlockPtr label;
    // With no number the label stays null. partlyRounded then draws the stub's fill alone.
    if (!number.isEmpty()) {
        // The cardId element's font setting applies, with 0.72 × base as its default size.
        const double size = c.fontFor(CardElement::cardId, c.baseFont() * 0.72);
        label = pdf::align(pdf::fit(pdf::text({CardWidgets::ts(c, number, c.accent(), size, true)})));
        // The QR code stands over the stub's lower end: the number is centred above it.
        const double qr = CardWidgets::qrCorner(c, 0.0, c.safeInset()).height();
        // A bottom padding equal to the QR height pushes the number above the code. When the QR
        // corner has no height, the label keeps the full stub.
        if (qr > 0) {
            label = pdf::box({.padding = QMarginsF(0, 0, 0, qr)}, std::move(label));
        }
    }
    // The stub width is computed once because the QR offset of the body below must add up the same
    // width.
    const double stubW = stubWidth(c.width());
    // Only the width is fixed, and the height follows the row. The fill is the accent lightened by
    // 0.84, and only the right corners are rounded, by the style's corner radius.
    BlockPtr stub = pdf::sized(stubW, std::nullopt,
                               partlyRounded(std::move(label), argbColor(lightenArgb(c.accent(), 0.84)),
                                             c.style().cornerRadius, RoundedSide::right));
    const QColor lineColor = argbColor(c.borderColor());
    // A 0.4-wide strip in the border colour separates the stub from the body. Its width reappears
    // in the QR offset below.
    BlockPtr line = pdf::sized(0.4, std::nullopt, pdf::canvas([lineColor](QPainter &painter, QSizeF size) {
                                   painter.fillRect(QRectF(QPointF(0, 0), size), lineColor);
                               }));
    const double p = c.style().paddingPt;
    BlockPtr header = CardWidgets::header(c, c.accent(), c.baseFont() * 0.8);
    // The offset passed to qrCorner sums what lies before the body in the row: the safe inset, the
    // stub, the 0.4 line and the body's padding. For example, an inset of 2, a stub of 13 and
    // padding of 1.5 give 16.9.
    BlockPtr body = pdf::box({.padding = QMarginsF(p, p, p, p)},
                             standardColumn(c, std::move(header), {.usernameScale = 1.45}, pdf::MainAxis::spaceEvenly,
                                            CardWidgets::qrCorner(c, c.safeInset() + stubW + 0.4 + p)));
    // The stub and the line keep their widths, and the body takes the rest of the row (flex 1).
    // The whole row sits inside the safe inset, over the background image when there is one.
    return ownCardBox(c, pdf::row({{std::move(stub)}, {std::move(line)}, {std::move(body), 1}}),
                      {.inset = c.safeInset(), .withImage = true});
}

CouponTemplate::CouponTemplate()
    : DescribedCardTemplate(
          {u"coupon"_s, u"قسيمة مقصوصة"_s, u"إطار متقطّع كقسيمة تُقص — مناسب للعروض والهدايا"_s}) {}

CardTemplateVisual CouponTemplate::visual() const {
    return {.family = CardTemplateFamily::compact,
            .headerScale = 0.95,
            .usernameScale = 1.35,
            .frame = CardFrameStyle::dashed};
}

CardStyle CouponTemplate::defaultStyle() const {
    // A border width of 0 keeps any solid outline away from the coupon; its border colour serves
    // the dashed outline drawn in build().
    return designStyle(
        {.accentColor = 0xFFE65100, .borderColor = 0xFFFFCC80, .borderWidth = 0, .cornerRadius = 5});
}

BlockPtr CouponTemplate::build(const CardRenderContext &c) const {
    BlockPtr header = CardWidgets::header(c, c.accent(), c.baseFont() * 0.95);
    // The frame is drawn without its border, and the dashed border is stacked on top of it, so the
    // card shows only the dashes.
    return pdf::stack({CardWidgets::frame(c, standardColumn(c, std::move(header)), {.border = false}),
                       CardWidgets::dashedBorder(c)});
}

} // namespace tavix::templates
