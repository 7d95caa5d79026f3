/*
 * Describes paper sizes and the user's sheet layout, and turns them into the numbers other code
 * needs. A table of papers maps each PaperSize to its JSON name, display label and portrait size
 * in points, and the free functions look entries up in it. PageLayoutSpec swaps width and height
 * for landscape, counts pages, makes edited copies and picks spacing from the grid size. toJson
 * and fromJson use the same keys, and fromJson limits each number it reads to a range and fills
 * missing values from a default-constructed spec.
 */
#include "engines/layout/page_layout.h"

#include "engines/layout/json_read.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::layout {

namespace {

// One row of kPapers: name is what JSON stores and paperSizeFromName matches, label is the display
// form used in messages, and width and height are the portrait size in points.
struct PaperInfo {
    PaperSize paper;
    QStringView name;
    QStringView label;
    double width;
    double height;
};

constexpr PaperInfo kPapers[] = {
    {PaperSize::a4, u"a4", u"A4", 595.28, 841.89},
    {PaperSize::a5, u"a5", u"A5", 419.53, 595.28},
    {PaperSize::a3, u"a3", u"A3", 841.89, 1190.55},
    {PaperSize::letter, u"letter", u"Letter", 612, 792},
    {PaperSize::legal, u"legal", u"Legal", 612, 1008},
};

// Linear search over the table; a PaperSize with no row falls back to the first entry, A4, so the
// returned reference always points into kPapers.
const PaperInfo &info(PaperSize paper) {
    for (const PaperInfo &p : kPapers) {
        if (p.paper == paper) {
            return p;
        }
    }
    return kPapers[0];
}

} // namespace

QString paperName(PaperSize paper) { return info(paper).name.toString(); }
QString paperLabel(PaperSize paper) { return info(paper).label.toString(); }
double paperWidth(PaperSize paper) { return info(paper).width; }
double paperHeight(PaperSize paper) { return info(paper).height; }

// The match is exact and case-sensitive against the name column, so "a5" gives a5, while "A5" or
// "Letter" fall through to a4.
PaperSize paperSizeFromName(QStringView name) {
    for (const PaperInfo &p : kPapers) {
        if (p.name == name) {
            return p.paper;
        }
    }
    return PaperSize::a4;
}

// Landscape swaps the portrait dimensions: A4 landscape gives a page width of 841.89 and a height
// of 595.28 points.
double PageLayoutSpec::pageWidth() const {
    return orientation == PageOrientation::landscape ? paperHeight(paper) : paperWidth(paper);
}

double PageLayoutSpec::pageHeight() const {
    return orientation == PageOrientation::landscape ? paperWidth(paper) : paperHeight(paper);
}

// Ceiling division, done in qint64 so columns × rows cannot overflow int. With 6 × 17 = 102 cards
// a page, 102 cards need 1 page and 103 need (103 + 101) / 102 = 2. No cards, or a grid with no
// cells, give 0.
int PageLayoutSpec::pagesFor(qint64 cards) const {
    const qint64 per = qint64(columns) * rows;
    if (cards < 1 || per < 1) {
        return 0;
    }
    return int((cards + per - 1) / per);
}

// Each optional in changes replaces its field only when it holds a value, so an empty Changes
// returns a copy equal to this spec.
PageLayoutSpec PageLayoutSpec::copyWith(const Changes &changes) const {
    PageLayoutSpec copy = *this;
    copy.columns = changes.columns.value_or(columns);
    copy.rows = changes.rows.value_or(rows);
    copy.marginPt = changes.marginPt.value_or(marginPt);
    copy.gapPt = changes.gapPt.value_or(gapPt);
    copy.safeAreaPt = changes.safeAreaPt.value_or(safeAreaPt);
    copy.cropMarks = changes.cropMarks.value_or(cropMarks);
    copy.showPageNumbers = changes.showPageNumbers.value_or(showPageNumbers);
    return copy;
}

