/*
 * Builds trees of layout blocks that measure themselves against size limits and then paint with
 * QPainter. Each factory at the end wraps one block class in a shared pointer. Containers call
 * layout on their children inside measure, store the offsets they compute, and reuse them in paint
 * through paintAt, so a block must be laid out before it is painted. A non-finite limit means no
 * limit on that axis, and rows and wraps place children right to left. A thread-local flag set by
 * TextOnlyPainting makes boxes skip fill and border and images and canvases draw nothing, while
 * text still draws.
 */
#include "engines/pdf/page_blocks.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tavix::pdf {

namespace {

// Per-thread, so text-only painting on one thread does not affect painting on another.
thread_local bool textOnly = false;

} // namespace

// Saves the previous flag so nested scopes restore the outer state rather than clearing it.
TextOnlyPainting::TextOnlyPainting()
    : m_was(textOnly) {
    textOnly = true;
}
TextOnlyPainting::~TextOnlyPainting() {
    textOnly = m_was;
}
bool TextOnlyPainting::active() {
    return textOnly;
}

namespace {

// Any non-finite limit counts as no limit on that axis.
bool bounded(qreal value) { return std::isfinite(value); }

// Text is shaped at this many times its size and drawn scaled back: font engines round metrics to
// whole pixels, which at card sizes of 4 to 10 points would be visibly coarse.
constexpr qreal kTextScale = 64;

// The pixel size is the point size times kTextScale, rounded and never below 1: 6 points become
// 384 pixels. Hinting is turned off at this enlarged size.
QFont scaledFont(const TextSpan &span) {
    QFont font = span.font;
    font.setPixelSize(std::max(1, qRound(span.sizePt * kTextScale)));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// Latin letters are set without the shaper: each letter is its own glyph, so a password such as
// "ff3ee5" is never drawn with an "ff" ligature that copying or searching the sheet reads back as
// one letter, and text that needs no shaping is quicker to lay out. Arabic (and every other
// script that needs it) is shaped as before.
bool setWithoutShaper(QChar c) {
    return c.script() == QChar::Script_Latin;
}
// Common characters such as digits, spaces and punctuation, and Inherited combining marks, do not
// by themselves make a span need shaping.
bool needsShaper(QChar c) {
    const QChar::Script script = c.script();
    return script != QChar::Script_Latin && script != QChar::Script_Common &&
           script != QChar::Script_Inherited;
}

// Adds PreferNoShaping to whatever style strategy the span's font already has.
QFont withoutShaper(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

// The format ranges of one span: all of it without the shaper when nothing in it needs one,
// else its runs of Latin letters without and the rest with it.
void appendRanges(QList<QTextLayout::FormatRange> &formats, const TextSpan &span, int start) {
    // A span with only Latin, Common and Inherited characters, such as "ff3ee5", becomes one
    // unshaped range. In mixed text runs split on Latin versus non-Latin, so digits and spaces
    // next to Arabic fall into shaped runs: Arabic letters, a space, "ab", "1" give a shaped run,
    // an unshaped "ab" and a shaped "1".
    const QFont font = scaledFont(span);
    const auto add = [&](int from, int length, bool shaped) {
        QTextLayout::FormatRange range;
        // Ranges are offsets into the joined text of all spans, and start is where this span
        // begins in it.
        range.start = start + from;
        range.length = length;
        range.format.setFont(shaped ? font : withoutShaper(font));
        range.format.setForeground(span.color);
        formats.append(range);
    };
    const QString &text = span.text;
    if (std::none_of(text.cbegin(), text.cend(), needsShaper)) {
        add(0, int(text.size()), false);
        return;
    }
    int from = 0;
    while (from < text.size()) {
        const bool latin = setWithoutShaper(text[from]);
        int to = from + 1;
        while (to < text.size() && setWithoutShaper(text[to]) == latin) {
            ++to;
        }
        add(from, to - from, !latin);
        from = to;
    }
}

class TextBlock final : public Block {
public:
    // All spans are joined into one QTextLayout so bidirectional reordering and shaping see the
    // whole line; each span keeps its own font and colour through its format ranges.
    TextBlock(std::vector<TextSpan> spans, Qt::LayoutDirection direction) {
        QString whole;
        QList<QTextLayout::FormatRange> formats;
        for (const TextSpan &span : spans) {
            appendRanges(formats, span, int(whole.size()));
            whole += span.text;
        }
        // The first span's font is the layout's default; with no spans a default QFont serves only
        // for the empty-line height.
        const QFont base = spans.empty() ? QFont() : scaledFont(spans.front());
        // Kept so empty text still measures one line high rather than zero.
        m_emptyHeight = QFontMetricsF(base).ascent() + QFontMetricsF(base).descent();
        m_layout.setText(whole);
        m_layout.setFont(base);
        m_layout.setFormats(formats);
        // AlignAbsolute keeps AlignLeft meaning the left edge even for right-to-left text.
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(direction);
        // With no wrapping and a 1e9 line width the whole text forms one line, whose natural width
        // becomes the block's width.
        option.setWrapMode(QTextOption::NoWrap);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        QTextLine line = m_layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(1e9);
            line.setPosition(QPointF(0, 0));
            m_width = line.naturalTextWidth();
            m_height = line.ascent() + line.descent();
        }
        m_layout.endLayout();
        // Empty text gets zero width and the base font's ascent plus descent as height, whatever
        // the line reported.
        if (whole.isEmpty()) {
            m_width = 0;
            m_height = m_emptyHeight;
        }
    }

    void paint(QPainter &painter) const override {
        if (m_width <= 0) {
            return;
        }
        painter.save();
        // Undoes the kTextScale enlargement so the glyphs land at the size measure reported.
        painter.scale(1 / kTextScale, 1 / kTextScale);
        m_layout.draw(&painter, QPointF(0, 0));
        painter.restore();
    }

protected:
    // Limits are ignored: text never shrinks or wraps here, so overflow is left to a parent such
    // as FitBlock. A natural width of 384 pixels reports as 6 points.
    QSizeF measure(QSizeF) override { return QSizeF(m_width, m_height) / kTextScale; }

private:
    QTextLayout m_layout;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_emptyHeight = 0;
};

class FitBlock final : public Block {
public:
    explicit FitBlock(BlockPtr child) : m_child(std::move(child)) {}

    void paint(QPainter &painter) const override {
        painter.save();
        painter.scale(m_scale, m_scale);
        m_child->paint(painter);
        painter.restore();
    }

protected:
    QSizeF measure(QSizeF limits) override {
        // The child is measured with kUnbounded limits to get its natural size before the scale is
        // chosen.
        const QSizeF natural = m_child->layout(QSizeF(kUnbounded, kUnbounded));
        // Only shrinks, never enlarges, and keeps the aspect ratio by taking the smaller axis
        // ratio: natural 200 × 10 in limits 100 × 20 gives scale 0.5 and size 100 × 5. A negative
        // limit gives scale 0.
        m_scale = 1;
        if (bounded(limits.width()) && natural.width() > limits.width() && natural.width() > 0) {
            m_scale = std::min(m_scale, std::max(0.0, limits.width()) / natural.width());
        }
        if (bounded(limits.height()) && natural.height() > limits.height() && natural.height() > 0) {
            m_scale = std::min(m_scale, std::max(0.0, limits.height()) / natural.height());
        }
        return natural * m_scale;
    }

private:
    BlockPtr m_child;
    qreal m_scale = 1;
};

class AlignBlock final : public Block {
public:
    AlignBlock(BlockPtr child, Qt::Alignment alignment) : m_child(std::move(child)), m_alignment(alignment) {}

    void paint(QPainter &painter) const override { paintAt(painter, *m_child, m_at); }

protected:
    QSizeF measure(QSizeF limits) override {
        // The child gets the same limits; a bounded axis is taken in full and an unbounded one
        // shrinks to the child.
        const QSizeF child = m_child->layout(limits);
        const QSizeF own(bounded(limits.width()) ? limits.width() : child.width(),
                         bounded(limits.height()) ? limits.height() : child.height());
        // Centred unless a flag is set; AlignLeft wins over AlignRight and AlignTop over
        // AlignBottom. A child larger than the block gets a negative offset and overhangs it.
        qreal x = (own.width() - child.width()) / 2;
        if (m_alignment & Qt::AlignLeft) {
            x = 0;
        } else if (m_alignment & Qt::AlignRight) {
            x = own.width() - child.width();
        }
        qreal y = (own.height() - child.height()) / 2;
        if (m_alignment & Qt::AlignTop) {
            y = 0;
        } else if (m_alignment & Qt::AlignBottom) {
            y = own.height() - child.height();
        }
        m_at = QPointF(x, y);
        return own;
    }

private:
    BlockPtr m_child;
    Qt::Alignment m_alignment;
    QPointF m_at;
};

// Where the children of a row or column start and the space between them.
std::pair<qreal, qreal> distribute(MainAxis main, qreal free, std::size_t count) {
    // Negative free space from oversized children counts as none, so they start at the leading
    // edge and overflow. spaceEvenly with 30 free and 2 children gives 10 before and 10 between;
    // spaceBetween with one child gives no gap, leaving it at the start.
    free = std::max(0.0, free);
    switch (main) {
    case MainAxis::start:
        return {0, 0};
    case MainAxis::center:
        return {free / 2, 0};
    case MainAxis::spaceEvenly:
        return {free / qreal(count + 1), free / qreal(count + 1)};
    case MainAxis::spaceBetween:
        return {0, count > 1 ? free / qreal(count - 1) : 0};
    }
    return {0, 0};
}

// Children painted at the places their layout gave them.
class PlacedChildrenBlock : public Block {
public:
    // m_at is filled by each subclass's measure and needs one entry per child before paint runs.
    explicit PlacedChildrenBlock(std::vector<BlockPtr> children) : m_children(std::move(children)) {}

    void paint(QPainter &painter) const override {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            paintAt(painter, *m_children[i], m_at[i]);
        }
    }

protected:
    std::vector<BlockPtr> m_children;
    std::vector<QPointF> m_at;
};

class ColumnBlock final : public PlacedChildrenBlock {
public:
    ColumnBlock(std::vector<BlockPtr> children, ColumnOptions options)
        : PlacedChildrenBlock(std::move(children))
        , m_options(options) {}

protected:
    // Each child is laid out with the column's width and unbounded height and centred
    // horizontally. There is free height only when fillHeight takes a bounded limit taller than
    // the children, so the MainAxis setting matters only then.
    QSizeF measure(QSizeF limits) override {
        qreal widest = 0;
        qreal total = 0;
        for (const BlockPtr &child : m_children) {
            const QSizeF s = child->layout(QSizeF(limits.width(), kUnbounded));
            widest = std::max(widest, s.width());
            total += s.height();
        }
        const qreal width = (m_options.fillWidth && bounded(limits.width())) ? limits.width() : widest;
        const qreal height = (m_options.fillHeight && bounded(limits.height())) ? limits.height() : total;
        auto [y, between] = distribute(m_options.main, height - total, m_children.size());
        m_at.clear();
        for (const BlockPtr &child : m_children) {
            m_at.emplace_back((width - child->size().width()) / 2, y);
            y += child->size().height() + between;
        }
        return QSizeF(width, height);
    }

private:
    ColumnOptions m_options;
};

class FillingColumnBlock final : public PlacedChildrenBlock {
public:
    // fillIndex names the child that gets the height the others leave; an index past the end means
    // no child fills.
    FillingColumnBlock(std::vector<BlockPtr> children, std::size_t fillIndex)
        : PlacedChildrenBlock(std::move(children))
        , m_fill(fillIndex) {}

protected:
    // The other children are measured first, with unbounded height, so their total is known before
    // the filler is laid out: a limit 100 high with fixed children of 20 and 30 gives the filler
    // 50.
    QSizeF measure(QSizeF limits) override {
        qreal widest = 0;
        qreal fixed = 0;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (i != m_fill) {
                const QSizeF s = m_children[i]->layout(QSizeF(limits.width(), kUnbounded));
                widest = std::max(widest, s.width());
                fixed += s.height();
            }
        }
        // Zero when the fixed children already exceed the limit; with no height limit the filler
        // is unbounded too.
        const qreal rest = bounded(limits.height()) ? std::max(0.0, limits.height() - fixed) : kUnbounded;
        qreal total = fixed;
        if (m_fill < m_children.size()) {
            const QSizeF s = m_children[m_fill]->layout(QSizeF(limits.width(), rest));
            widest = std::max(widest, s.width());
            total += s.height();
        }
        const qreal width = bounded(limits.width()) ? limits.width() : widest;
        // Never shorter than a bounded limit; children that together are shorter than it are
        // centred vertically.
        const qreal height = bounded(limits.height()) ? std::max(total, limits.height()) : total;
        qreal y = (height - total) / 2;
        m_at.clear();
        for (const BlockPtr &child : m_children) {
            m_at.emplace_back((width - child->size().width()) / 2, y);
            y += child->size().height();
        }
        return QSizeF(width, height);
    }

private:
    std::size_t m_fill;
};

