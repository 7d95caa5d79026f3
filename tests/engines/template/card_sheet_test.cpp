/*
 * Renders real card sheets through PdfEngine and checks the PDF from outside: page count and size,
 * embedded fonts, extracted text, ink in rendered page images and decoded QR codes. CardSheetTest
 * sets the packaged data directory before each test and waits up to 120 seconds for each render.
 * The pixel helpers work in points, so checks can use cell rectangles from PageGeometry. Renders
 * by one and three workers are compared, and the CardSheetJob tests read back the binary job a
 * worker receives.
 */
#include "card_sheet_fixture.h"
#include "engines/layout/page_geometry.h"
#include "engines/pdf/pdf_engine.h"
#include "engines/support/engine_test_support.h"
#include "engines/template/card_sheet_document.h"
#include "engines/template/card_sheet_stream.h"
#include "engines/template/card_widgets.h"
#include "engines/template/templates/template_registry.h"
#include "support/wait.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix;
using tavix::layout::PageGeometry;
using tavix::templates::CardSheetSettings;
using tavix::templates::CardSheetSpec;

namespace {

// The batch id is the same one the sample cards carry, and the title is expected word for word in
// the PDF info.
const QString kBatch = u"B20250301-001"_s;
const QString kTitle = u"شبكة النور B20250301-001"_s;

class CardSheetTest : public ::testing::Test {
protected:
    // Runs before every test, so each render finds the packaged data directory.
    void SetUp() override { test::usePackagedDataDirectory(); }

    // Builds a spec of the first `cards` sample cards and waits up to 120 seconds for the PDF
    // bytes.
    QByteArray render(const CardSheetSettings &settings, int cards) {
        auto spec = std::make_shared<CardSheetSpec>(kBatch, test::sampleCards(cards), kTitle, settings);
        return test::waitFor(pdf::PdfEngine().render(spec, test::packagedAssets()), std::chrono::seconds(120));
    }
};

// Any pixel darker than gray 235 counts as ink, so white paper and near-white edge pixels do not.
bool isInk(QRgb pixel) { return qGray(pixel) < 235; }

// The ink of a rendered page at `dpi`, in points, outside the given rectangles.
std::vector<QPointF> inkOutside(const QImage &page, int dpi, const std::vector<QRectF> &allowed, double bottomPt) {
    std::vector<QPointF> stray;
    // Pixels are turned into points at 72/dpi. The scan stops at bottomPt so the footer is never
    // checked, and each allowed rectangle grows by one pixel on every side so the antialiased edge
    // of a card's own drawing is not reported.
    const double toPt = 72.0 / dpi;
    for (int y = 0; y < page.height() && y * toPt < bottomPt; ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QPointF at(x * toPt, y * toPt);
            const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const QRectF &r) {
                return r.adjusted(-toPt, -toPt, toPt, toPt).contains(at);
            });
            if (!inside && isInk(page.pixel(x, y))) {
                stray.push_back(at);
            }
        }
    }
    return stray;
}

bool inkIn(const QImage &page, int dpi, const QRectF &rect) {
    // The rectangle's corners are cut down to whole pixels at dpi/72, with both ends included.
    // Pixels off the image are skipped, and the scan returns at the first ink pixel.
    const double scale = dpi / 72.0;
    const QRect pixels(QPoint(int(rect.left() * scale), int(rect.top() * scale)),
                       QPoint(int(rect.right() * scale), int(rect.bottom() * scale)));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (page.valid(x, y) && isInk(page.pixel(x, y))) {
                return true;
            }
        }
    }
    return false;
}

QRectF toRect(const layout::RectPt &r) { return QRectF(r.x, r.y, r.width, r.height); }

