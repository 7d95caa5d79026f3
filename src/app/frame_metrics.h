#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavix::app {

// The frame around the whole navigator: text scale held between 0.85 and 1.3, content at most
// 1280 logical pixels wide (centred on the background colour in wider windows).
class FrameMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY changed)
    Q_PROPERTY(bool boxed READ boxed NOTIFY changed)
    Q_PROPERTY(qreal textScale READ textScale NOTIFY changed)
public:
    static constexpr qreal maxContentWidth = 1280;
    static constexpr qreal minTextScale = 0.85;
    static constexpr qreal maxTextScale = 1.3;

    explicit FrameMetrics(QObject *parent = nullptr);

    static qreal clampTextScale(std::optional<qreal> systemScale);
    static qreal contentWidthFor(qreal availableWidth);

    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    qreal contentWidth() const { return contentWidthFor(m_availableWidth); }
    bool boxed() const { return m_availableWidth > maxContentWidth; }
    qreal textScale() const { return clampTextScale(systemTextScale()); }

Q_SIGNALS:
    void changed();

private:
    static std::optional<qreal> systemTextScale();
    qreal m_availableWidth = 0;
};

} // namespace tavix::app