class QuarterTurnBlock final : public Block {
public:
    explicit QuarterTurnBlock(BlockPtr child) : m_child(std::move(child)) {}

    void paint(QPainter &painter) const override {
        painter.save();
        // The child's left end goes to the bottom, its top to the left.
        painter.translate(0, size().height());
        painter.rotate(-90);
        m_child->paint(painter);
        painter.restore();
    }

protected:
    // Limits swap on the way in and the size swaps on the way out: a child 40 wide and 10 high
    // makes a block 10 wide and 40 high.
    QSizeF measure(QSizeF limits) override { return m_child->layout(limits.transposed()).transposed(); }

private:
    BlockPtr m_child;
};

class RowBlock final : public Block {
public:
    RowBlock(std::vector<RowChild> children, MainAxis main) : m_children(std::move(children)), m_main(main) {}

    void paint(QPainter &painter) const override {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            paintAt(painter, *m_children[i].block, m_at[i]);
        }
    }

protected:
    // Non-flex children are measured with unbounded width, the width left over is split among flex
    // children by weight, then every child is placed from the right edge leftwards and centred
    // vertically on the tallest.
    QSizeF measure(QSizeF limits) override {
        qreal fixed = 0;
        int flexTotal = 0;
        for (const RowChild &child : m_children) {
            // A flex of 0 or less marks a fixed child.
            if (child.flex > 0) {
                flexTotal += child.flex;
            } else {
                fixed += child.block->layout(QSizeF(kUnbounded, limits.height())).width();
            }
        }
        // Without a width limit there is no free space, so flex children get a share of 0.
        const qreal free = bounded(limits.width()) ? std::max(0.0, limits.width() - fixed) : 0.0;
        std::vector<qreal> widths;
        qreal used = 0;
        qreal tallest = 0;
        for (const RowChild &child : m_children) {
            qreal w = child.block->size().width();
            if (child.flex > 0) {
                // Example: limit 100, one fixed child 20 wide, flex 1 and flex 3 give shares of 20
                // and 60.
                const qreal share = free * child.flex / flexTotal;
                w = child.block->layout(QSizeF(share, limits.height())).width();
                // A tight child occupies its whole share even if it measured narrower, and is
                // centred inside that slot.
                if (child.tight) {
                    w = share;
                }
            }
            widths.push_back(w);
            used += w;
            tallest = std::max(tallest, child.block->size().height());
        }
        // The row spans the full limit when flex children or a non-start main axis can use the
        // space; otherwise it hugs its children.
        const bool fill = (flexTotal > 0 || m_main != MainAxis::start) && bounded(limits.width());
        const qreal width = fill ? limits.width() : used;
        auto [lead, between] = distribute(m_main, width - used, m_children.size());
        // Right to left: the first child ends at the right edge.
        qreal right = width - lead;
        m_at.clear();
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            right -= widths[i];
            const QSizeF s = m_children[i].block->size();
            m_at.emplace_back(right + (widths[i] - s.width()) / 2, (tallest - s.height()) / 2);
            right -= between;
        }
        return QSizeF(width, tallest);
    }