// The sample layout has 6 columns × 17 rows, 102 cards a page, so card 103 starts page 2. A4
// portrait is 595.28 × 841.89 points.
TEST_F(CardSheetTest, Prints103CardsOnTwoA4PagesWithTitleFontsLabelsAndPageFooter) {
    const QByteArray bytes = render(test::sampleSettings(), 103);
    const test::PdfFile file(bytes);
    const QString info = file.info();
    EXPECT_TRUE(info.contains(u"Pages:           2"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Page size:       595.28 x 841.89 pts"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Title:           "_s + kTitle)) << info.toStdString();

    const QString fonts = file.fonts();
    for (const QString &font : {u"NotoSansArabic-Regular"_s, u"NotoSansArabic-Bold"_s}) {
        EXPECT_TRUE(fonts.contains(font)) << fonts.toStdString();
    }
    // The first two lines of the font list are skipped as its header, and every remaining font
    // line must say yes as embedded.
    for (const QString &line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(u" yes "_s)) << "not embedded: " << line.toStdString();
        }
    }

    const QString first = file.text(1);
    // u07919k and p104729 are card 1's user name and password, and the page word of the footer
    // must be on page 1 as well.
    for (const QString &label : {u"شبكة النور"_s, u"المستخدم"_s, u"الرمز"_s, u"الزمن"_s, u"استخدام"_s, u"السعة"_s,
                                 u"رقم 1"_s, u"u07919k"_s, u"p104729"_s, u"صفحة"_s}) {
        EXPECT_TRUE(first.contains(label)) << label.toStdString() << " missing in\n" << first.toStdString();
    }
    // Poppler's bidi joins the blank after a number to the number, so its words come out in
    // logical order but with one blank moved; the words are compared without blanks, and the
    // exact text is read with a second extractor.
    QString second = file.text(2);
    EXPECT_TRUE(second.remove(QRegularExpression(u"\\s"_s)).contains(u"صفحة2من2"_s)) << second.toStdString();
    EXPECT_FALSE(second.contains(u"صفحة1"_s));
    // QPdfDocument counts pages from 0, so index 1 is page 2.
    QPdfDocument document;
    ASSERT_EQ(document.load(file.path()), QPdfDocument::Error::None);
    EXPECT_TRUE(document.getAllText(1).text().contains(u"صفحة 2 من 2"_s)) << document.getAllText(1).text().toStdString();
    EXPECT_TRUE(document.getAllText(0).text().contains(u"صفحة 1 من 2"_s));
}

TEST_F(CardSheetTest, OnlyThePackagedFacesAreEmbeddedAndLatinValuesKeepTheirOrder) {
    auto spec = std::make_shared<CardSheetSpec>(kBatch, test::sampleCards(2), kTitle, test::sampleSettings());
    const test::PdfFile file(test::waitFor(pdf::PdfEngine().render(spec, test::packagedAssets()), std::chrono::seconds(120)));
    // Every face the sheet uses ships with the application, whatever fonts this machine has.
    const QStringList packaged{u"NotoSans-Bold"_s, u"NotoSans-Regular"_s, u"NotoSansArabic-Bold"_s,
                               u"NotoSansArabic-Regular"_s};
    QStringList used;
    for (const QString &line : file.fonts().split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            // Keeps the first word of each line, the font's name, without any subset prefix before
            // +. So a name like ABCDEF+NotoSans-Bold counts as NotoSans-Bold, and repeats are then
            // removed before comparing.
            used << line.section(u' ', 0, 0).section(u'+', -1);
        }
    }
    used.removeDuplicates();
    used.sort();
    EXPECT_EQ(used, packaged) << file.fonts().toStdString();

    // "1 GB" inside the right-to-left line "السعة: 1 GB" reads as written, and so does the time.
    const QString text = file.text(1);
    EXPECT_TRUE(text.contains(u"1 GB"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"GB 1"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"u07919k"_s)) << text.toStdString();
    // ... while the Arabic labels stay joined: the PDF's own text maps the glyphs of "المستخدم" to
    // their initial, medial and final forms, not to letters standing apart.
    const QString raw = test::runTool(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-enc"_s, u"UTF-8"_s,
                                                       file.path(), u"-"_s});
    EXPECT_TRUE(raw.contains(u"\uFEDF\uFEE4\uFEB4\uFE98\uFEA8\uFEAA"_s)) << raw.toStdString();
    // Page 1's top-right corner, 400 to 595.28 points across and 60 down, rendered at 300 dpi,
    // where card 1 stands.
    const QImage card = file.render(1, 300, QRectF(400, 0, 195.28, 60));
    ASSERT_FALSE(card.isNull());
    // For a person to look at: TAVIX_KEEP_RENDERS=<folder> keeps the picture there.
    if (const QString keep = qEnvironmentVariable("TAVIX_KEEP_RENDERS"); !keep.isEmpty()) {
        card.save(QDir(keep).filePath(u"card-1gb.png"_s));
    }
}

