#include "engines/template/card_body.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavix::templates {

namespace {

class CardBodyBlock final : public pdf::Block {
public:
    CardBodyBlock(std::vector<pdf::BlockPtr> children, pdf::MainAxis main, QSizeF corner)
        : m_main(main)
        , m_corner(corner) {
        std::erase(children, nullptr);
        m_children = std::move(children);
    }

    void paint(QPainter &painter) const override {
        if (!m_content) {
            return;
        }
        painter.save();
        painter.translate(m_at);
        painter.scale(m_scale, m_scale);
        m_content->paint(painter);
        painter.restore();
    }

protected:
    QSizeF measure(QSizeF limits) override {
        m_beside.assign(m_children.size(), 0);
        QSizeF size = arrange(limits);
        if (m_children.empty() || m_corner.isEmpty() || !std::isfinite(limits.width()) ||
            !std::isfinite(limits.height())) {
            return size;
        }
        // Moving a line beside the corner can make it taller and move the others (or, scaled, the
        // corner itself): again until every line stays out of it. A line once moved stays moved,
        // so this ends after at most one round a line.
        for (std::size_t round = 0; round <= m_children.size(); ++round) {
            const QRectF corner = cornerInContent(limits.width(), limits.height());
            bool moved = false;
            double y = m_firstY;
            for (std::size_t i = 0; i < m_children.size(); ++i) {
                const QSizeF placed = m_placed[i]->size();
                const QRectF line((m_contentWidth - placed.width()) / 2, y, placed.width() - m_beside[i],
                                  placed.height());
                y += placed.height() + m_between;
                if (line.intersects(corner) && corner.width() > m_beside[i] + 0.01) {
                    m_beside[i] = corner.width();
                    moved = true;
                }
            }
            if (!moved) {
                break;
            }
            size = arrange(limits);
        }
        return size;
    }

private:
    // The children, those beside the corner inside a box that keeps its width free at the right,
    // laid out as the body's column (or scaled down as a whole when they overflow).
    QSizeF arrange(QSizeF limits) {
        const double w = limits.width();
        const double h = limits.height();
        m_scale = 1;
        m_at = QPointF(0, 0);
        if (m_children.empty()) {
            m_content = nullptr;
            return QSizeF(std::isfinite(w) ? w : 0, std::isfinite(h) ? h : 0);
        }
        m_placed.clear();
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            m_placed.push_back(m_beside[i] > 0 ? pdf::box({.padding = QMarginsF(0, 0, m_beside[i], 0)}, m_children[i])
                                               : m_children[i]);
        }
        double factor = 1;
        if (std::isfinite(w) && std::isfinite(h)) {
            const pdf::BlockPtr natural = pdf::column(m_placed);
            factor = overflowFactor(natural->layout(QSizeF(w, pdf::kUnbounded)).height(), h);
        }
        if (factor == 1) {
            m_content = pdf::column(m_placed, {.main = m_main, .fillWidth = true, .fillHeight = true});
            const QSizeF size = m_content->layout(limits);
            measureSpread(size.width(), size.height(), m_main);
            return size;
        }
        m_content = pdf::column(m_placed, {.fillWidth = true});
        const QSizeF wide = m_content->layout(QSizeF(w * factor, pdf::kUnbounded));
        m_scale = std::min({1.0, w / wide.width(), h / wide.height()});
        m_at = QPointF((w - wide.width() * m_scale) / 2, (h - wide.height() * m_scale) / 2);
        measureSpread(wide.width(), wide.height(), pdf::MainAxis::start);
        return QSizeF(w, h);
    }

    // Where the column put its first child and the space between children, as the column does.
    void measureSpread(double width, double height, pdf::MainAxis main) {
        double total = 0;
        for (const pdf::BlockPtr &child : m_placed) {
            total += child->size().height();
        }
        const double free = std::max(0.0, height - total);
        const double n = double(m_placed.size());
        m_contentWidth = width;
        m_between = main == pdf::MainAxis::spaceEvenly ? free / (n + 1)
                    : main == pdf::MainAxis::spaceBetween && n > 1 ? free / (n - 1)
                                                                   : 0;
        m_firstY = main == pdf::MainAxis::spaceEvenly ? m_between : main == pdf::MainAxis::center ? free / 2 : 0;
    }

    // The corner of a body of w × h in the coordinates of the (possibly scaled) content.
    QRectF cornerInContent(double w, double h) const {
        const QPointF at = (QPointF(w - m_corner.width(), h - m_corner.height()) - m_at) / m_scale;
        const double left = std::clamp(at.x(), 0.0, m_contentWidth);
        return QRectF(left, at.y(), m_contentWidth - left, m_corner.height() / m_scale);
    }

    std::vector<pdf::BlockPtr> m_children;
    pdf::MainAxis m_main;
    QSizeF m_corner;
    std::vector<double> m_beside; // the width kept free at the right of each child
    std::vector<pdf::BlockPtr> m_placed;
    pdf::BlockPtr m_content;
    double m_scale = 1;
    QPointF m_at;
    double m_contentWidth = 0;
    double m_firstY = 0;
    double m_between = 0;
};

} // namespace

double overflowFactor(double naturalHeight, double availableHeight) {
    if (availableHeight > 0 && std::isfinite(availableHeight) && naturalHeight > availableHeight + 0.01) {
        return naturalHeight / availableHeight;
    }
    return 1;
}

pdf::BlockPtr cardBody(std::vector<pdf::BlockPtr> children, pdf::MainAxis main, QSizeF corner) {
    return std::make_shared<CardBodyBlock>(std::move(children), main, corner);
}

} // namespace tavix::templates