// The tier depends only on cards per page, computed in qint64: 80 or more gives the smallest gap
// and margin, 40 to 79 the middle tier, fewer the largest. Gap and margin are millimetres
// converted to points, while the safe area is given directly in points. For example 6 × 17 = 102
// lands in the first tier and 5 × 10 = 50 in the second.
AutoSpacing PageLayoutSpec::autoSpacing(int columns, int rows) {
    const qint64 cards = qint64(columns) * rows;
    if (cards >= 80) {
        return {1 * kPointsPerMm, 5 * kPointsPerMm, 2.0};
    }
    if (cards >= 40) {
        return {2 * kPointsPerMm, 7 * kPointsPerMm, 2.5};
    }
    return {3 * kPointsPerMm, 10 * kPointsPerMm, 3.0};
}

// Spacing is replaced together with the grid, so any margin, gap or safe area set before is
// overwritten; crop marks and page numbers carry over because they are left out of the Changes.
PageLayoutSpec PageLayoutSpec::withGrid(int newColumns, int newRows) const {
    const AutoSpacing spacing = autoSpacing(newColumns, newRows);
    return copyWith({.columns = newColumns,
                     .rows = newRows,
                     .marginPt = spacing.marginPt,
                     .gapPt = spacing.gapPt,
                     .safeAreaPt = spacing.safeAreaPt});
}

// Keys match those fromJson reads; paper is stored by its lowercase name and orientation as one of
// two words.
JsonValue PageLayoutSpec::toJson() const {
    return JsonValue::Object{
        {u"paper"_s, paperName(paper)},
        {u"orientation"_s, orientation == PageOrientation::landscape ? u"landscape"_s : u"portrait"_s},
        {u"columns"_s, columns},
        {u"rows"_s, rows},
        {u"margin"_s, marginPt},
        {u"gap"_s, gapPt},
        {u"safe"_s, safeAreaPt},
        {u"cropMarks"_s, cropMarks},
        {u"pageNumbers"_s, showPageNumbers},
        {u"footer"_s, footerPt},
    };
}

// Fallbacks come from a default-constructed spec so they stay tied to the struct's initialisers.
PageLayoutSpec PageLayoutSpec::fromJson(const JsonValue &object) {
    requireObject(object, u"layout");
    const PageLayoutSpec defaults;
    PageLayoutSpec layout;
    layout.paper = paperSizeFromName(readString(object, u"paper").value_or(u"a4"_s));
    // Only the exact string "landscape" selects landscape; a missing key or any other text reads
    // as portrait.
    layout.orientation = readString(object, u"orientation") == u"landscape"_s ? PageOrientation::landscape
                                                                               : PageOrientation::portrait;
    // Columns and rows are limited to 1..kMaxColumns and 1..kMaxRows, so a loaded grid has at
    // least one cell and pagesFor sees a positive count.
    layout.columns = wholeInRange(readNumber(object, u"columns"), defaults.columns, 1, kMaxColumns);
    layout.rows = wholeInRange(readNumber(object, u"rows"), defaults.rows, 1, kMaxRows);
    layout.marginPt = finiteInRange(readNumber(object, u"margin"), defaults.marginPt, 0, kMaxMarginPt);
    layout.gapPt = finiteInRange(readNumber(object, u"gap"), defaults.gapPt, 0, kMaxGapPt);
    layout.safeAreaPt = finiteInRange(readNumber(object, u"safe"), defaults.safeAreaPt, 0, kMaxSafeAreaPt);
    // These two defaults are written out rather than read from defaults; they match the struct's
    // initialisers.
    layout.cropMarks = readBool(object, u"cropMarks").value_or(false);
    layout.showPageNumbers = readBool(object, u"pageNumbers").value_or(true);
    layout.footerPt = finiteInRange(readNumber(object, u"footer"), defaults.footerPt, 0, kMaxFooterPt);
    return layout;
}

} // namespace tavix::layout