// A page of passwords full of letter pairs a Latin face joins into ligatures ("ff", "fi", "fl",
// "ffi", "ffl", "st"): the text a copy or a search of the sheet reads (as extracted, no
// normalisation) holds every one of them letter by letter, shared by three workers or not.
TEST_F(CardSheetTest, EveryPasswordReadsBackLetterByLetter) {
    // Each password takes a pair chosen by i and a pair chosen by i / 3, with digits i % 10 and i
    // % 7, so card 4 gets ffl4fi4. 3 × 102 cards fill exactly three pages.
    const QStringList pairs{u"ff"_s, u"fi"_s, u"fl"_s, u"ffi"_s, u"ffl"_s, u"st"_s, u"ft"_s};
    std::vector<templates::CardValues> cards = test::sampleCards(3 * 102);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        cards[i].insert(u"password"_s, pairs[qsizetype(i) % pairs.size()] + QString::number(i % 10) +
                                           pairs[qsizetype(i / 3) % pairs.size()] + QString::number(i % 7));
    }
    auto spec = std::make_shared<CardSheetSpec>(kBatch, cards, kTitle, test::sampleSettings());
    // The same spec is rendered once by one worker and once by three. Each page's pdftotext output
    // must hold in full the 102 passwords placed on it.
    for (const int workers : {1, 3}) {
        const pdf::PdfEngine engine(pdf::PdfEngine::defaultWorkerProgram(), workers);
        const test::PdfFile file(
            test::waitFor(engine.render(spec, test::packagedAssets()), std::chrono::seconds(120)));
        for (int page = 1; page <= 3; ++page) {
            const QString raw =
                test::runTool(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
                                               u"-enc"_s, u"UTF-8"_s, file.path(), u"-"_s});
            for (std::size_t i = std::size_t(page - 1) * 102; i < std::size_t(page) * 102; ++i) {
                const QString password = cards[i].value(u"password"_s);
                EXPECT_TRUE(raw.contains(password))
                    << workers << " workers, page " << page << ": " << password.toStdString();
            }
        }
    }
}

TEST_F(CardSheetTest, TheLastCardStandsAloneInTheTopRightCellOfItsPage) {
    const test::PdfFile file(render(test::sampleSettings(), 103));
    const PageGeometry geometry = PageGeometry::compute(test::sampleSettings().layout);
    const std::vector<layout::RectPt> &cells = geometry.cells();
    // Page height less the 14.17 pt margin and the 10 pt footer, 817.72 points: any ink below it
    // belongs to the footer.
    const double footerTop = 841.89 - 14.17 - 10.0;
    constexpr int dpi = 144;

    const QImage second = file.render(2, dpi);
    ASSERT_FALSE(second.isNull());
    // cells[0] is the top-right cell, and card 103 must draw there and nowhere else above the
    // footer.
    EXPECT_TRUE(inkIn(second, dpi, toRect(cells[0])));
    const std::vector<QPointF> stray = inkOutside(second, dpi, {toRect(cells[0])}, footerTop);
    EXPECT_TRUE(stray.empty()) << "ink at " << (stray.empty() ? 0 : stray[0].x()) << ", "
                               << (stray.empty() ? 0 : stray[0].y());
    // u15657k is card 103's user name, found on page 2.
    EXPECT_TRUE(file.text(2).contains(u"u15657k"_s)) << "card 103's user name";

    // The first page is full: its last cell, bottom left, holds card 102.
    const QImage first = file.render(1, dpi);
    EXPECT_TRUE(inkIn(first, dpi, toRect(cells.back())));
}

