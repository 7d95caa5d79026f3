/*
 * Tests the card templates. The motif tests check star offsets, the Ramadan crescent's two
 * even-odd discs, the rules for polygon points, and that each shape uses its own alpha. A table
 * checks the registry's twenty designs row by row against their default styles and visual traits,
 * and further tests check lookup by id and listing by family. Card tests draw one card per design
 * with the packaged fonts at four pixels per point, so every probe coordinate is points times 4.
 * They check the ticket stub, band and bar sizes, and that a background image replaces the
 * gradient.
 */
#include "card_sheet_fixture.h"
#include "engines/pdf/pdf_document.h"
#include "engines/support/engine_test_support.h"
#include "engines/template/card_colors.h"
#include "engines/template/card_motif.h"
#include "engines/template/card_widgets.h"
#include "engines/template/templates/basic_templates.h"
#include "engines/template/templates/compact_templates.h"
#include "engines/template/templates/template_registry.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix::templates;

namespace {

TEST(CardMotif, StarPointsComeFromTheMotifsOwnSine) {
    const std::pair<double, double> expected[] = {
        {0, -0.9998},      {0.2469, -0.3398}, {0.9510, -0.3090}, {0.3991, 0.1298},   {0.5774, 0.8090},
        {-0.0316, 0.4199}, {-0.5774, 0.8058}, {-0.3991, 0.1173}, {-0.9510, -0.2794}, {-0.2469, -0.3385},
    };
    // The offsets are taken at radius 1, so each one can be compared directly with the table
    // within 5e-5. The index is streamed so that a failure names the point.
    const auto points = MotifShape::starOffsets(1);
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_NEAR(points[k].first, expected[k].first, 5e-5) << k;
        EXPECT_NEAR(points[k].second, expected[k].second, 5e-5) << k;
    }
    // Offsets scale with the radius: at radius 0.5, point 2's x is half its radius-1 value.
    EXPECT_NEAR(MotifShape::starOffsets(0.5)[2].first, 0.5 * 0.9510, 5e-5);
}

TEST(CardMotif, TheRamadanCrescentIsTwoDiscsFilledEvenOdd) {
    const MotifShape &crescent = motifShapes(CardMotif::ramadan).front();
    ASSERT_EQ(crescent.kind, MotifShapeKind::crescent);
    // At 200×100, the crescent's fractions become points measured from the top left of that area.
    const QPainterPath path = CardWidgets::motifPath(crescent, QSizeF(200, 100));
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
    // Outer disc: radius 0.34 × 100 around (0.13 × 200, 0.3 × 100), from the top left; inner
    // disc: radius 29 around (35, 27).
    const QList<QPolygonF> discs = path.toSubpathPolygons();
    ASSERT_EQ(discs.size(), 2);
    const QRectF outer = discs[0].boundingRect();
    const QRectF inner = discs[1].boundingRect();
    // These are the boxes of the polygonised discs. The outer centre is 0.13×200 = 26 by 0.3×100 =
    // 30, and its width is 2×34 = 68.
    EXPECT_NEAR(outer.center().x(), 26, 1e-6);
    EXPECT_NEAR(outer.center().y(), 30, 1e-6);
    EXPECT_NEAR(outer.width(), 68, 1e-6);
    EXPECT_NEAR(outer.height(), 68, 1e-6);
    EXPECT_NEAR(inner.center().x(), 35, 1e-6);
    EXPECT_NEAR(inner.center().y(), 27, 1e-6);
    EXPECT_NEAR(inner.width(), 58, 1e-6);
    // With even-odd filling, a point inside both discs counts twice and stays unpainted, which
    // carves the crescent. (-5, 30) is 31 from the outer centre, inside radius 34.
    EXPECT_TRUE(path.contains(QPointF(-5, 30)));  // in the outer disc only
    EXPECT_FALSE(path.contains(QPointF(35, 27))); // in both
    // (62, 27) is 27 from the inner centre, inside 29, but 36 from the outer centre, beyond 34.
    EXPECT_TRUE(path.contains(QPointF(62, 27)));  // in the inner disc, outside the outer one
    // (26, 70) is 40 below the outer centre and 43 below the inner one, outside both radii.
    EXPECT_FALSE(path.contains(QPointF(26, 70))); // below both
}

