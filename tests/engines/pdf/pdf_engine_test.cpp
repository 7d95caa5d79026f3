/*
 * Drives PdfEngine end to end. It renders a PdfDocumentSpec in a worker process, named by
 * TAVIX_PDF_TEST_WORKER for most tests, and yields the PDF bytes or fails with PdfEngineException.
 * The fixture collects every progress callback into reports. TestDocument builds a given number of
 * pages of a given size, optionally failing at one page in a chosen way. Results are read through
 * test::PdfFile's info, text and font listings, and test::childProcesses shows whether any worker
 * outlives its render.
 */
#include "engines/pdf/pdf_engine.h"
#include "engines/support/engine_test_support.h"
#include "support/wait.h"
#include "test_document.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::StringLiterals;
using namespace tavix;
using tavix::pdf::PdfEngine;
using tavix::pdf::PdfEngineException;
using tavix::test::TestDocument;

namespace {

using Report = std::pair<double, QString>;

class PdfEngineTest : public ::testing::Test {
protected:
    PdfEngine engine{QStringLiteral(TAVIX_PDF_TEST_WORKER)};
    pdf::PdfAssets assets = test::packagedAssets();
    // Reports build up across renders in one test, so a test that renders several times clears the
    // list between renders.
    std::vector<Report> reports;

    QByteArray render(std::shared_ptr<const pdf::PdfDocumentSpec> spec) {
        // Blocks for up to 60 s waiting for the result, rethrowing a failed render's exception to
        // the caller.
        return test::waitFor(
            engine.render(std::move(spec), assets,
                          [this](double fraction, const QString &text) { reports.emplace_back(fraction, text); }),
            std::chrono::seconds(60));
    }

    // Renders and returns the engine's failure; fails the test when there is none.
    PdfEngineException renderFailure(std::shared_ptr<const pdf::PdfDocumentSpec> spec) {
        try {
            render(std::move(spec));
        } catch (const PdfEngineException &e) {
            return e;
        }
        ADD_FAILURE() << "the render did not fail";
        // The empty exception lets the caller's checks run and fail instead of the test aborting.
        return PdfEngineException(QString());
    }
};

TEST_F(PdfEngineTest, RendersPagesOfTheExactSizeWithTitleAndEmbeddedFonts) {
    const struct {
        QSizeF format;
        const char *size;
    } cases[] = {{{595.28, 841.89}, "595.28 x 841.89 pts"},
                 {{841.89, 595.28}, "841.89 x 595.28 pts"},
                 {{419.53, 595.28}, "419.53 x 595.28 pts"},
                 {{612, 1008}, "612 x 1008 pts"}};
    for (const auto &c : cases) {
        // The PDF's reported page size has to show the same fractional points as the requested
        // format.
        const QByteArray bytes = render(std::make_shared<TestDocument>(3, c.format));
        ASSERT_TRUE(bytes.startsWith("%PDF-"));
        const test::PdfFile file(bytes);
        const QString info = file.info();
        EXPECT_TRUE(info.contains(u"Pages:           3"_s)) << info.toStdString();
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.size))) << info.toStdString();
        EXPECT_TRUE(info.contains(u"Title:           مستند الاختبار"_s)) << info.toStdString();
        // Pages are numbered from 1, both by text() and in the test page's own text.
        EXPECT_TRUE(file.text(2).contains(u"صفحة الاختبار 2"_s)) << file.text(2).toStdString();
    }
    const QString fonts = test::PdfFile(render(std::make_shared<TestDocument>(1))).fonts();
    EXPECT_TRUE(fonts.contains(u"NotoSansArabic-Bold"_s)) << fonts.toStdString();
    // Skips the listing's two heading lines. Every non-blank font row must contain " yes ", read
    // here as embedded.
    for (const QString &line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(u" yes "_s)) << "not embedded: " << line.toStdString();
        }
    }
}

TEST_F(PdfEngineTest, ReportsProgressAfterTheFirstEveryFourthAndTheLastPage) {
    const struct {
        int pages;
        std::vector<Report> expected;
    } cases[] = {
        {1, {{0.5, u"بناء الصفحة 1 من 1"_s}, {0.5, u"ضغط الملف"_s}, {1.0, u"اكتمل"_s}}},
        {6,
         {{1.0 / 7, u"بناء الصفحة 1 من 6"_s},
          {5.0 / 7, u"بناء الصفحة 5 من 6"_s},
          {6.0 / 7, u"بناء الصفحة 6 من 6"_s},
          {6.0 / 7, u"ضغط الملف"_s},
          {1.0, u"اكتمل"_s}}},
        {5,
         {{1.0 / 6, u"بناء الصفحة 1 من 5"_s},
          {5.0 / 6, u"بناء الصفحة 5 من 5"_s},
          {5.0 / 6, u"ضغط الملف"_s},
          {1.0, u"اكتمل"_s}}},
    };
    for (const auto &c : cases) {
        reports.clear();
        render(std::make_shared<TestDocument>(c.pages));
        ASSERT_EQ(reports.size(), c.expected.size()) << c.pages;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_DOUBLE_EQ(reports[i].first, c.expected[i].first) << c.pages << " #" << i;
            EXPECT_EQ(reports[i].second.toStdString(), c.expected[i].second.toStdString());
        }
    }
}

