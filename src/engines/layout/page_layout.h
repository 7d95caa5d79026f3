#pragma once

#include "engines/layout/json_value.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tavix::layout {

// Print geometry is in PDF points (1/72 inch).
inline constexpr double kPointsPerMm = 72.0 / 25.4;

enum class PaperSize { a4, a5, a3, letter, legal };

QString paperName(PaperSize paper);  // "a4"
QString paperLabel(PaperSize paper); // "A4"
// Portrait width and height in points.
double paperWidth(PaperSize paper);
double paperHeight(PaperSize paper);
// The paper with exactly that name, else a4.
PaperSize paperSizeFromName(QStringView name);

enum class PageOrientation { portrait, landscape };

// Gap, margin and safe area chosen for a grid by its number of cards per page.
struct AutoSpacing {
    double gapPt = 0;
    double marginPt = 0;
    double safeAreaPt = 0;
    friend bool operator==(const AutoSpacing &, const AutoSpacing &) = default;
};

// The user's choices for one sheet: paper, grid and spacing. Values are taken as given; only the
// JSON reader brings them into range.
struct PageLayoutSpec {
    PaperSize paper = PaperSize::a4;
    PageOrientation orientation = PageOrientation::portrait;
    int columns = 6;
    int rows = 17;
    double marginPt = 14.17;
    double gapPt = 2.83;
    double safeAreaPt = 2.0;
    bool cropMarks = false;
    bool showPageNumbers = true;
    double footerPt = 10.0;

    // Limits applied when a layout is read from JSON.
    static constexpr int kMaxColumns = 12;
    static constexpr int kMaxRows = 30;
    static constexpr double kMaxMarginPt = 50 * kPointsPerMm;
    static constexpr double kMaxGapPt = 20 * kPointsPerMm;
    static constexpr double kMaxSafeAreaPt = 10 * kPointsPerMm;
    static constexpr double kMaxFooterPt = 30 * kPointsPerMm;
    static constexpr double kCropMarkAllowancePt = 3 * kPointsPerMm;

    double pageWidth() const;
    double pageHeight() const;
    double effectiveMargin() const { return marginPt + (cropMarks ? kCropMarkAllowancePt : 0.0); }
    double footerReserve() const { return showPageNumbers ? footerPt : 0.0; }
    int cardsPerPage() const { return columns * rows; }
    // Pages that `cards` cards fill: 0 for none.
    int pagesFor(qint64 cards) const;

    // The fields copyWith may replace; paper, orientation and footer height always stay.
    struct Changes {
        std::optional<int> columns = std::nullopt;
        std::optional<int> rows = std::nullopt;
        std::optional<double> marginPt = std::nullopt;
        std::optional<double> gapPt = std::nullopt;
        std::optional<double> safeAreaPt = std::nullopt;
        std::optional<bool> cropMarks = std::nullopt;
        std::optional<bool> showPageNumbers = std::nullopt;
    };
    PageLayoutSpec copyWith(const Changes &changes) const;
    // The new grid with the automatic spacing for it.
    PageLayoutSpec withGrid(int newColumns, int newRows) const;
    static AutoSpacing autoSpacing(int columns, int rows);

    JsonValue toJson() const;
    // Missing values take their defaults and numbers are limited to their ranges; a value of the
    // wrong JSON type fails with JsonTypeException.
    static PageLayoutSpec fromJson(const JsonValue &object);

    friend bool operator==(const PageLayoutSpec &, const PageLayoutSpec &) = default;
};

} // namespace tavix::layout
