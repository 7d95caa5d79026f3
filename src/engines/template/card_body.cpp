#include "engines/template/card_body.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavix::templates {

namespace {

class CardBodyBlock final : public pdf::Block {
public:
    CardBodyBlock(std::vector<pdf::BlockPtr> children, pdf::MainAxis main) : m_main(main) {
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
        const double w = limits.width();
        const double h = limits.height();
        m_scale = 1;
        m_at = QPointF(0, 0);
        if (m_children.empty()) {
            m_content = nullptr;
            return QSizeF(std::isfinite(w) ? w : 0, std::isfinite(h) ? h : 0);
        }
        double factor = 1;
        if (std::isfinite(w) && std::isfinite(h)) {
            const pdf::BlockPtr natural = pdf::column(m_children);
            factor = overflowFactor(natural->layout(QSizeF(w, pdf::kUnbounded)).height(), h);
        }
        if (factor == 1) {
            m_content = pdf::column(m_children, {.main = m_main, .fillWidth = true, .fillHeight = true});
            return m_content->layout(limits);
        }
        m_content = pdf::column(m_children, {.fillWidth = true});
        const QSizeF wide = m_content->layout(QSizeF(w * factor, pdf::kUnbounded));
        m_scale = std::min({1.0, w / wide.width(), h / wide.height()});
        m_at = QPointF((w - wide.width() * m_scale) / 2, (h - wide.height() * m_scale) / 2);
        return QSizeF(w, h);
    }

private:
    std::vector<pdf::BlockPtr> m_children;
    pdf::MainAxis m_main;
    pdf::BlockPtr m_content;
    double m_scale = 1;
    QPointF m_at;
};

} // namespace

double overflowFactor(double naturalHeight, double availableHeight) {
    if (availableHeight > 0 && std::isfinite(availableHeight) && naturalHeight > availableHeight + 0.01) {
        return naturalHeight / availableHeight;
    }
    return 1;
}

pdf::BlockPtr cardBody(std::vector<pdf::BlockPtr> children, pdf::MainAxis main) {
    return std::make_shared<CardBodyBlock>(std::move(children), main);
}

} // namespace tavix::templates
