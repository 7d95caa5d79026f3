#include "engines/template/qr_code.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace tavix::templates {

namespace {

class QrBlock final : public pdf::Block {
public:
    QrBlock(QrMatrix matrix, QColor color) : m_matrix(std::move(matrix)), m_color(color) {}

    void paint(QPainter &painter) const override {
        const int n = m_matrix.size;
        if (n == 0 || size().isEmpty()) {
            return;
        }
        const qreal module = std::min(size().width(), size().height()) / n;
        // One path of horizontal runs, filled once: no seams between neighbouring modules.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n;) {
                if (!m_matrix.at(x, y)) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < n && m_matrix.at(x, y)) {
                    ++x;
                }
                path.addRect(QRectF(start * module, y * module, (x - start) * module, module));
            }
        }
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawPath(path);
        painter.restore();
    }

protected:
    QSizeF measure(QSizeF limits) override {
        const qreal side = std::min(limits.width(), limits.height());
        return std::isfinite(side) ? QSizeF(side, side) : QSizeF(0, 0);
    }

private:
    QrMatrix m_matrix;
    QColor m_color;
};

} // namespace

QrMatrix encodeQr(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    QrMatrix matrix;
    if (!code) {
        return matrix;
    }
    matrix.size = code->width;
    matrix.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    for (std::size_t i = 0; i < matrix.dark.size(); ++i) {
        matrix.dark[i] = (code->data[i] & 1) != 0;
    }
    return matrix;
}

pdf::BlockPtr qrCode(const QString &text, QColor color) { return std::make_shared<QrBlock>(encodeQr(text), color); }

} // namespace tavix::templates