private:
    std::vector<RowChild> m_children;
    MainAxis m_main;
    std::vector<QPointF> m_at;
};

class WrapBlock final : public Block {
public:
    WrapBlock(std::vector<BlockPtr> children, qreal spacing, qreal runSpacing)
        : m_children(std::move(children))
        , m_spacing(spacing)
        , m_runSpacing(runSpacing) {}

    void paint(QPainter &painter) const override {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            paintAt(painter, *m_children[i], m_at[i]);
        }
    }

protected:
    // Greedy line breaking: a child opens a new run when spacing plus its width would pass the
    // limit. A run always takes its first child, so a child wider than the limit sits alone and
    // overflows.
    QSizeF measure(QSizeF limits) override {
        struct Run {
            std::size_t first = 0, count = 0;
            qreal width = 0, height = 0;
        };
        std::vector<Run> runs;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const QSizeF s = m_children[i]->layout(QSizeF(limits.width(), kUnbounded));
            if (runs.empty() || (runs.back().count > 0 && bounded(limits.width()) &&
                                 runs.back().width + m_spacing + s.width() > limits.width() + 1e-9)) {
                runs.push_back({i, 0, 0, 0});
            }
            Run &run = runs.back();
            run.width += (run.count > 0 ? m_spacing : 0) + s.width();
            run.height = std::max(run.height, s.height());
            ++run.count;
        }
        // The block is as wide as its widest run, not the limit, and as high as the runs plus
        // runSpacing between them.
        qreal width = 0;
        qreal height = 0;
        for (const Run &run : runs) {
            width = std::max(width, run.width);
            height += run.height;
        }
        height += runs.empty() ? 0 : m_runSpacing * qreal(runs.size() - 1);
        m_at.assign(m_children.size(), QPointF());
        qreal y = 0;
        for (const Run &run : runs) {
            // Each run is centred in the block width and filled right to left. With limit 50,
            // spacing 5 and three children 20 wide the runs are 45 and 20, and the second run
            // starts its right edge at 45 − 12.5 = 32.5.
            qreal right = width - (width - run.width) / 2;
            for (std::size_t i = run.first; i < run.first + run.count; ++i) {
                const QSizeF s = m_children[i]->size();
                right -= s.width();
                m_at[i] = QPointF(right, y + (run.height - s.height()) / 2);
                right -= m_spacing;
            }
            y += run.height + m_runSpacing;
        }
        return QSizeF(width, height);
    }

