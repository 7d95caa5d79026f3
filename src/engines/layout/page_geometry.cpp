#include "engines/layout/page_geometry.h"

using namespace Qt::StringLiterals;

namespace tavix::layout {

namespace {
// Taken once per direction so rounding in the PDF writer never pushes the last card off the page.
constexpr double kSlackPt = 0.5;
} // namespace

PageGeometry PageGeometry::compute(const PageLayoutSpec &layout) {
    const double m = layout.effectiveMargin();
    const double g = layout.gapPt;
    const int n = layout.columns;
    const int k = layout.rows;
    const double w = n > 0 ? (layout.pageWidth() - 2 * m - (n - 1) * g - kSlackPt) / n : 0.0;
    const double h = k > 0 ? (layout.pageHeight() - 2 * m - layout.footerReserve() - (k - 1) * g - kSlackPt) / k : 0.0;
    // Written so that NaN (from non-finite margins) fails as well.
    if (!(w > 0) || !(h > 0)) {
        throw GridDoesNotFitException(u"المصفوفة %1×%2 لا تتسع في %3 بهذه الهوامش"_s.arg(n).arg(k).arg(
            paperLabel(layout.paper)));
    }
    PageGeometry geometry;
    geometry.m_layout = layout;
    geometry.m_cardWidth = w;
    geometry.m_cardHeight = h;
    geometry.m_cells.reserve(std::size_t(n) * std::size_t(k));
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < n; ++j) {
            geometry.m_cells.push_back({m + (n - 1 - j) * (w + g), m + i * (h + g), w, h});
        }
    }
    return geometry;
}

bool PageGeometry::isCardTooSmall(double widthPt, double heightPt) {
    return widthPt < 26 * kPointsPerMm || heightPt < 12 * kPointsPerMm;
}

} // namespace tavix::layout
