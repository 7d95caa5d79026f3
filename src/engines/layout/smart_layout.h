#pragma once

#include "engines/layout/page_geometry.h"
#include "engines/layout/page_layout.h"

#include <vector>

namespace tavix::layout {

enum class SmartLayoutMode { maxDensity, standard, large };

// One proposed grid with the geometry it gives and its score for a mode.
struct LayoutSuggestion {
    int columns = 0;
    int rows = 0;
    PageGeometry geometry;
    double score = 0;
    SmartLayoutMode mode = SmartLayoutMode::maxDensity;
};

// Proposes card grids for the paper and spacing the user chose: as many cards as possible, a
// standard card size, large cards. Tries every grid up to 8 × 24; pure computation.
class SmartLayout {
public:
    // At most one suggestion per mode, in mode order, no grid twice.
    static std::vector<LayoutSuggestion> suggest(const PageLayoutSpec &layout);
    // Every grid with a usable card (26..120 × 12..80 mm) scored for the mode, best first; equal
    // scores keep the columns-then-rows order.
    static std::vector<LayoutSuggestion> candidates(const PageLayoutSpec &layout, SmartLayoutMode mode);
    // The score of a card of w × h points, c to a page, for the mode.
    static double score(SmartLayoutMode mode, double widthPt, double heightPt, int cardsPerPage);

    static constexpr int kMaxColumns = 8;
    static constexpr int kMaxRows = 24;
};

} // namespace tavix::layout
