#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tavix::pdf {

// The page model every PDF document is built from: blocks that measure themselves within the
// space they are given and then paint at that size. Lengths are PDF points, y grows downwards,
// and rows run right to left (the first child of a row stands at its right edge).

inline constexpr qreal kUnbounded = std::numeric_limits<qreal>::infinity();

class Block {
public:
    virtual ~Block() = default;
    // Lays the block out in at most `limits` (either side may be kUnbounded); returns its size.
    QSizeF layout(QSizeF limits) {
        m_size = measure(limits);
        return m_size;
    }
    QSizeF size() const { return m_size; }
    // Paints the block with its top-left corner at the painter's origin, at its laid-out size.
    virtual void paint(QPainter &painter) const = 0;

protected:
    virtual QSizeF measure(QSizeF limits) = 0;

private:
    QSizeF m_size;
};

using BlockPtr = std::shared_ptr<Block>;

// Paints `block` with its top-left corner at `at`.
void paintAt(QPainter &painter, const Block &block, QPointF at);

// While one stands on this thread, blocks paint their text alone: boxes, images and canvases
// are left out. A PDF part draws a page so, on a page it then drops, to take on the fonts'
// glyphs in the order every other part takes them on (see buildPdfPart).
class TextOnlyPainting {
public:
    TextOnlyPainting();
    ~TextOnlyPainting();
    TextOnlyPainting(const TextOnlyPainting &) = delete;
    TextOnlyPainting &operator=(const TextOnlyPainting &) = delete;
    static bool active();

private:
    bool m_was;
};

// One piece of a line of text: its font (family and weight; the size is given apart), size in
// points and colour.
struct TextSpan {
    QString text;
    QFont font;
    qreal sizePt = 10;
    QColor color = Qt::black;
};

// One line of text, never wrapped, shaped right to left unless told otherwise. Its size is the
// line's natural size; wrap it in fit() to scale it down into less space.
BlockPtr text(std::vector<TextSpan> spans, Qt::LayoutDirection direction = Qt::RightToLeft);

// The child at its natural size, scaled down uniformly (never up) until it fits the limits.
BlockPtr fit(BlockPtr child);

// Takes all the space it is given (where bounded) and places the child in it by `alignment`
// (physical left and right: no mirroring).
BlockPtr align(BlockPtr child, Qt::Alignment alignment = Qt::AlignCenter);

enum class MainAxis { start, center, spaceEvenly, spaceBetween };

// Children top to bottom, each centred across. With `fillHeight` the column is as tall as a
// bounded height and spreads its children by `main`; with `fillWidth` as wide as a bounded width.
struct ColumnOptions {
    MainAxis main = MainAxis::start;
    bool fillWidth = false;
    bool fillHeight = false;
};
BlockPtr column(std::vector<BlockPtr> children, ColumnOptions options = {});

// Children top to bottom, each centred across, as wide as a bounded width: the child at
// `fillIndex` gets all the height the others leave, the others their natural height.
BlockPtr columnFilling(std::vector<BlockPtr> children, std::size_t fillIndex);

// The child turned a quarter turn counter-clockwise (its text reads from bottom to top); it is
// laid out in the turned space and takes the turned size.
BlockPtr quarterTurn(BlockPtr child);

// A child of a row: `flex` 0 takes its natural width; flexible children share what is left by
// their flex, filling their share when `tight`, or at most their share when not.
struct RowChild {
    BlockPtr block;
    int flex = 0;
    bool tight = true;
};
// Children right to left, each centred vertically.
BlockPtr row(std::vector<RowChild> children, MainAxis main = MainAxis::start);

// Children right to left in runs that break where the width ends; each run centred.
BlockPtr wrap(std::vector<BlockPtr> children, qreal spacing, qreal runSpacing);

// A box: optional fixed size, inner padding, fill or linear gradient (from the top-right to the
// bottom-left corner), outline and rounded corners, around an optional child.
struct BoxStyle {
    std::optional<qreal> width = std::nullopt;
    std::optional<qreal> height = std::nullopt;
    QMarginsF padding = {};
    std::optional<QColor> fill = std::nullopt;
    std::optional<std::pair<QColor, QColor>> gradient = std::nullopt;
    std::optional<QColor> borderColor = std::nullopt;
    qreal borderWidth = 0;
    qreal radius = 0;
};
BlockPtr box(BoxStyle style, BlockPtr child = nullptr);

enum class ImageFit { contain, cover };
// An image fitted into the space it is given: whole (contain) or filling it, centred and cut to
// its rounded corners (cover).
BlockPtr image(QImage picture, ImageFit fitMode = ImageFit::contain, qreal opacity = 1, qreal radius = 0);

// The child drawn moved by (dx, dy); the space it takes does not move.
BlockPtr offset(BlockPtr child, qreal dx, qreal dy);

// Children over one another, all laid out in the same space, painted in order.
BlockPtr stack(std::vector<BlockPtr> children);

// A fixed size (either side optional) for the child, or an empty gap.
BlockPtr sized(std::optional<qreal> width, std::optional<qreal> height, BlockPtr child = nullptr);

// Free drawing over all the space it is given.
BlockPtr canvas(std::function<void(QPainter &, QSizeF)> draw);

// Children at absolute rectangles (cards on a page).
BlockPtr positioned(std::vector<std::pair<QRectF, BlockPtr>> children);

} // namespace tavix::pdf
