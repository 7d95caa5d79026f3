/*
 * Shared building blocks for the built-in designs. The standard column and header rule feed the
 * frame-based designs. ownCardBox lets a design draw its own card box at the context's size with
 * the style's fill, outline and background image. partlyRounded draws a fill whose corners are
 * rounded on one side only, and an anonymous helper traces that outline.
 */
#include "engines/template/templates/design_parts.h"

#include "engines/template/card_body.h"
#include "engines/template/card_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tavix::templates {

double innerWidth(const CardRenderContext &c) {
    // Padding and safe inset are taken off both sides. For example, a width of 150 with padding 2
    // and inset 3 gives 150 − 10 = 140. The result can be negative on very narrow cards.
    return c.width() - 2 * (c.style().paddingPt + c.safeInset());
}

pdf::BlockPtr cardRule(const CardRenderContext &c, double height, double fraction, Argb color, double above) {
    // Clamped at zero so a negative inner width or fraction never yields a negative box width.
    const double width = std::max(0.0, fraction * innerWidth(c));
    // The outer padding puts `above` points of space over the bar. The inner box is the filled bar
    // itself, at a fixed size.
    return pdf::box({.padding = QMarginsF(0, above, 0, 0)},
                    pdf::box({.width = width, .height = height, .fill = argbColor(color)}));
}

pdf::BlockPtr headerWithRule(pdf::BlockPtr header, pdf::BlockPtr rule, bool always) {
    // Without a header, the rule is returned alone only when `always` is set. Otherwise the result
    // is null, so the body gets no header block at all.
    if (!header) {
        return always ? rule : nullptr;
    }
    return pdf::column({std::move(header), std::move(rule)});
}

pdf::BlockPtr standardColumn(const CardRenderContext &c, pdf::BlockPtr header,
                             const StandardBodyOptions &options, pdf::MainAxis main,
                             std::optional<QSizeF> qrCorner) {
    // value_or evaluates its argument first, so CardWidgets::qrCorner(c) is computed even when a
    // corner is passed in.
    return cardBody(CardWidgets::standardBody(c, std::move(header), options), main,
                    qrCorner.value_or(CardWidgets::qrCorner(c)));
}

pdf::BlockPtr ownCardBox(const CardRenderContext &c, pdf::BlockPtr child, OwnCardBox options) {
    const CardStyle &style = c.style();
    const double r = style.cornerRadius;
    const double i = options.inset;
    // The inset is applied on all four sides before the image layer, so the image still fills the
    // whole card.
    pdf::BlockPtr content = pdf::box({.padding = QMarginsF(i, i, i, i)}, std::move(child));
    const QImage background = c.background();
    // The image goes under the content. Its opacity is clamped to [0, 1] and its corners use the
    // card's radius so it does not show past the rounded box.
    if (options.withImage && !background.isNull()) {
        content = pdf::stack(
            {pdf::image(background, pdf::ImageFit::cover, std::clamp(style.backgroundOpacity, 0.0, 1.0), r),
             std::move(content)});
    }
    pdf::BoxStyle box{
        .width = c.width(), .height = c.height(), .fill = argbColor(style.backgroundColor), .radius = r};
    // Border colour and width are set only when the style shows a border. Otherwise the box keeps
    // BoxStyle's defaults for them.
    if (style.showBorder) {
        box.borderColor = argbColor(style.borderColor);
        box.borderWidth = style.borderWidth;
    }
    return pdf::box(std::move(box), std::move(content));
}

namespace {

// A rectangle whose corners on one side are rounded by `radius` and square elsewhere.
QPainterPath sideRoundedRect(const QRectF &rect, double radius, RoundedSide side) {
    // The radius is limited to half the shorter side so the arcs cannot overlap. For example, a 30
    // × 10 rectangle with radius 8 uses 5.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    // A zero or negative radius falls back to a plain rectangle, which also avoids zero-sized
    // arcs.
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const double d = 2 * r;
    // The top-right corner is arced for both sides. `top` adds the top-left corner and `right`
    // adds the bottom-right one. The bottom-left corner is always square.
    const bool roundTopLeft = side == RoundedSide::top;
    const bool roundBottomRight = side == RoundedSide::right;
    // The path runs clockwise from the top edge. It starts after the top-left arc when that corner
    // is rounded.
    path.moveTo(rect.left() + (roundTopLeft ? r : 0), rect.top());
    path.lineTo(rect.right() - r, rect.top());
    path.arcTo(QRectF(rect.right() - d, rect.top(), d, d), 90, -90);
    if (roundBottomRight) {
        path.lineTo(rect.right(), rect.bottom() - r);
        // The arc sweeps from 0° to −90°, from the right edge down into the bottom edge.
        path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(rect.right(), rect.bottom());
    }
    path.lineTo(rect.left(), rect.bottom());
    if (roundTopLeft) {
        path.lineTo(rect.left(), rect.top() + r);
        // The arc sweeps from 180° to 90°, closing into the starting point on the top edge.
        path.arcTo(QRectF(rect.left(), rect.top(), d, d), 180, -90);
    } else {
        path.lineTo(rect.left(), rect.top());
    }
    path.closeSubpath();
    return path;
}

} // namespace

pdf::BlockPtr partlyRounded(pdf::BlockPtr child, QColor fill, double radius, RoundedSide side) {
    // No pen is set, so only the fill is painted, with no outline around the shape.
    pdf::BlockPtr background = pdf::canvas([fill, radius, side](QPainter &painter, QSizeF size) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(sideRoundedRect(QRectF(QPointF(0, 0), size), radius, side));
    });
    // With a null child the fill is returned alone; otherwise the child is stacked over the fill.
    return child ? pdf::stack({std::move(background), std::move(child)}) : background;
}

} // namespace tavix::templates
