/*
 * Searches card grids for a given paper and spacing and ranks them for three purposes. candidates
 * builds a PageGeometry for every grid up to kMaxColumns × kMaxRows, drops grids that do not fit
 * or give a card outside the usable size, and sorts the rest by score. suggest runs that search
 * once per mode and keeps the best grid not already taken.
 */
#include "engines/layout/smart_layout.h"

#include <algorithm>
#include <cmath>

namespace tavix::layout {

// fit is 1 for a card twice as wide as high and falls with distance from that ratio: a ratio of 3
// gives 1 / (1.5 + 1) = 0.4. area is in square millimetres; standard and large divide by how far
// it is from their target, and standard adds a small bonus per card.
double SmartLayout::score(SmartLayoutMode mode, double widthPt, double heightPt, int cardsPerPage) {
    const double fit = 1 / (1.5 * std::abs(widthPt / heightPt - 2) + 1);
    const double area = (widthPt / kPointsPerMm) * (heightPt / kPointsPerMm);
    switch (mode) {
    case SmartLayoutMode::maxDensity:
        return cardsPerPage * fit;
    case SmartLayoutMode::standard:
        return 100 * fit / (std::abs(area - 530) / 200 + 1) + 0.15 * cardsPerPage;
    case SmartLayoutMode::large:
        return 100 * fit / (std::abs(area - 1900) / 500 + 1);
    }
    return 0;
}

std::vector<LayoutSuggestion> SmartLayout::candidates(const PageLayoutSpec &layout, SmartLayoutMode mode) {
    std::vector<LayoutSuggestion> found;
    for (int n = 1; n <= kMaxColumns; ++n) {
        for (int k = 1; k <= kMaxRows; ++k) {
            PageGeometry geometry;
            try {
                // Only columns and rows change, so the user's margins, gap and crop marks stay;
                // grids that leave no room throw and are skipped.
                geometry = PageGeometry::compute(layout.copyWith({.columns = n, .rows = k}));
            } catch (const GridDoesNotFitException &) {
                continue;
            }
            const double w = geometry.cardWidthMm();
            const double h = geometry.cardHeightMm();
            if (w < 26 || h < 12 || w > 120 || h > 80) {
                continue;
            }
            const double s = score(mode, geometry.cardWidthPt(), geometry.cardHeightPt(), n * k);
            found.push_back({n, k, std::move(geometry), s, mode});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const LayoutSuggestion &a, const LayoutSuggestion &b) { return a.score > b.score; });
    return found;
}

std::vector<LayoutSuggestion> SmartLayout::suggest(const PageLayoutSpec &layout) {
    std::vector<LayoutSuggestion> chosen;
    for (const SmartLayoutMode mode :
         {SmartLayoutMode::maxDensity, SmartLayoutMode::standard, SmartLayoutMode::large}) {
        const std::vector<LayoutSuggestion> ranked = candidates(layout, mode);
        // A mode whose top grid an earlier mode already chose takes its next best one, so no grid
        // is suggested twice.
        const auto fresh = std::find_if(ranked.begin(), ranked.end(), [&](const LayoutSuggestion &candidate) {
            return std::none_of(chosen.begin(), chosen.end(), [&](const LayoutSuggestion &taken) {
                return taken.columns == candidate.columns && taken.rows == candidate.rows;
            });
        });
        if (fresh != ranked.end()) {
            chosen.push_back(*fresh);
        }
    }
    return chosen;
}

} // namespace tavix::layout