TEST_F(CardSheetTest, CropMarksSurroundEveryCellAndTheFooterMovesInWithThem) {
    const CardSheetSettings settings =
        test::sampleSettings().copyWith({.layout = layout::PageLayoutSpec().copyWith({.cropMarks = true})});
    const test::PdfFile file(render(settings, 103));
    const PageGeometry geometry = PageGeometry::compute(settings.layout);
    constexpr int dpi = 288;
    const QImage page = file.render(2, dpi);
    // Marks continue the edges of even the empty cells outwards, from 1 to 6 points off the corner.
    for (const std::size_t i : {std::size_t(0), std::size_t(50), geometry.cells().size() - 1}) {
        const layout::RectPt &cell = geometry.cells()[i];
        // The first probe is a 4 × 0.4 point strip along the bottom edge, from 5.5 to 1.5 points
        // left of the cell. The second is a 0.4 × 4 strip on the right edge, above the cell.
        EXPECT_TRUE(inkIn(page, dpi, QRectF(cell.x - 5.5, cell.bottom() - 0.2, 4, 0.4))) << "cell " << i;
        EXPECT_TRUE(inkIn(page, dpi, QRectF(cell.right() - 0.2, cell.y - 5.5, 0.4, 4))) << "cell " << i;
        // The inner probe keeps 3 points clear of each edge so marks and borders do not count, and
        // cell 0 is exempt because it holds a card.
        EXPECT_FALSE(inkIn(page, dpi, QRectF(cell.x + 3, cell.y + 3, cell.width - 6, cell.height - 6)) && i > 0)
            << "cell " << i << " should be empty";
    }
    // The footer band spans the page between the widened margins: 22.674 to 572.606 points.
    const QString words = test::runTool(u"pdftotext"_s, {u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, u"-bbox"_s, file.path(), u"-"_s});
    double left = 1e9, right = 0;
    // Reads xMin, yMin and xMax of each word from pdftotext's box output. Words with yMin over 800
    // points are in the footer, and their smallest xMin and largest xMax give its span.
    static const QRegularExpression word(u"xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\""_s);
    for (auto it = word.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2).toDouble() > 800) {
            left = std::min(left, m.captured(1).toDouble());
            right = std::max(right, m.captured(3).toDouble());
        }
    }
    EXPECT_NEAR(left, 22.674, 0.3);
    EXPECT_NEAR(right, 595.28 - 22.674, 0.3);
}

TEST_F(CardSheetTest, TheQrCodeCarriesTheExactPayload) {
    // Card 103 stands alone on page 2, in the top-right area scanned below at 600 dpi.
    const QString user = test::sampleCard(103).value(u"username"_s);
    const QString password = test::sampleCard(103).value(u"password"_s);
    const struct {
        CardSheetSettings settings;
        QString payload;
    } cases[] = {
        {test::sampleSettings().copyWith({.qrCard = true, .loginGateway = u"10.5.50.1/"_s}),
         u"http://10.5.50.1/login?username="_s + user + u"&password="_s + password},
        {test::sampleSettings().copyWith({.qrCard = true}),
         u"الشبكة: شبكة النور\nالمستخدم: "_s + user + u"\nكلمة السر: "_s + password},
        {test::sampleSettings().copyWith({.loginGateway = u"10.5.50.1"_s}), QString()},

    };
    // A gateway's trailing slash is not doubled in the URL. Without a gateway the code carries
    // Arabic lines of network, user and password. A gateway without qrCard prints no code, and an
    // empty payload is expected.
    for (const auto &c : cases) {
        const test::PdfFile file(render(c.settings, 103));
        // The top-right corner of the page, where the last card stands alone.
        EXPECT_EQ(file.qrText(2, 600, QRectF(440, 0, 155.28, 100)).toStdString(), c.payload.toStdString());
    }
}

// No letter of a card is drawn under its QR code, in any design: every glyph of the first row's
// cards stays out of their QR boxes, and the time and data line is still there to read.
TEST_F(CardSheetTest, NoTextIsDrawnUnderTheQrCode) {
    // In the default layout the first six cells form the top row, which the six cards fill.
    const PageGeometry geometry = PageGeometry::compute(layout::PageLayoutSpec());
    for (const templates::CardTemplate *design : templates::TemplateRegistry::all()) {
        SCOPED_TRACE(design->id().toStdString());
        const CardSheetSettings settings = test::sampleSettings().copyWith(
            {.templateId = design->id(), .style = design->defaultStyle(), .qrCard = true, .loginGateway = u"10.5.50.1"_s});
        const test::PdfFile file(render(settings, 6));
        std::vector<QRectF> boxes;
        for (std::size_t i = 0; i < 6; ++i) {
            const layout::RectPt &cell = geometry.cells()[i];
            // qrBox gives the box inside a cell from the cell's size, the style and the safe area,
            // and the cell's origin moves it onto the page.
            boxes.push_back(templates::CardWidgets::qrBox(QSizeF(cell.width, cell.height), settings.style,
                                                          settings.layout.safeAreaPt)
                                .translated(cell.x, cell.y));
        }
        // Each of the six cards still prints its time label.
        EXPECT_EQ(file.text(1).count(u"الزمن"_s), 6);
        // Right-to-left text comes out a letter a word: these are the glyphs' own boxes.
        for (const test::PdfFile::Word &word : file.words(1)) {
            for (const QRectF &box : boxes) {
                const QRectF under = word.box.intersected(box);
                // An overlap thinner than 0.3 points in either direction is allowed, so a glyph
                // box that only touches a QR box passes.
                EXPECT_TRUE(under.width() < 0.3 || under.height() < 0.3)
                    << "\"" << word.text.toStdString() << "\" at " << word.box.x() << "," << word.box.y() << " "
                    << word.box.width() << "x" << word.box.height();
            }
        }
    }
}