TEST_F(PdfEngineTest, AFailingPageEndsTheRenderAndLeavesNoWorker) {
    // The failing page index 2 counts from 0, so the message names page 3. The render stops before
    // page 5, so only the first page's report arrives.
    const PdfEngineException e =
        renderFailure(std::make_shared<TestDocument>(10, QSizeF(595.28, 841.89), 2, TestDocument::Trouble::throws));
    EXPECT_EQ(e.message(), u"تعذّر بناء الصفحة 3"_s);
    EXPECT_EQ(e.toString(), u"PdfEngine: تعذّر بناء الصفحة 3"_s);
    // toString prefixes "PdfEngine: " to the message, and what() returns the same text as a
    // std::string.
    EXPECT_EQ(std::string(e.what()), e.toString().toStdString());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, u"بناء الصفحة 1 من 10"_s);
    EXPECT_TRUE(test::childProcesses().empty());
}

TEST_F(PdfEngineTest, AWorkerThatEndsWithoutAnAnswerGivesTheUnexpectedStopText) {
    // A crash and a quiet exit give the same fixed message, and both leave no worker running.
    for (TestDocument::Trouble trouble : {TestDocument::Trouble::crashes, TestDocument::Trouble::exitsQuietly}) {
        const PdfEngineException e =
            renderFailure(std::make_shared<TestDocument>(3, QSizeF(595.28, 841.89), 1, trouble));
        EXPECT_EQ(e.message(), u"توقّف محرك PDF بشكل غير متوقع قبل إكمال المستند"_s);
        EXPECT_TRUE(test::childProcesses().empty());
    }
}

TEST_F(PdfEngineTest, AnErrorThatEscapesTheWorkerArrivesWithItsStackTrace) {
    const PdfEngineException e =
        renderFailure(std::make_shared<TestDocument>(2, QSizeF(595.28, 841.89), 0, TestDocument::Trouble::escapes));
    EXPECT_EQ(e.message(), u"escaped from page build"_s);
    // An error that escapes arrives with its own text as the message and a non-empty stack trace.
    EXPECT_FALSE(e.stackTrace().isEmpty());
    EXPECT_TRUE(test::childProcesses().empty());
}

TEST_F(PdfEngineTest, FontsThatCannotBeReadFailInTheWorker) {
    assets.boldFont = "not a font";
    EXPECT_EQ(renderFailure(std::make_shared<TestDocument>(1)).message(), u"تعذّرت قراءة الخط العريض للمستند"_s);
    // Resets the assets so the image case is tested with valid fonts. The image failure names the
    // image's key.
    assets = test::packagedAssets();
    assets.images.insert(u"logo"_s, "not an image");
    EXPECT_EQ(renderFailure(std::make_shared<TestDocument>(1)).message(), u"تعذّرت قراءة الصورة \"logo\""_s);
}

TEST_F(PdfEngineTest, RefusesADocumentWithoutPagesBeforeStartingAnyWorker) {
    // A worker that cannot be started would fail differently: none is tried.
    const PdfEngine missing(u"/nonexistent/tavix-pdf-worker"_s);
    EXPECT_THROW(test::waitFor(missing.render(std::make_shared<TestDocument>(0), assets)),
                 pdf::EmptyPdfDocumentException);
    // The same failure caught through its base AppException still carries its message.
    try {
        test::waitFor(missing.render(std::make_shared<TestDocument>(0), assets));
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), u"المستند بلا صفحات"_s);
    }
    // With one page the engine does try the missing worker, and that fails with
    // PdfWorkerStartException.
    EXPECT_THROW(test::waitFor(missing.render(std::make_shared<TestDocument>(1), assets)),
                 pdf::PdfWorkerStartException);
}

TEST_F(PdfEngineTest, RendersSideBySideAndWithoutProgressCallback) {
    // Both renders start before either is awaited, and neither passes a progress callback.
    auto first = engine.render(std::make_shared<TestDocument>(4), assets);
    auto second = engine.render(std::make_shared<TestDocument>(2), assets);
    const QByteArray a = test::waitFor(std::move(first), std::chrono::seconds(60));
    const QByteArray b = test::waitFor(std::move(second), std::chrono::seconds(60));
    EXPECT_TRUE(test::PdfFile(a).info().contains(u"Pages:           4"_s));
    EXPECT_TRUE(test::PdfFile(b).info().contains(u"Pages:           2"_s));
    EXPECT_TRUE(test::childProcesses().empty());
}

TEST_F(PdfEngineTest, TheShippedWorkerRefusesKindsItDoesNotKnow) {
    // A default-constructed engine uses the worker shipped in the packaged data directory, which
    // rejects the test document's kind by name.
    test::usePackagedDataDirectory();
    const PdfEngine shipped;
    try {
        test::waitFor(shipped.render(std::make_shared<TestDocument>(1), assets), std::chrono::seconds(60));
        ADD_FAILURE() << "no failure";
    } catch (const PdfEngineException &e) {
        EXPECT_EQ(e.message(), u"نوع مستند غير معروف: test-pages"_s);
    }
}

} // namespace
