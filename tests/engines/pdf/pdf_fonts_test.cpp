/*
 * Tests PdfFonts::load, which reads the regular and bold font files from the packaged data
 * directory. It falls back to assets/fonts under the working directory only when both files are
 * there, and then keeps the result in a cache for the rest of the run. The fixture points the data
 * directory and the current directory at two fresh temporary directories and clears the cache
 * before and after each test, so each test begins with an uncached load.
 */
#include "engines/pdf/data_directory.h"
#include "engines/pdf/pdf_fonts.h"
#include "engines/support/engine_test_support.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tavix::pdf::PdfFonts;

namespace {

// Creates any missing parent directories. A failed ASSERT only leaves this helper, not the calling
// test.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class PdfFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the cache first keeps fonts loaded by an earlier test from answering this one.
        PdfFonts::clearCache();
        ASSERT_TRUE(packaged.isValid() && working.isValid());
        tavix::pdf::setDataDirectory(packaged.path());
        previous = QDir::currentPath();
        // The fallback's relative assets/fonts paths resolve against this directory.
        QDir::setCurrent(working.path());
    }
    void TearDown() override {
        // Restores the previous directory so later tests are not affected by this one.
        QDir::setCurrent(previous);
        PdfFonts::clearCache();
    }
    tavix::pdf::PdfFontFiles load() { return tavix::test::waitFor(PdfFonts::load()); }

    QTemporaryDir packaged;
    QTemporaryDir working;
    QString previous;
};

TEST_F(PdfFontsTest, ReadsThePackagedAssetsFirst) {
    // Switches the data directory from the temporary one set in SetUp to the real packaged one.
    // The working-directory files written next must be ignored, and the Latin fonts must come
    // through as well.
    tavix::test::usePackagedDataDirectory();
    writeFile(working.filePath(u"assets/fonts/app-regular.ttf"_s), "working regular");
    writeFile(working.filePath(u"assets/fonts/app-bold.ttf"_s), "working bold");
    const tavix::pdf::PdfFontFiles fonts = load();
    EXPECT_EQ(fonts.regular, tavix::test::packagedAssets().regularFont);
    EXPECT_EQ(fonts.bold, tavix::test::packagedAssets().boldFont);
    EXPECT_EQ(fonts.latinRegular, tavix::test::packagedAssets().latinRegularFont);
    EXPECT_EQ(fonts.latinBold, tavix::test::packagedAssets().latinBoldFont);
    EXPECT_FALSE(fonts.latinRegular.isEmpty());
}

TEST_F(PdfFontsTest, FallsBackToTheWorkingDirectoryOnlyWhenBothFilesAreThere) {
    // Each location has only the regular file, so neither is complete, and the failure message
    // names both relative paths.
    writeFile(packaged.filePath(u"assets/fonts/app-regular.ttf"_s), "packaged regular only");
    writeFile(working.filePath(u"assets/fonts/app-regular.ttf"_s), "working regular");
    EXPECT_THROW(load(), tavix::pdf::PdfFontsException);
    try {
        load();
    } catch (const tavix::pdf::PdfFontsException &e) {
        EXPECT_TRUE(e.message().contains(u"assets/fonts/app-regular.ttf"_s));
        EXPECT_TRUE(e.message().contains(u"assets/fonts/app-bold.ttf"_s));
    }
    // A failed load kept nothing: once the second file is there, the next load finds both.
    writeFile(working.filePath(u"assets/fonts/app-bold.ttf"_s), "working bold");
    const tavix::pdf::PdfFontFiles fonts = load();
    EXPECT_EQ(fonts.regular, QByteArray("working regular"));
    EXPECT_EQ(fonts.bold, QByteArray("working bold"));
}

TEST_F(PdfFontsTest, KeepsTheFontsForTheRestOfTheRun) {
    writeFile(packaged.filePath(u"assets/fonts/app-regular.ttf"_s), "first regular");
    writeFile(packaged.filePath(u"assets/fonts/app-bold.ttf"_s), "first bold");
    EXPECT_EQ(load().regular, QByteArray("first regular"));
    // Deleting the packaged files after a successful load makes no difference, because later loads
    // are answered from the cache.
    ASSERT_TRUE(QDir(packaged.filePath(u"assets"_s)).removeRecursively());
    // Every later load gets the same bytes, not just the next one.
    for (int i = 0; i < 3; ++i) {
        const tavix::pdf::PdfFontFiles again = load();
        EXPECT_EQ(again.regular, QByteArray("first regular")) << i;
        EXPECT_EQ(again.bold, QByteArray("first bold")) << i;
    }
}

} // namespace
