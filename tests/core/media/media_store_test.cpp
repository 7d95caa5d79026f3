/*
 * Tests MediaStore, which keeps images and exports under a media folder inside a base data folder
 * and refuses to touch files outside it. Each test gets its own base folder, named after the test,
 * so no test sees another test's files. writeOutside plants files beside and away from the media
 * folder, so reads and deletes can be checked for leaving them alone. The tests cover lazy folder
 * creation, saving, replacing, reading and deleting images, path escapes including a symbolic
 * link, name validation, and how export names map to numbered sequences.
 */
#include "core/media/media_store.h"
#include "core/utils/app_exception.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::media;
using namespace Qt::StringLiterals;

namespace {

class MediaStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = test::scratchDir() + u"/support/"_s +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creating the store does not create folders; the first test expects the base folder to be
        // absent after this.
        store = MediaStore::create(base);
    }
    // Creates any missing parent folders, then writes the bytes. The ASSERT returns from this
    // helper when the file cannot be opened.
    static void writeOutside(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString base;
    std::shared_ptr<MediaStore> store;
};

} // namespace

TEST_F(MediaStoreTest, FoldersAreCreatedUnderTheDataFolder) {
    // Folders appear only once a folder path is asked for: exportsDir creates the exports folder
    // on disk.
    EXPECT_FALSE(QDir(base).exists());
    EXPECT_EQ(test::waitFor(store->root()), base + u"/media"_s);
    EXPECT_EQ(test::waitFor(store->exportsDir()), base + u"/media/exports"_s);
    EXPECT_TRUE(QDir(base + u"/media/exports"_s).exists());
}

TEST_F(MediaStoreTest, ImagesAreSavedReplacedReadAndDeleted) {
    const QString path = test::waitFor(store->saveImage(u"logo"_s, "first", u"png"_s));
    EXPECT_EQ(path, base + u"/media/images/logo.png"_s);
    // Saving under the same name and extension gives back the same path and replaces the bytes, so
    // the folder holds one file.
    EXPECT_EQ(test::waitFor(store->saveImage(u"logo"_s, "second", u"png"_s)), path);
    EXPECT_EQ(test::waitFor(store->readImage(path)), std::optional<QByteArray>("second"));
    EXPECT_EQ(QDir(base + u"/media/images"_s).entryList(QDir::Files), QStringList{u"logo.png"_s});

    test::waitFor(store->deleteImage(path));
    EXPECT_FALSE(QFile::exists(path));
    // A missing file and an empty path both read as nullopt. Deleting either a missing file or an
    // empty path raises nothing.
    EXPECT_EQ(test::waitFor(store->readImage(path)), std::nullopt);
    EXPECT_EQ(test::waitFor(store->readImage(QString())), std::nullopt);
    test::waitFor(store->deleteImage(path)); // gone already: nothing happens
    test::waitFor(store->deleteImage(QString()));
}

TEST_F(MediaStoreTest, NothingOutsideTheMediaFolderIsReadOrDeleted) {
    test::waitFor(store->saveImage(u"bg"_s, "image", u"jpg"_s));
    const QString pdf = test::waitFor(store->savePdf(u"cards.pdf"_s, "pdf"));
    const QString database = base + u"/tavixdesk.db"_s;
    const QString elsewhere = test::scratchDir() + u"/elsewhere/secret.txt"_s;
    writeOutside(database, "db");
    writeOutside(elsewhere, "secret");
    const QString images = base + u"/media/images"_s;
    // The link sits inside the images folder but points to a file outside the base folder.
    ASSERT_TRUE(QFile::link(elsewhere, images + u"/link.png"_s));

    const QString attempts[] = {
        pdf,                                 // an export, not an image
        database,                            // beside the media folder
        images + u"/../exports/cards.pdf"_s, // climbs out of the images folder
        images + u"/../../tavixdesk.db"_s,   // climbs out of the media folder
        images + u"/link.png"_s,             // a link inside that points outside
        elsewhere,
    };
    // None of these deletes raises. The checks below show the export, the database file and the
    // outside file all survive.
    for (const QString &path : attempts) {
        test::waitFor(store->deleteImage(path));
    }
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_TRUE(QFile::exists(elsewhere));

    // Reading follows stored paths only inside the media folder.
    EXPECT_EQ(test::waitFor(store->readImage(images + u"/link.png"_s)), std::nullopt);
    EXPECT_EQ(test::waitFor(store->readImage(database)), std::nullopt);
    EXPECT_EQ(test::waitFor(store->readImage(images + u"/../../tavixdesk.db"_s)), std::nullopt);
    EXPECT_EQ(test::waitFor(store->readImage(images + u"/bg.jpg"_s)), std::optional<QByteArray>("image"));
}

TEST_F(MediaStoreTest, FileNamesMayNotBePaths) {
    // Names holding either slash, a parent reference or nothing at all are rejected before
    // anything is written. The image extension is checked the same way.
    for (const QString &name : {u"../escape.pdf"_s, u"sub/a.pdf"_s, u"a\\b.pdf"_s, u""_s, u".."_s}) {
        EXPECT_THROW(test::waitFor(store->savePdf(name, "x")), ArgumentError) << name.toStdString();
    }
    EXPECT_THROW(test::waitFor(store->saveImage(u"../logo"_s, "x", u"png"_s)), ArgumentError);
    EXPECT_THROW(test::waitFor(store->saveImage(u"logo"_s, "x", u"png/../../x"_s)), ArgumentError);
    EXPECT_FALSE(QFile::exists(base + u"/media/escape.pdf"_s));
    EXPECT_TRUE(test::waitFor(store->exportedFileNames()).isEmpty());
}

// Nine export names are saved, and a folder shaped like a tenth is added to check that only files
// are listed.
TEST_F(MediaStoreTest, ExportedNamesAreNumberedPerBase) {
    const QString base1 = u"cards_B20250314-001"_s;
    for (const QString &name :
         {u"cards_B20250314-001_003.pdf"_s, u"CARDS_b20250314-001_007_part02.rsc"_s,
          u"cards_B20250314-001_12.pdf"_s, u"cards_B20250314-001_1234.pdf"_s, u"cards_B20250314-001_123x"_s,
          u"cards_B20250314-001_009"_s, u"other_B20250314-001_005.pdf"_s, u"v1.2[x]_004.pdf"_s,
          u"v1a2[x]_005.pdf"_s}) {
        test::waitFor(store->savePdf(name, "pdf"));
    }
    QDir().mkpath(base + u"/media/exports/cards_B20250314-001_008.pdf"_s); // a folder, not a file

    EXPECT_EQ(test::waitFor(store->exportedFileNames()).size(), 9);
    // Matching ignores case and needs exactly three digits after the base and an underscore,
    // followed by the end of the name, a dot or a further underscore part. So 003, 007 and 009
    // count, while 12, 1234 and 123x do not.
    EXPECT_EQ(test::waitFor(store->usedSequences(base1)), (std::set<int>{3, 7, 9}));
    // The base is compared literally, not as a pattern: v1a2[x] does not match v1.2[x].
    EXPECT_EQ(test::waitFor(store->usedSequences(u"v1.2[x]"_s)), (std::set<int>{4}));
    EXPECT_EQ(test::waitFor(store->usedSequences(u"missing"_s)), std::set<int>());
}
