#pragma once

#include "features/print_studio/widgets/card_painters.h"

namespace tavix::print_studio {

// The decoration of a design under the card text (`motif` is a templates::CardMotif as a number),
// drawn by the same code as the printed card and cut to the card's rounded corners.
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

private:
    int m_motif = 0;
    QColor m_color = Qt::black;
    qreal m_radius = 0;
};

} // namespace tavix::print_studio