TEST_F(CardSheetTest, SeveralWorkersGiveTheSheetOneWorkerGives) {
    // 250 cards fill pages of 102, 102 and 46. Every card has a QR URL, so codes can be matched
    // against values rebuilt from the card numbers.
    const int count = 250;
    const CardSheetSettings settings = test::sampleSettings().copyWith({.qrCard = true, .loginGateway = u"10.5.50.1"_s});
    auto spec = std::make_shared<CardSheetSpec>(kBatch, test::sampleCards(count), kTitle, settings);
    const pdf::PdfEngine single(pdf::PdfEngine::defaultWorkerProgram(), 1);
    const pdf::PdfEngine shared(pdf::PdfEngine::defaultWorkerProgram(), 3);
    const auto one = test::waitFor(single.renderWithStats(spec, test::packagedAssets()), std::chrono::seconds(120));
    const auto three = test::waitFor(shared.renderWithStats(spec, test::packagedAssets()), std::chrono::seconds(120));
    ASSERT_EQ(one.workers, 1);
    ASSERT_EQ(three.workers, 3);

    const test::PdfFile a(one.pdf);
    const test::PdfFile b(three.pdf);
    // Three pages in the joined file, the same count one worker gives.
    EXPECT_EQ(b.info().section(u"Pages:"_s, 1).section(u'\n', 0, 0).trimmed(), u"3"_s);
    // The joined file holds each font once, as the single worker's does.
    const auto fontCount = [](const test::PdfFile &file) {
        const QStringList lines = file.fonts().split(u'\n').mid(2);
        return std::count_if(lines.begin(), lines.end(),
                             [](const QString &line) { return !line.trimmed().isEmpty(); });
    };
    EXPECT_EQ(fontCount(b), fontCount(a)) << b.fonts().toStdString();
    EXPECT_EQ(a.info().section(u"Title:"_s, 1).section(u'\n', 0, 0), b.info().section(u"Title:"_s, 1).section(u'\n', 0, 0));
    // No worker process may be left once both renders have finished.
    EXPECT_TRUE(test::childProcesses().empty());
    QStringList expected;
    for (int n = 1; n <= count; ++n) {
        const templates::CardValues card = test::sampleCard(n);
        expected.append(u"http://10.5.50.1/login?username="_s + card.value(u"username"_s) + u"&password="_s +
                        card.value(u"password"_s));
    }
    const PageGeometry geometry = PageGeometry::compute(settings.layout);
    const std::vector<layout::RectPt> &cells = geometry.cells();
    const int perPage = int(cells.size());
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(b.text(page).toStdString(), a.text(page).toStdString()) << page;
        std::vector<QRectF> areas;
        // Only cells that hold a card are scanned, 46 of them on page 3. qrTexts returns one code
        // per area in the same order, so code i on page p is card (p − 1) × 102 + i + 1.
        for (int i = 0; i < std::min(perPage, count - (page - 1) * perPage); ++i) {
            areas.push_back(toRect(cells[std::size_t(i)]));
        }
        const QStringList codes = b.qrTexts(page, 300, areas);
        EXPECT_EQ(codes, a.qrTexts(page, 300, areas)) << page;
        for (qsizetype i = 0; i < codes.size(); ++i) {
            EXPECT_EQ(codes[i].toStdString(), expected[(page - 1) * perPage + i].toStdString()) << page << " " << i;
        }
    }
}