TEST(CardMotif, PolygonsNeedThreePointsAndEmptyAreasOrNoMotifPaintNothing) {
    // Points are flat x,y pairs given as fractions of the area. With 0, 4 or 5 numbers there are
    // fewer than three whole pairs and nothing is painted, while 6 or 7 numbers paint.
    const struct {
        std::vector<double> points;
        bool painted;
    } polygons[] = {{{}, false},
                    {{0, 0, 1, 0}, false},
                    {{0, 0, 1, 0, 1}, false},
                    {{0, 0, 1, 0, 1, 1}, true},
                    {{0, 0, 1, 0, 1, 1, 0.5}, true}};
    for (const auto &p : polygons) {
        const MotifShape shape{.kind = MotifShapeKind::polygon, .points = p.points, .opacity = 1};
        EXPECT_EQ(!CardWidgets::motifPath(shape, QSizeF(100, 50)).isEmpty(), p.painted) << p.points.size();
    }
    // A trailing unpaired number is ignored: the triangle keeps three corners.
    const MotifShape odd{.kind = MotifShapeKind::polygon, .points = {0, 0, 1, 0, 1, 1, 0.5}};
    // The seven numbers give the corners (0,0), (1,0) and (1,1). Scaled to 100×50 they span the
    // whole area, so the box is exactly (0, 0, 100, 50).
    EXPECT_EQ(CardWidgets::motifPath(odd, QSizeF(100, 50)).boundingRect(), QRectF(0, 0, 100, 50));

    EXPECT_TRUE(motifShapes(CardMotif::none).empty());
    // No motif, a zero width or a zero height must leave the transparent image untouched, even
    // with opaque red. ASSERT_EQ stops at the first painted pixel instead of reporting thousands.
    for (const auto &[motif, size] : {std::pair{CardMotif::none, QSizeF(100, 50)},
                                      {CardMotif::eid, QSizeF(0, 50)},
                                      {CardMotif::wave, QSizeF(100, 0)}}) {
        QImage image(100, 50, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CardWidgets::paintMotif(painter, size, motif, 0xFFFF0000);
        painter.end();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << int(motif) << " at " << x << "," << y;
            }
        }
    }
}

TEST(CardMotif, EachShapeTakesItsOwnAlphaAndIgnoresTheColours) {
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The colour's own alpha (0x10) plays no part.
    CardWidgets::paintMotif(painter, QSizeF(200, 100), CardMotif::ramadan, 0x10FF8000);
    painter.end();
    const struct {
        QPoint at;
        double alpha;
    } probes[] = {
        {{2, 30}, 0.22},   // the crescent, top left
        {{12, 72}, 0.16},  // the lower star
        {{184, 40}, 0.16}, // the lantern's body at the right edge
        {{184, 74}, 0.18}, // its base
        {{100, 50}, 0},    // the middle stays clear
    };
    for (const auto &p : probes) {
        const QColor pixel = image.pixelColor(p.at);
        EXPECT_NEAR(pixel.alphaF(), p.alpha, 0.01) << p.at.x() << "," << p.at.y();
        // Colour is only checked where something was painted. Green gets a tolerance of 8 around
        // 128.
        if (p.alpha > 0) {
            EXPECT_EQ(pixel.red(), 255);
            EXPECT_NEAR(pixel.green(), 128, 8);
        }
    }
}

// One row holds a design's expected default style and visual traits. Rows must follow the
// registry's order, because the test pairs row i with design i.
struct DesignRow {
    const char *id;
    CardTemplateFamily family;
    // Default style.
    Argb text, accent, secondary, background, border;
    double borderWidth, radius, padding;
    bool borderShown;
    // Traits.
    double headerScale;
    bool bigUsername;
    double usernameScale;
    std::optional<Argb> gradientTo;
    CardMotif motif;
    // In the table these flags are written as 0 or 1 and convert to bool.
    bool topBar, headerRule, ruleInSecondary, usernameInTextColor, centerBody, ticketStub, sideBand;
    std::optional<Argb> ruleColor;
    CardBodyStyle body;
    CardFrameStyle frame;
};

