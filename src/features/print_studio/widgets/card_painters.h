#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavix::print_studio {

// The painted pieces of the on-screen card. Each repaints only when one of its inputs changes;
// `paints` counts the paints so that tests can tell.
class CountedPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int paints READ paints NOTIFY painted)
public:
    using QQuickPaintedItem::QQuickPaintedItem;
    int paints() const { return m_paints; }
Q_SIGNALS:
    void painted();

protected:
    void countPaint();
    // Sets `field` and schedules a repaint when `value` differs from it.
    template <typename T> void change(T &field, const T &value) {
        if (field == value) {
            return;
        }
        field = value;
        update();
    }

private:
    int m_paints = 0;
};

// The card's rounded box: a plain fill or a gradient from the top right to the bottom left, and
// the border.
class CardBoxItem : public CountedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fill MEMBER m_fill WRITE setFill)
    Q_PROPERTY(QColor gradientTo MEMBER m_gradientTo WRITE setGradientTo)
    Q_PROPERTY(bool gradient MEMBER m_gradient WRITE setGradient)
    Q_PROPERTY(qreal radius MEMBER m_radius WRITE setRadius)
    Q_PROPERTY(QColor borderColor MEMBER m_border WRITE setBorderColor)
    Q_PROPERTY(qreal borderWidth MEMBER m_borderWidth WRITE setBorderWidth)
    Q_PROPERTY(bool showBorder MEMBER m_showBorder WRITE setShowBorder)
public:
    explicit CardBoxItem(QQuickItem *parent = nullptr);
    void setFill(const QColor &c) { change(m_fill, c); }
    void setGradientTo(const QColor &c) { change(m_gradientTo, c); }
    void setGradient(bool on) { change(m_gradient, on); }
    void setRadius(qreal r) { change(m_radius, r); }
    void setBorderColor(const QColor &c) { change(m_border, c); }
    void setBorderWidth(qreal w) { change(m_borderWidth, w); }
    void setShowBorder(bool on) { change(m_showBorder, on); }
    void paint(QPainter *painter) override;

private:
    QColor m_fill = Qt::white;
    QColor m_gradientTo = Qt::white;
    bool m_gradient = false;
    qreal m_radius = 0;
    QColor m_border = Qt::gray;
    qreal m_borderWidth = 0.5;
    bool m_showBorder = false;
};

// A picture given as file bytes: covering its area (cropped to fill) or fitted inside it, cut to
// rounded corners.
class CardPictureItem : public CountedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant bytes READ bytes WRITE setBytes)
    Q_PROPERTY(bool cover MEMBER m_cover WRITE setCover)
    Q_PROPERTY(qreal radius MEMBER m_radius WRITE setRadius)
    Q_PROPERTY(qreal pictureOpacity MEMBER m_opacity WRITE setPictureOpacity)
    Q_PROPERTY(qreal aspect READ aspect NOTIFY aspectChanged)
public:
    explicit CardPictureItem(QQuickItem *parent = nullptr);
    QVariant bytes() const { return m_data; }
    // File bytes; any other value clears the picture.
    void setBytes(const QVariant &bytes);
    void setCover(bool on) { change(m_cover, on); }
    void setRadius(qreal r) { change(m_radius, r); }
    void setPictureOpacity(qreal o) { change(m_opacity, o); }
    // Width over height of the picture, 1 without one.
    qreal aspect() const;
    void paint(QPainter *painter) override;
Q_SIGNALS:
    void aspectChanged();

private:
    QByteArray m_data;
    QImage m_image;
    bool m_cover = true;
    qreal m_radius = 0;
    qreal m_opacity = 1;
};

// The card's QR code: the payload's UTF-8 bytes at error correction level M, the module grid
// square and centred, dark modules filled black without anti-aliasing. A payload too long for
// a QR code paints nothing.
class QrCodeItem : public CountedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload MEMBER m_payload WRITE setPayload)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);
    void setPayload(const QString &payload) { change(m_payload, payload); }
    void paint(QPainter *painter) override;

private:
    QString m_payload;
};

// A dashed rounded outline 2 inside the edge: dashes of 4 and gaps of 2.6, 0.9 wide.
class DashedFrameItem : public CountedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor)
    Q_PROPERTY(qreal radius MEMBER m_radius WRITE setRadius)
public:
    explicit DashedFrameItem(QQuickItem *parent = nullptr);
    void setColor(const QColor &c) { change(m_color, c); }
    void setRadius(qreal r) { change(m_radius, r); }
    void paint(QPainter *painter) override;

private:
    QColor m_color = Qt::black;
    qreal m_radius = 0;
};

// Line segments in item pixels, 0.6 wide: the crop marks of a page.
class CropMarksItem : public CountedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant ticks READ ticks WRITE setTicks)
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor)
public:
    explicit CropMarksItem(QQuickItem *parent = nullptr);
    QVariant ticks() const { return QVariant::fromValue(m_ticks); }
    void setTicks(const QVariant &ticks);
    void setColor(const QColor &c) { change(m_color, c); }
    void paint(QPainter *painter) override;

private:
    QList<QLineF> m_ticks;
    QColor m_color = QColor(0xFF757575);
};

} // namespace tavix::print_studio
