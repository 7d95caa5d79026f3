/*
 * Paints a design's motif in a QML item by handing its size, motif number and colour to the shared
 * card widget painter, clipped to the item's rounded corners.
 */
#include "features/print_studio/widgets/card_motif_painter.h"

#include "engines/template/card_motif.h"
#include "engines/template/card_widgets.h"

#include <QPainter>
#include <QPainterPath>

namespace tavix::print_studio {

CardMotifItem::CardMotifItem(QQuickItem *parent)
    : CountedPaintedItem(parent) {
    setAntialiasing(true);
}

void CardMotifItem::paint(QPainter *painter) {
    countPaint();
    // An empty item paints nothing, though the paint is still counted.
    if (width() <= 0 || height() <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
    painter->setClipPath(clip);
    templates::CardWidgets::paintMotif(*painter, QSizeF(width(), height()), templates::CardMotif(m_motif),
                                       m_color.rgba());
}

} // namespace tavix::print_studio