TEST(TemplateRegistry, HoldsTheTwentyDesignsWithTheirStylesAndTraitsInOrder) {
    using F = CardTemplateFamily;
    using M = CardMotif;
    using B = CardBodyStyle;
    using Fr = CardFrameStyle;
    constexpr auto none = std::nullopt;
    // clang-format off
    const DesignRow rows[] = {
        // id                family       text        accent      secondary   background  border      bw   r  pad border  hs   big    us    gradientTo  motif        bar  rule   2nd   txt   ctr   stub  band  ruleColor   body        frame
        {"classic",         F::basic,    0xFF111111, 0xFF0D47A1, 0xFF555555, 0xFFFFFFFF, 0xFF9E9E9E, 0.5, 4, 2,  true, 1.05, false, 1.25, none,       M::none,     0,   0,     0,    0,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"modern",          F::basic,    0xFF111111, 0xFF1565C0, 0xFF555555, 0xFFFFFFFF, 0xFF1565C0, 0.8, 6, 2,  true, 1.05, true,  1.25, none,       M::none,     1,   0,     0,    0,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"premium",         F::premium,  0xFFFFFFFF, 0xFFD4AF37, 0xFFCFD8DC, 0xFF0B1E3A, 0xFFD4AF37, 1.0, 8, 2,  true, 1.05, true,  1.25, 0xFF1A3A6B, M::none,     0,   1,     0,    1,    0,    0,    0,    0xFFD4AF37, B::stacked, Fr::normal},
        {"minimal",         F::compact,  0xFF111111, 0xFF111111, 0xFF555555, 0xFFFFFFFF, 0xFF9E9E9E, 0,   0, 2,  false,0.85, true,  1.25, none,       M::none,     0,   0,     1,    0,    1,    0,    0,    none,       B::stacked, Fr::normal},
        {"dark",            F::basic,    0xFFF5F5F5, 0xFF00E676, 0xFFB0BEC5, 0xFF121212, 0xFF00E676, 0.8, 6, 2,  true, 1.05, true,  1.25, none,       M::none,     0,   0,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"custom",          F::basic,    0xFF111111, 0xFF0D47A1, 0xFF555555, 0xFFFFFFFF, 0xFF9E9E9E, 0.5, 4, 2,  true, 1.05, true,  1.25, none,       M::none,     0,   0,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"table",           F::basic,    0xFF111111, 0xFF00695C, 0xFF555555, 0xFFFFFFFF, 0xFFB0BEC5, 0.6, 4, 2,  true, 1.0,  false, 1.25, none,       M::none,     0,   0,     0,    0,    0,    0,    0,    none,       B::table,   Fr::normal},
        {"boxes",           F::basic,    0xFF111111, 0xFF3949AB, 0xFF555555, 0xFFFFFFFF, 0xFFC5CAE9, 0.7, 7, 2,  true, 1.05, true,  1.3,  none,       M::none,     0,   0,     0,    0,    0,    0,    0,    none,       B::boxes,   Fr::normal},
        {"band",            F::basic,    0xFF111111, 0xFF00838F, 0xFF555555, 0xFFFFFFFF, 0xFFB2EBF2, 0.7, 6, 2,  true, 1.05, true,  1.3,  none,       M::none,     0,   0,     0,    0,    0,    0,    1,    none,       B::stacked, Fr::normal},
        {"compact",         F::compact,  0xFF111111, 0xFF1B5E20, 0xFF616161, 0xFFFFFFFF, 0xFFBDBDBD, 0.4, 3, 1.5,true, 0.8,  true,  1.7,  none,       M::none,     0,   0,     1,    0,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"ink_saver",       F::compact,  0xFF000000, 0xFF000000, 0xFF666666, 0xFFFFFFFF, 0xFF9E9E9E, 0.3, 0, 1.5,true, 0.78, true,  1.55, none,       M::none,     0,   1,     1,    0,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"ticket",          F::compact,  0xFF102027, 0xFF00838F, 0xFF546E7A, 0xFFFFFFFF, 0xFF00838F, 0.5, 4, 1.5,true, 0.8,  true,  1.45, none,       M::none,     0,   0,     0,    0,    0,    1,    0,    none,       B::stacked, Fr::normal},
        {"coupon",          F::compact,  0xFF111111, 0xFFE65100, 0xFF555555, 0xFFFFFFFF, 0xFFFFCC80, 0,   5, 2,  true, 0.95, true,  1.35, none,       M::none,     0,   0,     0,    0,    0,    0,    0,    none,       B::stacked, Fr::dashed},
        {"gradient_royal",  F::premium,  0xFFFFFFFF, 0xFFFFD54F, 0xFFE3D9F7, 0xFF311B92, 0xFFFFD54F, 0.8, 8, 2,  true, 1.05, true,  1.35, 0xFF7E57C2, M::corner,   0,   1,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"gradient_sunset", F::premium,  0xFFFFFFFF, 0xFFFFF3E0, 0xFFFFE0B2, 0xFFBF360C, 0xFFFFAB91, 0.8, 8, 2,  true, 1.05, true,  1.35, 0xFFFF8A65, M::wave,     0,   1,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"gradient_aqua",   F::premium,  0xFFFFFFFF, 0xFFCCFF90, 0xFFB2DFDB, 0xFF004D40, 0xFF80CBC4, 0.8, 8, 2,  true, 1.05, true,  1.35, 0xFF26A69A, M::wave,     0,   1,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"certificate",     F::premium,  0xFF2E2A20, 0xFFB8860B, 0xFF8D6E63, 0xFFFDF8EC, 0xFFB8860B, 0.9, 3, 2,  true, 1.0,  true,  1.3,  none,       M::none,     0,   1,     0,    0,    1,    0,    0,    none,       B::stacked, Fr::doubleLine},
        {"ramadan",         F::seasonal, 0xFFFFFFFF, 0xFFFFD54F, 0xFFD7CCC8, 0xFF1A237E, 0xFFFFD54F, 0.7, 7, 2,  true, 1.05, true,  1.3,  0xFF3949AB, M::ramadan,  0,   1,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"eid",             F::seasonal, 0xFFFFFFFF, 0xFFFFF176, 0xFFC8E6C9, 0xFF1B5E20, 0xFFFFF176, 0.7, 7, 2,  true, 1.05, true,  1.3,  0xFF43A047, M::eid,      0,   1,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
        {"football",        F::seasonal, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFDCEDC8, 0xFF0B5D1E, 0xFFFFFFFF, 0.7, 6, 2,  true, 1.05, true,  1.3,  0xFF2E7D32, M::football, 0,   1,     0,    1,    0,    0,    0,    none,       B::stacked, Fr::normal},
    };
    // clang-format on
    const auto &all = TemplateRegistry::all();
    // A design added to or removed from the registry fails here before any row is read.
    ASSERT_EQ(all.size(), std::size(rows));
    QSet<QString> names;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const DesignRow &row = rows[i];
        const CardTemplate &design = *all[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(design.id(), QString::fromLatin1(row.id));
        // byId must return the very object held by all(), not an equal copy.
        EXPECT_EQ(&TemplateRegistry::byId(design.id()), &design);
        EXPECT_FALSE(design.name().isEmpty());
        EXPECT_FALSE(design.description().isEmpty());
        names.insert(design.name());

        // Font scale 1, the cairo family and background opacity 1 are the same in every design's
        // default style. Only the table's columns vary.
        const CardStyle expected{.textColor = row.text,
                                 .accentColor = row.accent,
                                 .secondaryTextColor = row.secondary,
                                 .backgroundColor = row.background,
                                 .borderColor = row.border,
                                 .borderWidth = row.borderWidth,
                                 .cornerRadius = row.radius,
                                 .fontScale = 1,
                                 .fontFamily = CardFontFamily::cairo,
                                 .backgroundOpacity = 1,
                                 .paddingPt = row.padding,
                                 .showBorder = row.borderShown};
        EXPECT_EQ(design.defaultStyle(), expected);

        const CardTemplateVisual v = design.visual();
        EXPECT_EQ(v.family, row.family);
        // Scales are compared exactly, so the registry's values must equal these literals as
        // doubles.
        EXPECT_EQ(v.headerScale, row.headerScale);
        EXPECT_EQ(v.bigUsername, row.bigUsername);
        EXPECT_EQ(v.usernameScale, row.usernameScale);
        EXPECT_EQ(v.gradientTo, row.gradientTo);
        EXPECT_EQ(v.motif, row.motif);
        EXPECT_EQ(v.topBar, row.topBar);
        EXPECT_EQ(v.headerRule, row.headerRule);
        EXPECT_EQ(v.ruleInSecondary, row.ruleInSecondary);
        EXPECT_EQ(v.usernameInTextColor, row.usernameInTextColor);
        EXPECT_EQ(v.centerBody, row.centerBody);
        EXPECT_EQ(v.ticketStub, row.ticketStub);
        EXPECT_EQ(v.sideBand, row.sideBand);
        EXPECT_EQ(v.ruleColor, row.ruleColor);
        EXPECT_EQ(v.body, row.body);
        EXPECT_EQ(v.frame, row.frame);
    }
    // Twenty distinct names means no two designs share a display name.
    EXPECT_EQ(names.size(), 20);
    // Exact spot checks of one name and one description text.
    EXPECT_EQ(TemplateRegistry::byId(u"gradient_royal"_s).name(), u"تدرّج ملكي"_s);
    EXPECT_EQ(TemplateRegistry::byId(u"football"_s).description(),
              u"كرة وشريط ملعب — لمقاهي البث والمباريات، بألوان قابلة للتبديل"_s);
}

// Turns designs into their ids, so a failed comparison prints readable lists.
QStringList ids(const std::vector<const CardTemplate *> &designs) {
    QStringList list;
    for (const CardTemplate *design : designs) {
        list.append(design->id());
    }
    return list;
}

TEST(TemplateRegistry, FindsDesignsByIdWithClassicAsFallbackAndListsFamiliesInOrder) {
    // (Unknown ids are covered with the classic design's own test.)
    EXPECT_EQ(TemplateRegistry::byId(u"ink_saver"_s).id(), u"ink_saver"_s);
    // all() returns a reference to const, so code using it cannot change the registry. This is
    // checked at compile time.
    static_assert(std::is_const_v<std::remove_reference_t<decltype(TemplateRegistry::all())>>);

    // Within a family, byFamily keeps registry order: basic takes classic, modern, dark, custom,
    // table, boxes and band as they appear in the rows, skipping premium and minimal.
    EXPECT_EQ(
        ids(TemplateRegistry::byFamily(CardTemplateFamily::basic)),
        (QStringList{u"classic"_s, u"modern"_s, u"dark"_s, u"custom"_s, u"table"_s, u"boxes"_s, u"band"_s}));
    EXPECT_EQ(ids(TemplateRegistry::byFamily(CardTemplateFamily::compact)),
              (QStringList{u"minimal"_s, u"compact"_s, u"ink_saver"_s, u"ticket"_s, u"coupon"_s}));
    EXPECT_EQ(ids(TemplateRegistry::byFamily(CardTemplateFamily::premium)),
              (QStringList{u"premium"_s, u"gradient_royal"_s, u"gradient_sunset"_s, u"gradient_aqua"_s,
                           u"certificate"_s}));
    EXPECT_EQ(ids(TemplateRegistry::byFamily(CardTemplateFamily::seasonal)),
              (QStringList{u"ramadan"_s, u"eid"_s, u"football"_s}));
}

// One card of that design drawn onto an image at `scale` pixels a point.
QImage drawCard(const CardSheetSettings &settings, double w, double h, const tavix::pdf::PdfBuildContext &pdf,
                int scale = 4) {
    // Every card is drawn from the same fixture values, sampleCard(7), so images differ only by
    // settings.
    const CardValues values = tavix::test::sampleCard(7);
    const CardRenderContext card(values, settings, settings.style, w, h, pdf, 0);
    tavix::pdf::BlockPtr block = TemplateRegistry::byId(settings.templateId).build(card);
    // The block must lay out to exactly the requested size. Otherwise the pixel probes, which
    // assume the card fills the image, would be off.
    const QSizeF size = block->layout(QSizeF(w, h));
    EXPECT_NEAR(size.width(), w, 1e-6);
    EXPECT_NEAR(size.height(), h, 1e-6);
    // At the default scale, a 150×60 card becomes a 600×240 image.
    QImage image(int(w * scale), int(h * scale), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // With the painter scaled, the block paints in points while the image is in pixels.
    painter.scale(scale, scale);
    block->paint(painter);
    painter.end();
    return image;
}

CardSheetSettings designSettings(const QString &id) {
    // Settings use the design's own default style, so the colours the card tests expect match the
    // table above.
    return tavix::test::sampleSettings().copyWith(
        {.templateId = id, .style = TemplateRegistry::byId(id).defaultStyle()});
}

TEST(CardDesigns, StubBandAndBarTakeTheirShareOfTheCard) {
    // 19.5 is 13% of 150, while at 20 wide the stub is 6 rather than 2.6.
    EXPECT_DOUBLE_EQ(TicketTemplate::stubWidth(150), 19.5);
    // 24 is 16% of 150, while at 400 wide the band is 30 rather than 64.
    EXPECT_DOUBLE_EQ(BandTemplate::bandWidth(150), 24);
    EXPECT_DOUBLE_EQ(TicketTemplate::stubWidth(20), 6);
    EXPECT_DOUBLE_EQ(BandTemplate::bandWidth(400), 30);
    EXPECT_NEAR(ModernTemplate::barHeight(9, 60), 15.6, 1e-9);
    EXPECT_DOUBLE_EQ(ModernTemplate::barHeight(2, 60), 7);
    // Too low for the lower bound: the upper one wins.
    EXPECT_NEAR(ModernTemplate::barHeight(5, 20), 5.2, 1e-9);

    const tavix::pdf::PdfBuildContext pdf = tavix::pdf::makeBuildContext(tavix::test::packagedAssets());
    // On the page, the ticket's stub is the light accent strip at the right edge, 19.5 wide.
    const QImage ticket = drawCard(designSettings(u"ticket"_s), 150, 60, pdf);
    // The stub's fill is the ticket accent lightened by 0.84, and only pixels of exactly that
    // colour count, so anti-aliased edges are ignored.
    const QColor stub = argbColor(lightenArgb(0xFF00838F, 0.84));
    int stubEnd = 0;
    // Scanning leftward and keeping the last hit leaves stubEnd at the leftmost stub pixel on the
    // rows 30 or 5 points down. For example, 522 gives (600 − 522) / 4 = 19.5.
    for (int x = ticket.width() - 1; x >= 0; --x) {
        if (ticket.pixelColor(x, 4 * 30) == stub || ticket.pixelColor(x, 4 * 5) == stub) {
            stubEnd = x;
        }
    }
    EXPECT_NEAR((ticket.width() - stubEnd) / 4.0, 19.5, 0.5);
    // The band is the accent at the right edge, 24 wide.
    const QImage band = drawCard(designSettings(u"band"_s), 150, 60, pdf);
    // 127 points across lies inside a 24-wide band starting at 126, and 125 lies outside it. Both
    // probes are 58 points down, near the bottom edge.
    EXPECT_EQ(band.pixelColor(4 * (150 - 23), 4 * 58), argbColor(0xFF00838F));
    EXPECT_NE(band.pixelColor(4 * (150 - 25), 4 * 58), argbColor(0xFF00838F));
    // A modern card too low for its bar still draws the bar and the code.
    const QImage low = drawCard(designSettings(u"modern"_s), 150, 20, pdf);
    // On a 20-point-high card, the middle of the top edge at 2 points down is the accent bar. At 7
    // points down near the left edge it is not.
    EXPECT_EQ(low.pixelColor(4 * 75, 4 * 2), argbColor(0xFF1565C0));
    EXPECT_NE(low.pixelColor(4 * 4, 4 * 7), argbColor(0xFF1565C0));
}

TEST(CardDesigns, ABackgroundImageReplacesTheGradient) {
    tavix::pdf::PdfBuildContext pdf = tavix::pdf::makeBuildContext(tavix::test::packagedAssets());
    // A magenta picture stored under "background" in the build context stands as the background
    // image.
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    pdf.images.insert(u"background"_s, picture);
    // Points away from text and motif shapes, where the gradient has left the background colour.
    for (const auto &[id, probe] : {std::pair{u"gradient_aqua"_s, QPoint(6, 4)},
                                    {u"ramadan"_s, QPoint(6, 55)},
                                    {u"premium"_s, QPoint(6, 55)}}) {
        SCOPED_TRACE(id.toStdString());
        const CardSheetSettings plain = designSettings(id);
        // An invisible image leaves only what lies under it.
        const CardSheetSettings withImage = plain.copyWith(
            {.style = plain.style.copyWith({.backgroundOpacity = -0.2}), .hasBackgroundImage = true});
        const QColor background = argbColor(plain.style.backgroundColor);
        const QImage gradient = drawCard(plain, 150, 60, pdf);
        const QImage flat = drawCard(withImage, 150, 60, pdf);
        // Probes are in points and become pixels at 4 per point, for example (6, 55) → (24, 220).
        const QPoint farCorner = probe * 4;
        // Without the image the gradient moves this pixel away from the background colour. With
        // the image flag set the same pixel is exactly the background colour, so no gradient was
        // drawn.
        EXPECT_NE(gradient.pixelColor(farCorner), background);
        EXPECT_EQ(flat.pixelColor(farCorner), background);
    }
}

} // namespace
