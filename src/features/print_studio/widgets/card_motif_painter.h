#pragma once

#include "features/print_studio/widgets/card_painters.h"

#include <vector>

namespace tavix::print_studio {

// One shape of a card motif: positions are fractions of the area from its top-left corner
// whatever the text direction, radii fractions of its shorter side; polygons list x, y pairs.
struct MotifPaintShape {
    enum class Kind { circle, crescent, star, polygon };
    Kind kind = Kind::circle;
    double x = 0;
    double y = 0;
    double r = 0;
    double x2 = 0;
    double y2 = 0;
    double r2 = 0;
    std::vector<double> points = {};
    double opacity = 1;
};

// The decoration of a design under the card text: its shapes filled in order, each in the colour
// with the shape's opacity, cut to the card's rounded corners.
class CardMotifItem : public CountedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int motif MEMBER m_motif WRITE setMotif)
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor)
    Q_PROPERTY(qreal radius MEMBER m_radius WRITE setRadius)
public:
    explicit CardMotifItem(QQuickItem *parent = nullptr);
    void setMotif(int motif) { change(m_motif, motif); }
    void setColor(const QColor &c) { change(m_color, c); }
    void setRadius(qreal r) { change(m_radius, r); }
    void paint(QPainter *painter) override;

    // The shapes of a motif (templates::CardMotif as a number).
    static std::vector<MotifPaintShape> shapesOf(int motif);
    static void paintShapes(QPainter *painter, const std::vector<MotifPaintShape> &shapes, const QSizeF &area,
                            const QColor &color);

private:
    int m_motif = 0;
    QColor m_color = Qt::black;
    qreal m_radius = 0;
};

} // namespace tavix::print_studio
