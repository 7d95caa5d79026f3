#pragma once

#include "core/utils/app_exception.h"
#include "engines/layout/page_layout.h"

#include <vector>

namespace tavix::layout {

// A rectangle on the page in points, from the page's top-left corner (y grows downwards).
struct RectPt {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    friend bool operator==(const RectPt &, const RectPt &) = default;
};

// The grid of a layout does not fit its paper.
class GridDoesNotFitException : public AppException {
public:
    using AppException::AppException;
};

// The card size of a layout and the cell of every card position on a page.
class PageGeometry {
public:
    // Fails with GridDoesNotFitException when a card would have no width or height.
    static PageGeometry compute(const PageLayoutSpec &layout);

    const PageLayoutSpec &layout() const { return m_layout; }
    double cardWidthPt() const { return m_cardWidth; }
    double cardHeightPt() const { return m_cardHeight; }
    double cardWidthMm() const { return m_cardWidth / kPointsPerMm; }
    double cardHeightMm() const { return m_cardHeight / kPointsPerMm; }
    // In placement order: rows from the top, each row from right to left.
    const std::vector<RectPt> &cells() const { return m_cells; }

    // Narrower than 26 mm or lower than 12 mm.
    bool isTooSmall() const { return isCardTooSmall(m_cardWidth, m_cardHeight); }
    static bool isCardTooSmall(double widthPt, double heightPt);

private:
    PageLayoutSpec m_layout;
    double m_cardWidth = 0;
    double m_cardHeight = 0;
    std::vector<RectPt> m_cells;
};

} // namespace tavix::layout