TEST_F(CardSheetTest, LandscapeSheetsWithoutPageNumbersAndUnknownTemplates) {
    // An unknown template id, landscape A4 and no page numbers. The page becomes 841.89 × 595.28,
    // and neither the page word nor the batch id is printed.
    const CardSheetSettings landscape = test::sampleSettings().copyWith(
        {.templateId = u"no-such-design"_s,
         .layout = layout::PageLayoutSpec{layout::PaperSize::a4, layout::PageOrientation::landscape}.copyWith(
             {.showPageNumbers = false})});
    const test::PdfFile file(render(landscape, 30));
    EXPECT_TRUE(file.info().contains(u"Page size:       841.89 x 595.28 pts"_s)) << file.info().toStdString();
    EXPECT_FALSE(file.text(1).contains(u"صفحة"_s));
    EXPECT_FALSE(file.text(1).contains(kBatch));
    // The unknown design prints as classic: labelled user name, header in the card.
    EXPECT_TRUE(file.text(1).contains(u"المستخدم"_s));

    const test::PdfFile unnamed(render(CardSheetSettings(), 1));
    // An empty network name still prints the bullet after the batch id.
    EXPECT_TRUE(unnamed.text(1).contains(kBatch)) << unnamed.text(1).toStdString();
    EXPECT_TRUE(unnamed.text(1).contains(u"•"_s)) << unnamed.text(1).toStdString();
}

TEST_F(CardSheetTest, GridsThatDoNotFitAndEmptySheetsAreRefusedBeforeAnyWorker) {
    // Thirty rows with 20 mm gaps cannot fit on A4, so the spec's constructor throws, and the
    // message names the grid and the paper.
    const CardSheetSettings crowded = CardSheetSettings().copyWith(
        {.layout = layout::PageLayoutSpec().copyWith({.columns = 6, .rows = 30, .gapPt = 20 * layout::kPointsPerMm})});
    try {
        CardSheetSpec(kBatch, test::sampleCards(3), kTitle, crowded);
        ADD_FAILURE() << "no failure";
    } catch (const layout::GridDoesNotFitException &e) {
        EXPECT_EQ(e.message(), u"المصفوفة 6×30 لا تتسع في A4 بهذه الهوامش"_s);
    }
    auto empty = std::make_shared<CardSheetSpec>(kBatch, std::vector<templates::CardValues>{}, kTitle, CardSheetSettings());
    // An empty card list has no pages. The worker program does not exist, so the empty-document
    // error shows the refusal comes before any worker is started.
    EXPECT_EQ(empty->pageCount(), 0);
    EXPECT_THROW(test::waitFor(pdf::PdfEngine(u"/nonexistent"_s).render(empty, test::packagedAssets())),
                 pdf::EmptyPdfDocumentException);
}

TEST_F(CardSheetTest, EveryDesignPrintsReadableCardsWithEveryField) {
    const QString keep = qEnvironmentVariable("TAVIX_KEEP_RENDERS");
    // A 3 × 8 grid gives larger cells, and its front cell is the top-right one, where card 1 and
    // its QR code stand.
    const layout::PageLayoutSpec grid = layout::PageLayoutSpec().copyWith({.columns = 3, .rows = 8});
    const QRectF first = toRect(PageGeometry::compute(grid).cells().front());
    const QString user = test::sampleCard(1).value(u"username"_s);
    const QString payload =
        u"http://10.5.50.1/login?username="_s + user + u"&password="_s + test::sampleCard(1).value(u"password"_s);
    for (const templates::CardTemplate *design : templates::TemplateRegistry::all()) {
        SCOPED_TRACE(design->id().toStdString());
        // Every field, one visible custom field, a support phone and a QR code, drawn with each
        // design's own default style.
        const CardSheetSettings settings = test::sampleSettings().copyWith(
            {.templateId = design->id(),
             .layout = grid,
             .visibleFields = templates::allCardFields(),
             .customFields = std::vector<templates::CustomField>{{u"cf_1"_s, u"المنطقة"_s, u"الوسط"_s, true}},
             .style = design->defaultStyle(),
             .supportPhone = u"0912345678"_s,
             .qrCard = true,
             .loginGateway = u"10.5.50.1"_s});
        const test::PdfFile file(render(settings, 5));

        // The QR code of the first card, in the top-right cell, whatever the design's colours.
        EXPECT_EQ(file.qrText(1, 300, first).toStdString(), payload.toStdString());
        const QString fonts = file.fonts();
        EXPECT_TRUE(fonts.contains(u"NotoSansArabic-Regular"_s)) << fonts.toStdString();
        EXPECT_TRUE(fonts.contains(u"NotoSansArabic-Bold"_s)) << fonts.toStdString();
        for (const QString &line : fonts.split(u'\n').mid(2)) {
            if (!line.trimmed().isEmpty()) {
                EXPECT_TRUE(line.contains(u" yes "_s)) << "not embedded: " << line.toStdString();
            }
        }
        const QString text = file.text(1);
        // Network name, card 1's user name, two labels, the custom field, the phone, the profile
        // value and card 1's id must all be extractable.
        for (const QString &expected :
             {u"شبكة النور"_s, user, templates::cardLabel(templates::CardField::password, u"ar"_s),
              templates::cardLabel(templates::CardField::dataQuota, u"ar"_s), u"المنطقة"_s, u"الوسط"_s,
              u"0912345678"_s, u"يومي"_s, u"TVX-000001"_s}) {
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " missing in\n" << text.toStdString();
        }
        // Setting TAVIX_KEEP_RENDERS saves page 1 of each design at 150 dpi for a person to look
        // at.
        if (!keep.isEmpty()) {
            file.render(1, 150).save(QDir(keep).filePath(u"design-%1.png"_s.arg(design->id())));
        }
    }
}

