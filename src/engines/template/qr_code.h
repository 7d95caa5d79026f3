#pragma once

#include "engines/pdf/page_blocks.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

namespace tavix::templates {

// The modules of a QR code of `text` (UTF-8, error correction level M), row by row; empty when
// the text is too long for any QR code.
struct QrMatrix {
    int size = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)]; }
};
QrMatrix encodeQr(const QString &text);

// The dark modules as rectangles in module units: each row's runs of dark modules, a run
// continuing downwards while the rows below have a run with the same ends. The rectangles never
// overlap and together cover exactly the dark modules.
std::vector<QRect> moduleRects(const QrMatrix &matrix);

// The QR code of `text` as a square filling the space it is given, without any readable text.
pdf::BlockPtr qrCode(const QString &text, QColor color = Qt::black);

} // namespace tavix::templates
