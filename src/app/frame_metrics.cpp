#include "app/frame_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tavix::app {

FrameMetrics::FrameMetrics(QObject *parent) : QObject(parent) {}

qreal FrameMetrics::clampTextScale(std::optional<qreal> systemScale) {
    const qreal scale = systemScale.value_or(1.0);
    return std::clamp(scale, minTextScale, maxTextScale);
}

qreal FrameMetrics::contentWidthFor(qreal availableWidth) {
    return availableWidth > maxContentWidth ? maxContentWidth : availableWidth;
}

void FrameMetrics::setAvailableWidth(qreal width) {
    if (qFuzzyCompare(width + 1, m_availableWidth + 1)) {
        return;
    }
    m_availableWidth = width;
    Q_EMIT changed();
}

std::optional<qreal> FrameMetrics::systemTextScale() {
    // The desktop's font scaling shows as a logical DPI other than 96 (Xft.dpi on X11) once the
    // device pixel ratio is taken out.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->logicalDotsPerInch() <= 0 || screen->devicePixelRatio() <= 0) {
        return std::nullopt;
    }
    return screen->logicalDotsPerInch() / 96.0;
}

} // namespace tavix::app
