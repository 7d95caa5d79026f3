/*
 * Implements the painted QML items of the on-screen card: the rounded box, pictures, the QR code,
 * a dashed frame and crop marks. Every paint starts with countPaint, so the counter and the
 * painted signal follow each repaint. Each item reads its fields at paint time and draws in its
 * own item pixels.
 */
#include "features/print_studio/widgets/card_painters.h"

#include "engines/template/qr_code.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tavix::print_studio {

void CountedPaintedItem::countPaint() {
    ++m_paints;
    Q_EMIT painted();
}

CardBoxItem::CardBoxItem(QQuickItem *parent)
    : CountedPaintedItem(parent) {
    setAntialiasing(true);
}

void CardBoxItem::paint(QPainter *painter) {
    countPaint();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width(), height());
    const qreal border = m_showBorder ? m_borderWidth : 0;
    // Insets by half the border so the stroke, which is centred on the path, stays inside the
    // item; a hidden border insets nothing.
    const QRectF box = area.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    if (m_gradient) {
        QLinearGradient gradient(box.topRight(), box.bottomLeft());
        gradient.setColorAt(0, m_fill);
        gradient.setColorAt(1, m_gradientTo);
        painter->setBrush(gradient);
    } else {
        painter->setBrush(m_fill);
    }
    painter->setPen(m_showBorder ? QPen(m_border, border) : Qt::NoPen);
    // Shrinks the radius by the same half border so the stroke's outer edge follows m_radius:
    // radius 8 with border 2 gives 7, and it never goes below 0.
    const qreal radius = std::max<qreal>(0, m_radius - border / 2);
    painter->drawRoundedRect(box, radius, radius);
}

CardPictureItem::CardPictureItem(QQuickItem *parent)
    : CountedPaintedItem(parent) {
    setAntialiasing(true);
}

void CardPictureItem::setBytes(const QVariant &value) {
    // Any value that is not a byte array becomes empty bytes, which decode to a null image and so
    // clear the picture.
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    // Unchanged bytes skip the decode, the signal and the repaint.
    if (bytes == m_data) {
        return;
    }
    m_data = bytes;
    m_image = QImage::fromData(bytes);
    Q_EMIT aspectChanged();
    update();
}

qreal CardPictureItem::aspect() const {
    return (m_image.isNull() || m_image.height() == 0) ? 1.0 : qreal(m_image.width()) / m_image.height();
}

void CardPictureItem::paint(QPainter *painter) {
    countPaint();
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(area, m_radius, m_radius);
    painter->setClipPath(clip);
    painter->setOpacity(std::clamp<qreal>(m_opacity, 0, 1));
    const QSizeF picture = m_image.size();
    // Cover scales the picture to fill the area and lets the clip crop the overflow; fit scales it
    // to lie inside. A 200 by 100 picture in a 100 by 100 area is drawn 200 by 100 at x -50 when
    // covering, or 100 by 50 at y 25 when fitted.
    QSizeF drawn =
        picture.scaled(area.size(), m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2,
                        drawn.width(), drawn.height());
    painter->drawImage(target, m_image);
}

QrCodeItem::QrCodeItem(QQuickItem *parent)
    : CountedPaintedItem(parent) {
    setAntialiasing(false);
}

void QrCodeItem::paint(QPainter *painter) {
    countPaint();
    if (width() <= 0 || height() <= 0) {
        return;
    }
    // The matrix is encoded again on every paint; a size of 0 means no code could be made, so
    // nothing is drawn.
    const templates::QrMatrix matrix = templates::encodeQr(m_payload);
    if (matrix.size == 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    const qreal side = std::min(width(), height());
    const qreal module = side / matrix.size;
    // A 100 by 80 item with a 25-module code gets side 80, modules 3.2 wide and origin (10, 0).
    const QPointF origin((width() - side) / 2, (height() - side) / 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (const QRect &run : templates::moduleRects(matrix)) {
        painter->drawRect(QRectF(origin.x() + run.x() * module, origin.y() + run.y() * module,
                                 run.width() * module, run.height() * module));
    }
}

DashedFrameItem::DashedFrameItem(QQuickItem *parent)
    : CountedPaintedItem(parent) {
    setAntialiasing(true);
}

void DashedFrameItem::paint(QPainter *painter) {
    countPaint();
    // The outline sits 2 inside each edge, so an item 4 or smaller leaves no room for it.
    if (width() <= 4 || height() <= 4) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    constexpr qreal stroke = 0.9;
    QPen pen(m_color, stroke);
    // The pattern is given in pen widths.
    pen.setDashPattern({4 / stroke, 2.6 / stroke});
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const qreal radius = std::clamp<qreal>(m_radius - 1, 0, 99);
    painter->drawRoundedRect(QRectF(2, 2, width() - 4, height() - 4), radius, radius);
}

CropMarksItem::CropMarksItem(QQuickItem *parent)
    : CountedPaintedItem(parent) {
    setAntialiasing(true);
}

void CropMarksItem::setTicks(const QVariant &ticks) {
    // Through QML the list may arrive as a list of variants.
    if (ticks.metaType() == QMetaType::fromType<QList<QLineF>>()) {
        change(m_ticks, ticks.value<QList<QLineF>>());
        return;
    }
    QList<QLineF> lines;
    for (const QVariant &line : ticks.toList()) {
        lines.append(line.toLineF());
    }
    change(m_ticks, lines);
}

void CropMarksItem::paint(QPainter *painter) {
    countPaint();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, 0.6));
    painter->drawLines(m_ticks);
}

} // namespace tavix::print_studio
