// The page preview's geometry, crop marks and footer, the carousel's sizes and pages, and the
// rules of the studio's form controls.

#include "features/print_studio/widgets/page_preview.h"
#include "features/print_studio/widgets/studio_widgets.h"
#include "features/print_studio/widgets/template_carousel.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix;
using namespace tavix::print_studio;

namespace {

layout::PageLayoutSpec oneCell() {
    layout::PageLayoutSpec spec;
    spec.columns = 1;
    spec.rows = 1;
    spec.marginPt = 100;
    return spec;
}

TEST(PagePreview, CropMarksTickOutsideEveryCorner) {
    const layout::PageGeometry geometry = layout::PageGeometry::compute(oneCell());
    const layout::RectPt cell = geometry.cells().front();
    const QList<QLineF> ticks = cropMarkTicks(geometry, 2);
    ASSERT_EQ(ticks.size(), 8);
    // The top-left corner: a horizontal tick left of it and a vertical one above it.
    EXPECT_EQ(ticks[0], QLineF((cell.x - 1) * 2, cell.y * 2, (cell.x - 6) * 2, cell.y * 2));
    EXPECT_EQ(ticks[1], QLineF(cell.x * 2, (cell.y - 1) * 2, cell.x * 2, (cell.y - 6) * 2));
    // The bottom-right corner: right of it and below it.
    EXPECT_EQ(ticks[6],
              QLineF((cell.right() + 1) * 2, cell.bottom() * 2, (cell.right() + 6) * 2, cell.bottom() * 2));
    EXPECT_EQ(ticks[7],
              QLineF(cell.right() * 2, (cell.bottom() + 1) * 2, cell.right() * 2, (cell.bottom() + 6) * 2));
    // Every cell of the grid gets its marks.
    layout::PageLayoutSpec grid;
    EXPECT_EQ(cropMarkTicks(layout::PageGeometry::compute(grid), 1).size(), 6 * 17 * 8);
}

TEST(PagePreview, FooterFollowsTheEffectiveMargin) {
    layout::PageLayoutSpec spec;
    const double k = 0.5;
    const PageFooter plain = pageFooter(spec, u"B—"_s, QString(), 0, 3, k);
    EXPECT_EQ(plain.start, u"B— • "_s);
    EXPECT_EQ(plain.end, u"صفحة 1 من 3"_s);
    EXPECT_DOUBLE_EQ(plain.fontSize, 11.2 * k);
    EXPECT_DOUBLE_EQ(plain.area.x(), spec.marginPt * k);
    EXPECT_DOUBLE_EQ(plain.area.y(), (spec.pageHeight() - spec.marginPt - spec.footerPt + 2) * k);
    EXPECT_DOUBLE_EQ(plain.area.right(), (spec.pageWidth() - spec.marginPt) * k);

    // Crop marks move it 3 mm inward on both sides and 3 mm up.
    spec.cropMarks = true;
    const PageFooter marked = pageFooter(spec, u"B-1"_s, u"نت الحي"_s, 1, 2, k);
    const double allowance = 3 * layout::kPointsPerMm * k;
    EXPECT_EQ(marked.start, u"B-1 • نت الحي"_s);
    EXPECT_NEAR(marked.area.x() - plain.area.x(), allowance, 1e-9);
    EXPECT_NEAR(plain.area.right() - marked.area.right(), allowance, 1e-9);
    EXPECT_NEAR(plain.area.y() - marked.area.y(), allowance, 1e-9);
}

TEST(PagePreview, FillsCellsInOrderAndReportsAGridThatDoesNotFit) {
    templates::CardSheetSettings settings;
    settings.layout.columns = 2;
    settings.layout.rows = 2;
    PagePreviewModel model;
    model.setSettingsJson(settings.toJsonString());
    model.setPageWidth(595.2755905511812 / 2);
    model.setCards(QVariantList{QVariantMap{{u"username"_s, u"a"_s}}, QVariantMap{{u"username"_s, u"b"_s}},
                                QVariantMap{{u"username"_s, u"c"_s}}});
    ASSERT_TRUE(model.error().isEmpty());
    const QVariantList cells = model.cells();
    ASSERT_EQ(cells.size(), 3);
    // Right to left, rows top down: the second card stands left of the first, the third below.
    const QVariantMap first = cells[0].toMap();
    const QVariantMap second = cells[1].toMap();
    const QVariantMap third = cells[2].toMap();
    EXPECT_LT(second.value(u"x"_s).toDouble(), first.value(u"x"_s).toDouble());
    EXPECT_GT(third.value(u"y"_s).toDouble(), first.value(u"y"_s).toDouble());
    // Two pixels per point of the cell.
    EXPECT_NEAR(first.value(u"boxWidth"_s).toDouble(), 2 * first.value(u"width"_s).toDouble() / model.scale(),
                1e-9);
    EXPECT_FALSE(model.cropMarks());

    // Cards beyond the cells are not drawn.
    QVariantList many;
    for (int i = 0; i < 6; ++i) {
        many.append(QVariantMap{{u"username"_s, QString::number(i)}});
    }
    model.setCards(many);
    EXPECT_EQ(model.cells().size(), 4);

    // Within the limits a stored layout is read with, yet too wide for its paper.
    settings.layout.columns = 12;
    settings.layout.marginPt = layout::PageLayoutSpec::kMaxMarginPt;
    settings.layout.gapPt = layout::PageLayoutSpec::kMaxGapPt;
    model.setSettingsJson(settings.toJsonString());
    EXPECT_EQ(model.error(), u"المصفوفة 12×2 لا تتسع في A4 بهذه الهوامش"_s);
    EXPECT_TRUE(model.cells().isEmpty());
}

TEST(TemplateCarousel, CardSizes) {
    struct Case {
        double aspect;
        double height;
        QSizeF size;
    } cases[] = {
        {4, 150, QSizeF(340, 85)},
        {1.7, 150, QSizeF(255, 150)},
        {2, 170, QSizeF(340, 170)},
        {0, 100, QSizeF(100, 100)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(carouselCardSize(c.aspect, c.height), c.size) << c.aspect << " " << c.height;
    }
    TemplateCarouselModel model;
    model.setAspect(4);
    model.setCardHeight(150);
    // The view keeps the given height, also when the width was capped.
    EXPECT_EQ(model.viewHeight(), 174);
    EXPECT_EQ(model.pageCardWidth(), 340);
    EXPECT_EQ(model.pageCardHeight(), 85);
}

TEST(TemplateCarousel, PagesAndSelection) {
    TemplateCarouselModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    templates::CardSheetSettings settings;
    settings.style.accentColor = 0xFF123456;
    model.setSettingsJson(settings.toJsonString());
    ASSERT_GE(model.rowCount(), 1);
    EXPECT_EQ(model.selectedIndex(), 0);
    // The selected design draws the user's own style.
    EXPECT_EQ(model.pageSettings(0).style.accentColor, 0xFF123456u);
    EXPECT_EQ(model.data(model.index(0), TemplateCarouselModel::SelectedRole).toBool(), true);
    EXPECT_EQ(model.positionText(0), u"1/"_s + QString::number(model.rowCount()));

    // A design outside the registry: nothing selected, the carousel starts on the first page,
    // whose design is drawn in its default style.
    settings.templateId = u"gone"_s;
    model.setSettingsJson(settings.toJsonString());
    EXPECT_EQ(model.selectedIndex(), -1);
    EXPECT_EQ(model.startIndex(), 0);
    EXPECT_FALSE(model.data(model.index(0), TemplateCarouselModel::SelectedRole).toBool());
    EXPECT_NE(model.pageSettings(0).style.accentColor, 0xFF123456u);
    EXPECT_EQ(model.nameAt(-5), model.nameAt(0));
    EXPECT_EQ(model.nameAt(99), model.nameAt(model.rowCount() - 1));
}

TEST(StudioControls, StepperBounds) {
    struct Case {
        int value, min, max;
        bool enabled, minus, plus;
    } cases[] = {
        {5, 1, 10, true, true, true},  {1, 1, 10, true, false, true},   {10, 1, 10, true, true, false},
        {3, 3, 3, true, false, false}, {5, 1, 10, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(studio_rules::canDecrement(c.value, c.min, c.enabled), c.minus) << c.value;
        EXPECT_EQ(studio_rules::canIncrement(c.value, c.max, c.enabled), c.plus) << c.value;
    }
}

TEST(StudioControls, SliderStandsWithinItsRange) {
    EXPECT_EQ(studio_rules::sliderPosition(12, 0, 10), 10);
    EXPECT_EQ(studio_rules::sliderPosition(-3, 0, 10), 0);
    EXPECT_EQ(studio_rules::sliderPosition(4.5, 0, 10), 4.5);
    EXPECT_EQ(studio_rules::sliderPosition(std::nan(""), 2, 10), 2);
}

TEST(StudioControls, HexEntry) {
    struct Case {
        QString text;
        std::optional<quint32> argb;
    } cases[] = {
        {u"#0d47a1"_s, 0xFF0D47A1},
        {u"0D47A1  "_s, 0xFF0D47A1},
        {u"800D47A1"_s, 0xFF0D47A1},
        // Three digits are a number, not a shorthand.
        {u"FFF"_s, 0xFF000FFF},
        {u"##1B5E20"_s, 0xFF1B5E20},
        {QString(), std::nullopt},
        {u"#"_s, std::nullopt},
        {u"0x0D47A1"_s, std::nullopt},
        {u"red"_s, std::nullopt},
        {u"-0D47A1"_s, std::nullopt},
        // Wider than 32 bits.
        {u"1FF0D47A1"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(studio_rules::parseHex(c.text), c.argb) << c.text.toStdString();
    }
    EXPECT_EQ(studio_rules::hexText(0xFF0D47A1), u"0D47A1"_s);
    EXPECT_EQ(studio_rules::hexText(0x00000001), u"000001"_s);
}

TEST(StudioControls, PaletteAndGroupForm) {
    const auto &palette = studio_rules::palette();
    ASSERT_EQ(palette.size(), 20u);
    EXPECT_EQ(palette.front(), 0xFF111111u);
    EXPECT_EQ(palette.back(), 0xFFFFF8E1u);
    // A colour that differs from a swatch only in its alpha is not that swatch.
    StudioWidgets widgets;
    EXPECT_FALSE(widgets.sameArgb(double(0x800D47A1u), double(0xFF0D47A1u)));
    EXPECT_TRUE(widgets.sameArgb(double(0xFF0D47A1u), widgets.palette().at(4).toDouble()));
    EXPECT_TRUE(studio_rules::rowForm(680, 2));
    EXPECT_FALSE(studio_rules::rowForm(679, 3));
    EXPECT_FALSE(studio_rules::rowForm(900, 1));
}

} // namespace