TEST(CardSheetJob, TheWorkerGetsTheSheetExactlyAsMade) {
    // Registers the card sheet kind so that readDocument can rebuild a CardSheetSpec from a
    // stream.
    templates::registerCardSheetDocument();
    // Values no JSON reader would keep: a 13-column grid, a far move, a colour with alpha.
    CardSheetSettings settings = test::sampleSettings().copyWith(
        {.layout = layout::PageLayoutSpec().copyWith({.columns = 13, .safeAreaPt = 40}),
         .customFields = std::vector<templates::CustomField>{{u"cf_1"_s, u"ل"_s, u"ق"_s, false}},
         .qrCard = true,
         .loginGateway = u"10.5.50.1"_s});
    // Added straight to elements, so the ±25 mm and 2.5 limits of copyWith and the JSON reader are
    // not applied, and the job must carry the move unchanged.
    settings.elements.emplace_back(templates::CardElement::price, templates::CardElementTweak{40, -40, 9});
    settings.style.textColor = 0x80123456;
    const CardSheetSpec spec(kBatch, test::sampleCards(20), kTitle, settings);
    QByteArray job;
    {
        QDataStream out(&job, QIODevice::WriteOnly);
        spec.writeJob(out);
    }
    QDataStream in(job);
    const auto copy = pdf::readDocument(CardSheetSpec::kKind, in);
    const auto &sheet = dynamic_cast<const CardSheetSpec &>(*copy);
    EXPECT_EQ(sheet.settings(), settings);
    EXPECT_EQ(sheet.cards(), spec.cards());
    EXPECT_EQ(sheet.batchId(), kBatch);
    EXPECT_EQ(sheet.title(), kTitle);
    // Twenty cards fit on one page.
    EXPECT_EQ(sheet.pageCount(), 1);
}

TEST(CardSheetJob, AWorkerOfASharedRenderGetsOnlyTheCardsOfItsPagesAndOfTheFirst) {
    templates::registerCardSheetDocument();
    const CardSheetSpec spec(kBatch, test::sampleCards(250), kTitle, test::sampleSettings());
    // per is 102 for the sample layout, so 250 cards make 3 pages.
    const std::size_t per = std::size_t(spec.settings().layout.cardsPerPage());
    ASSERT_EQ(spec.pageCount(), 3);
    QByteArray job;
    {
        QDataStream out(&job, QIODevice::WriteOnly);
        // Writes the part job whose cards are checked below as those of page index 1, with page 0
        // as well.
        spec.writePartJob(out, 1, 2);
    }
    QDataStream in(job);
    const auto copy = pdf::readDocument(CardSheetSpec::kKind, in);
    const auto &part = dynamic_cast<const CardSheetSpec &>(*copy);
    EXPECT_EQ(part.pageCount(), 3);
    // The part keeps every card slot and the full page count, so card indices still match the
    // whole sheet.
    ASSERT_EQ(part.cards().size(), spec.cards().size());
    for (std::size_t i = 0; i < spec.cards().size(); ++i) {
        // Its own page, and the first page, whose text every worker draws first.
        const bool mine = i / per == 1 || i / per == 0;
        // Cards outside the part's page and the first page arrive as empty CardValues.
        EXPECT_EQ(part.cards()[i], mine ? spec.cards()[i] : templates::CardValues()) << i;
    }
}

} // namespace
