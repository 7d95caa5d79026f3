#include "features/print_studio/widgets/card_motif_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavix::print_studio {

namespace {

// The sine the printed motifs use: the seventh-order series after reducing to −π..π.
double seriesSin(double t) {
    const double pi = std::numbers::pi;
    double x = std::fmod(t + pi, 2 * pi);
    if (x < 0) {
        x += 2 * pi;
    }
    x -= pi;
    const double x2 = x * x;
    return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)));
}

QPainterPath shapePath(const MotifPaintShape &s, const QSizeF &area) {
    const double w = area.width();
    const double h = area.height();
    const double m = std::min(w, h);
    QPainterPath path;
    switch (s.kind) {
    case MotifPaintShape::Kind::circle:
        path.addEllipse(QPointF(s.x * w, s.y * h), s.r * m, s.r * m);
        break;
    case MotifPaintShape::Kind::crescent:
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(QPointF(s.x * w, s.y * h), s.r * m, s.r * m);
        path.addEllipse(QPointF(s.x2 * w, s.y2 * h), s.r2 * m, s.r2 * m);
        break;
    case MotifPaintShape::Kind::star: {
        const QPointF centre(s.x * w, s.y * h);
        for (int i = 0; i < 10; ++i) {
            const double radius = (i % 2 == 0 ? s.r : 0.42 * s.r) * m;
            const double angle = i * std::numbers::pi / 5 - std::numbers::pi / 2;
            const QPointF point =
                centre + QPointF(radius * seriesSin(angle + std::numbers::pi / 2), radius * seriesSin(angle));
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        path.closeSubpath();
        break;
    }
    case MotifPaintShape::Kind::polygon:
        if (s.points.size() >= 6) {
            for (std::size_t i = 0; i + 1 < s.points.size(); i += 2) {
                const QPointF point(s.points[i] * w, s.points[i + 1] * h);
                i == 0 ? path.moveTo(point) : path.lineTo(point);
            }
            path.closeSubpath();
        }
        break;
    }
    return path;
}

} // namespace

CardMotifItem::CardMotifItem(QQuickItem *parent)
    : CountedPaintedItem(parent) {
    setAntialiasing(true);
}

std::vector<MotifPaintShape> CardMotifItem::shapesOf(int) {
    // The motif shape lists come with the card designs that use them; no built design has a
    // motif yet.
    return {};
}

void CardMotifItem::paintShapes(QPainter *painter, const std::vector<MotifPaintShape> &shapes,
                                const QSizeF &area, const QColor &color) {
    painter->setPen(Qt::NoPen);
    for (const MotifPaintShape &shape : shapes) {
        QColor fill = color;
        fill.setAlphaF(float(std::clamp(shape.opacity, 0.0, 1.0)));
        painter->setBrush(fill);
        painter->drawPath(shapePath(shape, area));
    }
}

void CardMotifItem::paint(QPainter *painter) {
    countPaint();
    if (width() <= 0 || height() <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
    painter->setClipPath(clip);
    paintShapes(painter, shapesOf(m_motif), QSizeF(width(), height()), m_color);
}

} // namespace tavix::print_studio