private:
    std::vector<BlockPtr> m_children;
    qreal m_spacing;
    qreal m_runSpacing;
    std::vector<QPointF> m_at;
};

// The radius is clamped to half the shorter side so the corners cannot overlap: a 10 × 4 rectangle
// with radius 5 uses 2. Zero or negative radii give a plain rectangle.
QPainterPath roundedRect(const QRectF &rect, qreal radius) {
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r > 0) {
        path.addRoundedRect(rect, r, r);
    } else {
        path.addRect(rect);
    }
    return path;
}

class BoxBlock final : public Block {
public:
    BoxBlock(BoxStyle style, BlockPtr child) : m_style(std::move(style)), m_child(std::move(child)) {}

    void paint(QPainter &painter) const override {
        const QRectF rect(QPointF(0, 0), size());
        // In text-only mode fill and border are skipped but the child still paints at its place.
        if (textOnly) {
            if (m_child) {
                paintAt(painter, *m_child, m_childAt);
            }
            return;
        }
        // A gradient takes precedence over a plain fill; it runs from the top-right corner with
        // the first colour to the bottom-left with the second.
        if (m_style.gradient || m_style.fill) {
            painter.save();
            painter.setPen(Qt::NoPen);
            if (m_style.gradient) {
                QLinearGradient gradient(rect.topRight(), rect.bottomLeft());
                gradient.setColorAt(0, m_style.gradient->first);
                gradient.setColorAt(1, m_style.gradient->second);
                painter.setBrush(gradient);
            } else {
                painter.setBrush(*m_style.fill);
            }
            painter.drawPath(roundedRect(rect, m_style.radius));
            painter.restore();
        }
        // The stroke is inset by half its width so the whole border lies inside the box, and the
        // radius shrinks by the same amount so the stroke follows the fill's corner. Miter joins
        // keep square corners sharp.
        if (m_style.borderColor && m_style.borderWidth > 0) {
            painter.save();
            QPen pen(*m_style.borderColor, m_style.borderWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const qreal half = m_style.borderWidth / 2;
            painter.drawPath(roundedRect(rect.adjusted(half, half, -half, -half), m_style.radius - half));
            painter.restore();
        }
        if (m_child) {
            paintAt(painter, *m_child, m_childAt);
        }
    }

protected:
    // A fixed width or height overrides the limits. The child is laid out in the outer size minus
    // padding, clamped at zero, but an axis with no fixed value then takes the child's size plus
    // padding, so such a box hugs its child rather than filling the limit.
    QSizeF measure(QSizeF limits) override {
        const QMarginsF &p = m_style.padding;
        const qreal outerW = m_style.width.value_or(limits.width());
        const qreal outerH = m_style.height.value_or(limits.height());
        QSizeF child;
        if (m_child) {
            child = m_child->layout(QSizeF(std::max(0.0, outerW - p.left() - p.right()),
                                           std::max(0.0, outerH - p.top() - p.bottom())));
        }
        const qreal w = m_style.width.value_or(child.width() + p.left() + p.right());
        const qreal h = m_style.height.value_or(child.height() + p.top() + p.bottom());
        m_childAt = QPointF(p.left(), p.top());
        return QSizeF(w, h);
    }

private:
    BoxStyle m_style;
    BlockPtr m_child;
    QPointF m_childAt;
};

class ImageBlock final : public Block {
public:
    // Opacity is clamped to 0..1.
    ImageBlock(QImage picture, ImageFit fitMode, qreal opacity, qreal radius)
        : m_image(std::move(picture))
        , m_fit(fitMode)
        , m_opacity(std::clamp(opacity, 0.0, 1.0))
        , m_radius(radius) {}

