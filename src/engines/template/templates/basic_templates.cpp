/*
 * Defines the basic card designs: each gives its visual traits and default colours, and builds one
 * card block from CardWidgets and the design-part helpers. Modern and Band draw their own accent
 * bar or side band and wrap everything with ownCardBox. Custom, and Dark, which only changes
 * Custom's colours and line colour, put the standard column in CardWidgets::frame. Table and Boxes
 * share headedBody, which stacks the header, their body and the footer inside the frame.
 */
#include "engines/template/templates/basic_templates.h"

#include "engines/template/card_colors.h"
#include "engines/template/templates/design_parts.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using tavix::pdf::BlockPtr;

namespace tavix::templates {

namespace {

constexpr Argb kWhite = 0xFFFFFFFF;

// The name is printed only when the card's field selection includes it; otherwise the empty result
// sends the designs to their logo or spacer branches.
QString printedNetworkName(const CardRenderContext &c) {
    return c.has(CardField::networkName) ? c.settings().networkName : QString();
}

} // namespace

ModernTemplate::ModernTemplate()
    : DescribedCardTemplate({u"modern"_s, u"عصري"_s, u"شريط علوي بلون الشبكة وكود كبير في المنتصف"_s}) {}

CardTemplateVisual ModernTemplate::visual() const {
    return {.family = CardTemplateFamily::basic, .topBar = true, .headerScale = 1.05, .usernameScale = 1.25};
}

CardStyle ModernTemplate::defaultStyle() const {
    return designStyle(
        {.accentColor = 0xFF1565C0, .borderColor = 0xFF1565C0, .borderWidth = 0.8, .cornerRadius = 6});
}

// Example: base 5 gives max(9, 7) = 9, and a 30-point card caps this at 7.8. The floor keeps the
// bar usable with small fonts; the cap keeps most of the height for the body.
double ModernTemplate::barHeight(double baseFont, double cardHeight) {
    return std::min(std::max(baseFont * 1.8, 7.0), cardHeight * 0.26);
}

BlockPtr ModernTemplate::build(const CardRenderContext &c) const {
    const double base = c.baseFont();
    const double barH = barHeight(base, c.height());
    std::vector<pdf::RowChild> items;
    const QString name = printedNetworkName(c);
    if (!name.isEmpty()) {
        const double size = c.fontFor(CardElement::networkName, base);
        items.push_back({pdf::align(pdf::fit(pdf::text({CardWidgets::ts(c, name, kWhite, size, true)})),
                                    Qt::AlignRight | Qt::AlignVCenter),
                         1});
    } else {
        // Without a name, a zero-size flexible spacer takes the free width, so the logo keeps its
        // place at the row's end.
        items.push_back({pdf::sized(0, 0), 1});
    }
    const QImage logo = c.logo();
    if (!logo.isNull()) {
        // The logo is given 80% of the bar's height; its width is not fixed.
        items.push_back({pdf::sized(std::nullopt, 0.8 * barH, pdf::image(logo))});
    }
    BlockPtr bar =
        pdf::sized(std::nullopt, barH,
                   partlyRounded(pdf::box({.padding = QMarginsF(3, 0, 3, 0)}, pdf::row(std::move(items))),
                                 argbColor(c.accent()), c.style().cornerRadius, RoundedSide::top));
    const double p = c.style().paddingPt;
    BlockPtr body = pdf::box({.padding = QMarginsF(p, p, p, p)}, standardColumn(c, nullptr));
    // Index 1 makes the body fill all the height left under the bar; the bar alone moves by the
    // network-name offset.
    BlockPtr content = pdf::columnFilling({CardWidgets::offset(c, CardElement::networkName, bar), body}, 1);
    return ownCardBox(c, std::move(content), {.inset = c.safeInset(), .withImage = true});
}

CustomTemplate::CustomTemplate()
    : CustomTemplate({u"custom"_s, u"مخصص"_s, u"تحكم كامل في الألوان والإطار والخلفية والخط"_s}, false) {}

CustomTemplate::CustomTemplate(CardTemplateInfo info, bool linesInTextColor)
    : DescribedCardTemplate(std::move(info))
    , m_linesInTextColor(linesInTextColor) {}

CardTemplateVisual CustomTemplate::visual() const {
    return {.family = CardTemplateFamily::basic,
            .headerScale = 1.05,
            .usernameScale = 1.25,
            .usernameInTextColor = true};
}

BlockPtr CustomTemplate::build(const CardRenderContext &c) const {
    // Values always take the text colour; the other lines take it only when the design asks for it
    // (Dark does).
    StandardBodyOptions options{.valueColor = c.textColor()};
    if (m_linesInTextColor) {
        options.textColor = c.textColor();
    }
    // The header uses the accent colour at 1.05 times the base font, the same factor as
    // headerScale in visual().
    BlockPtr header = CardWidgets::header(c, c.accent(), c.baseFont() * 1.05);
    return CardWidgets::frame(c, standardColumn(c, std::move(header), options), {.background = c.bgColor()});
}

DarkTemplate::DarkTemplate()
    : CustomTemplate({u"dark"_s, u"داكن"_s, u"خلفية داكنة ونص فاتح مع لون تمييز — للطابعات الملونة"_s},
                     true) {}

CardStyle DarkTemplate::defaultStyle() const {
    return designStyle({.textColor = 0xFFF5F5F5,
                        .accentColor = 0xFF00E676,
                        .secondaryTextColor = 0xFFB0BEC5,
                        .backgroundColor = 0xFF121212,
                        .borderColor = 0xFF00E676,
                        .borderWidth = 0.8,
                        .cornerRadius = 6});
}

TableTemplate::TableTemplate()
    : DescribedCardTemplate(
          {u"table"_s, u"جدول"_s, u"البيانات في جدول مرتّب: تسمية وقيمة في كل سطر — الأوضح للقراءة"_s}) {}

CardTemplateVisual TableTemplate::visual() const {
    return {.family = CardTemplateFamily::basic,
            .headerScale = 1.0,
            .bigUsername = false,
            .usernameScale = 1.25,
            .body = CardBodyStyle::table};
}

CardStyle TableTemplate::defaultStyle() const {
    return designStyle({.accentColor = 0xFF00695C, .borderColor = 0xFFB0BEC5, .borderWidth = 0.6});
}

namespace {

// The header (with a small gap), the body in all the height left, then the footer line.
BlockPtr headedBody(const CardRenderContext &c, BlockPtr body, double gapUnderHeader) {
    std::vector<BlockPtr> parts;
    BlockPtr header = CardWidgets::header(c);
    if (header) {
        BlockPtr moved = CardWidgets::offset(c, CardElement::networkName, std::move(header));
        parts.push_back(gapUnderHeader > 0 ? pdf::column({moved, pdf::sized(std::nullopt, gapUnderHeader)})
                                           : moved);
    }
    // The index of the body: 0 with no header, 1 after it. columnFilling gives that part all the
    // remaining height.
    const std::size_t fill = parts.size();
    parts.push_back(std::move(body));
    if (BlockPtr footer = CardWidgets::offset(c, CardElement::cardId, CardWidgets::footerLine(c))) {
        // The footer runs along the bottom edge, where the QR code stands: it keeps beside it.
        const QSizeF qr = CardWidgets::qrCorner(c);
        // Right padding equal to the QR corner's width keeps the footer text from running under
        // the QR box; without a QR code the footer spans the full width.
        parts.push_back(qr.isEmpty() ? std::move(footer)
                                     : pdf::box({.padding = QMarginsF(0, 0, qr.width(), 0)}, std::move(footer)));
    }
    return CardWidgets::frame(c, pdf::columnFilling(std::move(parts), fill));
}

} // namespace

BlockPtr TableTemplate::build(const CardRenderContext &c) const {
    // Table leaves a 1.5-point gap under the header; Boxes passes 0, which skips the spacer.
    return headedBody(c, CardWidgets::tableBody(c), 1.5);
}

BoxesTemplate::BoxesTemplate()
    : DescribedCardTemplate(
          {u"boxes"_s, u"خانات"_s, u"الكود كبير وكل بيان في خانة ملوّنة — شكل عصري مرتّب"_s}) {}

CardTemplateVisual BoxesTemplate::visual() const {
    return {.family = CardTemplateFamily::basic,
            .headerScale = 1.05,
            .usernameScale = 1.3,
            .body = CardBodyStyle::boxes};
}

CardStyle BoxesTemplate::defaultStyle() const {
    return designStyle(
        {.accentColor = 0xFF3949AB, .borderColor = 0xFFC5CAE9, .borderWidth = 0.7, .cornerRadius = 7});
}

BlockPtr BoxesTemplate::build(const CardRenderContext &c) const {
    return headedBody(c, CardWidgets::boxesBody(c), 0);
}

BandTemplate::BandTemplate()
    : DescribedCardTemplate({u"band"_s, u"شارة جانبية"_s,
                             u"شريط جانبي ملوّن باسم الشبكة والبيانات بجانبه — شكل مميز يوفّر المساحة"_s}) {}

CardTemplateVisual BandTemplate::visual() const {
    return {.family = CardTemplateFamily::basic, .headerScale = 1.05, .usernameScale = 1.3, .sideBand = true};
}

CardStyle BandTemplate::defaultStyle() const {
    return designStyle(
        {.accentColor = 0xFF00838F, .borderColor = 0xFFB2EBF2, .borderWidth = 0.7, .cornerRadius = 6});
}

double BandTemplate::bandWidth(double cardWidth) {
    // Example: a 150-point card gives 24; a 40-point card gives 6.4, raised to 8; a 250-point card
    // gives 40, capped at 30.
    return std::clamp(cardWidth * 0.16, 8.0, 30.0);
}

BlockPtr BandTemplate::build(const CardRenderContext &c) const {
    const double bandW = bandWidth(c.width());
    BlockPtr content;
    const QString name = printedNetworkName(c);
    const QImage logo = c.logo();
    if (!name.isEmpty()) {
        const double size = c.fontFor(CardElement::networkName, c.baseFont() * 0.95);
        content =
            pdf::align(pdf::quarterTurn(pdf::fit(pdf::text({CardWidgets::ts(c, name, kWhite, size, true)}))));
    } else if (!logo.isNull()) {
        // The logo fills the band only when there is no name; with neither, the content stays
        // empty.
        content = pdf::align(pdf::sized(0.7 * bandW, std::nullopt, pdf::image(logo)));
    }
    if (content) {
        // The QR code stands over the band's lower end: the name or logo is centred above it.
        const double qr = CardWidgets::qrCorner(c, 0.0, 0.0).height();
        if (qr > 0) {
            content = pdf::box({.padding = QMarginsF(0, 0, 0, qr)}, std::move(content));
        }
    }
    BlockPtr band = pdf::sized(
        bandW, std::nullopt,
        partlyRounded(std::move(content), argbColor(c.accent()), c.style().cornerRadius, RoundedSide::right));
    // The safe inset is added to the body's padding here because the card box below gets inset 0,
    // so the band can reach the card's edge.
    const double p = c.style().paddingPt + c.safeInset();
    BlockPtr body = pdf::box({.padding = QMarginsF(p, p, p, p)},
                             standardColumn(c, nullptr, {}, pdf::MainAxis::spaceEvenly,
                                            CardWidgets::qrCorner(c, bandW + p, p)));
    // The band keeps its fixed width and the body takes the rest of the row; the card has no
    // background image.
    return ownCardBox(c, pdf::row({{std::move(band)}, {std::move(body), 1}}),
                      {.inset = 0, .withImage = false});
}

} // namespace tavix::templates
