/*
 * Turns text into a QR module grid with libqrencode and draws it as a page block. encodeQr copies
 * the library's result into a row-major grid of booleans. moduleRects merges the dark modules into
 * rectangles. QrBlock holds the grid, takes the largest square its limits allow and, on each
 * paint, rebuilds the rectangles and scales them by one module's side. qrCode joins the encoding
 * and the block.
 */
#include "engines/template/qr_code.h"

#include <QPainter>
#include <QRect>

#include <qrencode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavix::templates {

// Example: a run over x 2..4 in row 0 opens the rectangle (2,0,3,1); the same run in row 1 finds
// it through openAt[2] with width 3 and grows it to height 2. A run with the same start but
// another width opens a new rectangle, and the old one stops growing.
std::vector<QRect> moduleRects(const QrMatrix &matrix) {
    const int n = matrix.size;
    std::vector<QRect> rects;
    // The rectangles still open at the row above: index into `rects` by their run's start.
    std::vector<int> openAt(std::size_t(n), -1);
    // Runs found in the current row are recorded here. The swap hands them on as openAt for the
    // next row, and the clearing at each row's start ends every rectangle the row did not
    // continue.
    std::vector<int> nextOpen(std::size_t(n), -1);
    for (int y = 0; y < n; ++y) {
        std::fill(nextOpen.begin(), nextOpen.end(), -1);
        for (int x = 0; x < n;) {
            if (!matrix.at(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < n && matrix.at(x, y)) {
                ++x;
            }
            const int open = openAt[std::size_t(start)];
            if (open >= 0 && rects[std::size_t(open)].width() == x - start) {
                rects[std::size_t(open)].setHeight(rects[std::size_t(open)].height() + 1);
                nextOpen[std::size_t(start)] = open;
            } else {
                rects.emplace_back(start, y, x - start, 1);
                nextOpen[std::size_t(start)] = int(rects.size()) - 1;
            }
        }
        std::swap(openAt, nextOpen);
    }
    return rects;
}

namespace {

class QrBlock final : public pdf::Block {
public:
    QrBlock(QrMatrix matrix, QColor color) : m_matrix(std::move(matrix)), m_color(color) {}

    void paint(QPainter &painter) const override {
        const int n = m_matrix.size;
        if (n == 0 || size().isEmpty()) {
            return;
        }
        // The smaller side divided by the module count keeps the code square inside the block. For
        // example, 60 by 80 points with 25 modules gives 2.4 points per module, drawn from the
        // block's origin.
        const qreal module = std::min(size().width(), size().height()) / n;
        // Drawn in module units: every rectangle has whole-number corners, so the page gets short
        // "x y w h re" operators instead of a path of fractional points. All rectangles are filled
        // as one path, so no seams show between neighbouring modules.
        const std::vector<QRect> rects = moduleRects(m_matrix);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(module, module);
        painter.drawRects(rects.data(), int(rects.size()));
        painter.restore();
    }

protected:
    QSizeF measure(QSizeF limits) override {
        const qreal side = std::min(limits.width(), limits.height());
        // Unbounded limits would give an infinite square, so the block takes no space.
        return std::isfinite(side) ? QSizeF(side, side) : QSizeF(0, 0);
    }

private:
    QrMatrix m_matrix;
    QColor m_color;
};

} // namespace

QrMatrix encodeQr(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // The unique_ptr frees the QRcode on every return. Version 0 leaves the choice of the smallest
    // fitting version to the library.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    QrMatrix matrix;
    // A failed encoding leaves size 0 and an empty grid, which paint skips.
    if (!code) {
        return matrix;
    }
    matrix.size = code->width;
    matrix.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    for (std::size_t i = 0; i < matrix.dark.size(); ++i) {
        // Only the lowest bit of each byte marks a dark module; the library keeps other
        // information in the higher bits.
        matrix.dark[i] = (code->data[i] & 1) != 0;
    }
    return matrix;
}

pdf::BlockPtr qrCode(const QString &text, QColor color) { return std::make_shared<QrBlock>(encodeQr(text), color); }

} // namespace tavix::templates