    void paint(QPainter &painter) const override {
        // Nothing is drawn in text-only mode, for a null image, at zero opacity or in an empty
        // area.
        if (textOnly || m_image.isNull() || m_opacity <= 0 || size().isEmpty()) {
            return;
        }
        painter.save();
        // Multiplied with the painter's opacity so it combines with any opacity a parent set.
        painter.setOpacity(painter.opacity() * m_opacity);
        const QRectF area(QPointF(0, 0), size());
        // cover scales by the larger ratio so the image fills the area, centres it and clips the
        // overflow to the rounded area: a 200 × 200 image in 100 × 50 scales by 0.5 to 100 × 100
        // and is drawn at y = −25. Other modes stretch the image over the area without the radius.
        if (m_fit == ImageFit::cover) {
            painter.setClipPath(roundedRect(area, m_radius), Qt::IntersectClip);
            const qreal scale = std::max(area.width() / m_image.width(), area.height() / m_image.height());
            const QSizeF drawn = QSizeF(m_image.size()) * scale;
            painter.drawImage(QRectF(QPointF((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2),
                                     drawn),
                              m_image);
        } else {
            painter.drawImage(area, m_image);
        }
        painter.restore();
    }

protected:
    // Except for cover with both limits, the size keeps the image's aspect ratio within the
    // limits: a 400 × 200 image in 100 × 100 gives 100 × 50, since 100 / 2 = 50 fits the height.
    // With no limits at all it takes the image's pixel size.
    QSizeF measure(QSizeF limits) override {
        // A null or zero-height image takes no space, which also keeps the aspect division from
        // dividing by zero.
        if (m_image.isNull() || m_image.height() == 0) {
            return QSizeF(0, 0);
        }
        const qreal aspect = qreal(m_image.width()) / m_image.height();
        const bool w = bounded(limits.width());
        const bool h = bounded(limits.height());
        if (m_fit == ImageFit::cover && w && h) {
            return limits;
        }
        if (w && h) {
            return limits.width() / aspect <= limits.height() ? QSizeF(limits.width(), limits.width() / aspect)
                                                              : QSizeF(limits.height() * aspect, limits.height());
        }
        if (h) {
            return QSizeF(limits.height() * aspect, limits.height());
        }
        if (w) {
            return QSizeF(limits.width(), limits.width() / aspect);
        }
        return QSizeF(m_image.size());
    }

private:
    QImage m_image;
    ImageFit m_fit;
    qreal m_opacity;
    qreal m_radius;
};

class OffsetBlock final : public Block {
public:
    OffsetBlock(BlockPtr child, qreal dx, qreal dy) : m_child(std::move(child)), m_dx(dx), m_dy(dy) {}
    void paint(QPainter &painter) const override { paintAt(painter, *m_child, QPointF(m_dx, m_dy)); }

protected:
    // The offset applies only when painting and the size is the child's, so a shifted child can
    // draw outside the block's area.
    QSizeF measure(QSizeF limits) override { return m_child->layout(limits); }

private:
    BlockPtr m_child;
    qreal m_dx;
    qreal m_dy;
};

class StackBlock final : public Block {
public:
    explicit StackBlock(std::vector<BlockPtr> children) : m_children(std::move(children)) {}
    // Every child is painted at the origin in order, so later children cover earlier ones.
    void paint(QPainter &painter) const override {
        for (const BlockPtr &child : m_children) {
            child->paint(painter);
        }
    }

protected:
    // Each child gets the same limits; the stack fills bounded axes and otherwise takes the
    // largest child extent.
    QSizeF measure(QSizeF limits) override {
        QSizeF largest(0, 0);
        for (const BlockPtr &child : m_children) {
            largest = largest.expandedTo(child->layout(limits));
        }
        return QSizeF(bounded(limits.width()) ? limits.width() : largest.width(),
                      bounded(limits.height()) ? limits.height() : largest.height());
    }

private:
    std::vector<BlockPtr> m_children;
};

class SizedBlock final : public Block {
public:
    SizedBlock(std::optional<qreal> width, std::optional<qreal> height, BlockPtr child)
        : m_width(width)
        , m_height(height)
        , m_child(std::move(child)) {}
    void paint(QPainter &painter) const override {
        if (m_child) {
            m_child->paint(painter);
        }
    }

protected:
    // A fixed dimension replaces the limit for the child and becomes the block's own size whatever
    // the child measures; nothing clips a larger child.
    QSizeF measure(QSizeF limits) override {
        QSizeF child(0, 0);
        if (m_child) {
            child = m_child->layout(QSizeF(m_width.value_or(limits.width()), m_height.value_or(limits.height())));
        }
        return QSizeF(m_width.value_or(child.width()), m_height.value_or(child.height()));
    }

private:
    std::optional<qreal> m_width;
    std::optional<qreal> m_height;
    BlockPtr m_child;
};

class CanvasBlock final : public Block {
public:
    explicit CanvasBlock(std::function<void(QPainter &, QSizeF)> draw) : m_draw(std::move(draw)) {}
    // The callback is skipped in text-only mode; save and restore keep painter changes it makes
    // from reaching later blocks.
    void paint(QPainter &painter) const override {
        if (textOnly) {
            return;
        }
        painter.save();
        m_draw(painter, size());
        painter.restore();
    }

protected:
    // Takes bounded limits in full and 0 on an unbounded axis, having no content of its own to
    // measure.
    QSizeF measure(QSizeF limits) override {
        return QSizeF(bounded(limits.width()) ? limits.width() : 0, bounded(limits.height()) ? limits.height() : 0);
    }

private:
    std::function<void(QPainter &, QSizeF)> m_draw;
};

class PositionedBlock final : public Block {
public:
    explicit PositionedBlock(std::vector<std::pair<QRectF, BlockPtr>> children) : m_children(std::move(children)) {}
    void paint(QPainter &painter) const override {
        for (const auto &[rect, child] : m_children) {
            paintAt(painter, *child, rect.topLeft());
        }
    }

protected:
    // Each child is laid out to exactly its rectangle's size and later painted at its top-left. On
    // an unbounded axis the size reaches the rectangles' right or bottom edge measured from the
    // origin, so space before the first rectangle counts.
    QSizeF measure(QSizeF limits) override {
        QRectF extent;
        for (const auto &[rect, child] : m_children) {
            child->layout(rect.size());
            extent |= rect;
        }
        return QSizeF(bounded(limits.width()) ? limits.width() : extent.right(),
                      bounded(limits.height()) ? limits.height() : extent.bottom());
    }

private:
    std::vector<std::pair<QRectF, BlockPtr>> m_children;
};

} // namespace

// Translating inside save and restore lets each block paint relative to its own top-left corner
// without the translation reaching siblings.
void paintAt(QPainter &painter, const Block &block, QPointF at) {
    painter.save();
    painter.translate(at);
    block.paint(painter);
    painter.restore();
}

// Each factory below returns its block in a shared pointer; the block needs a layout call before
// it is painted.
BlockPtr text(std::vector<TextSpan> spans, Qt::LayoutDirection direction) {
    return std::make_shared<TextBlock>(std::move(spans), direction);
}
BlockPtr fit(BlockPtr child) { return std::make_shared<FitBlock>(std::move(child)); }
BlockPtr align(BlockPtr child, Qt::Alignment alignment) {
    return std::make_shared<AlignBlock>(std::move(child), alignment);
}
BlockPtr column(std::vector<BlockPtr> children, ColumnOptions options) {
    return std::make_shared<ColumnBlock>(std::move(children), options);
}
BlockPtr columnFilling(std::vector<BlockPtr> children, std::size_t fillIndex) {
    return std::make_shared<FillingColumnBlock>(std::move(children), fillIndex);
}
BlockPtr quarterTurn(BlockPtr child) { return std::make_shared<QuarterTurnBlock>(std::move(child)); }
BlockPtr row(std::vector<RowChild> children, MainAxis main) {
    return std::make_shared<RowBlock>(std::move(children), main);
}
BlockPtr wrap(std::vector<BlockPtr> children, qreal spacing, qreal runSpacing) {
    return std::make_shared<WrapBlock>(std::move(children), spacing, runSpacing);
}
BlockPtr box(BoxStyle style, BlockPtr child) { return std::make_shared<BoxBlock>(std::move(style), std::move(child)); }
BlockPtr image(QImage picture, ImageFit fitMode, qreal opacity, qreal radius) {
    return std::make_shared<ImageBlock>(std::move(picture), fitMode, opacity, radius);
}
BlockPtr offset(BlockPtr child, qreal dx, qreal dy) { return std::make_shared<OffsetBlock>(std::move(child), dx, dy); }
BlockPtr stack(std::vector<BlockPtr> children) { return std::make_shared<StackBlock>(std::move(children)); }
BlockPtr sized(std::optional<qreal> width, std::optional<qreal> height, BlockPtr child) {
    return std::make_shared<SizedBlock>(width, height, std::move(child));
}
BlockPtr canvas(std::function<void(QPainter &, QSizeF)> draw) { return std::make_shared<CanvasBlock>(std::move(draw)); }
BlockPtr positioned(std::vector<std::pair<QRectF, BlockPtr>> children) {
    return std::make_shared<PositionedBlock>(std::move(children));
}

} // namespace tavix::pdf
