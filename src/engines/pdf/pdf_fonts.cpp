/*
 * Loads the two Arabic font faces every PDF needs, plus the two optional Latin faces. It tries the
 * packaged data folder first and then the working directory, reading the files on a thread-pool
 * thread. A successful result is cached in a function-local static, and later loads return a copy
 * without reading anything. A failed load throws PdfFontsException and leaves the cache empty.
 */
#include "engines/pdf/pdf_fonts.h"

#include "engines/pdf/data_directory.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

namespace {

// The static is created on first use. It stays empty until a load succeeds, and clearCache empties
// it again.
std::optional<PdfFontFiles> &cache() {
    static std::optional<PdfFontFiles> fonts;
    return fonts;
}

// An empty file is rejected just like a missing or unreadable one, so a zero-byte font never
// reaches a document.
std::optional<QByteArray> readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError || data.isEmpty()) {
        return std::nullopt;
    }
    return data;
}

// Both main faces must read, or the whole folder is rejected and the caller moves on to the next
// one. A missing regular face means the bold face is never read.
std::optional<PdfFontFiles> readBoth(const QDir &root) {
    const auto regular = readFile(root.filePath(QString::fromLatin1(PdfFonts::kRegularPath)));
    if (!regular) {
        return std::nullopt;
    }
    const auto bold = readFile(root.filePath(QString::fromLatin1(PdfFonts::kBoldPath)));
    if (!bold) {
        return std::nullopt;
    }
    // A Latin face that is absent or empty becomes an empty array and does not fail the load.
    const auto optional = [&root](const char *path) {
        return readFile(root.filePath(QString::fromLatin1(path))).value_or(QByteArray());
    };
    return PdfFontFiles{*regular, *bold, optional(PdfFonts::kLatinRegularPath),
                        optional(PdfFonts::kLatinBoldPath)};
}

} // namespace

PdfFontsException::PdfFontsException()
    : AppException(u"تعذّر تحميل الخط العربي لملفات PDF. تأكد من وجود الملفين "
                   u"assets/fonts/app-regular.ttf و assets/fonts/app-bold.ttf "
                   u"ومن إدراجهما ضمن ملفات التطبيق."_s) {}

PdfAssets PdfFontFiles::assets() const {
    PdfAssets assets;
    assets.regularFont = regular;
    assets.boldFont = bold;
    assets.latinRegularFont = latinRegular;
    assets.latinBoldFont = latinBold;
    return assets;
}

void PdfFonts::clearCache() { cache().reset(); }

QCoro::Task<PdfFontFiles> PdfFonts::load() {
    if (cache()) {
        // A copy: QCoro moves from any non-const value handed to co_return, the cache included.
        const PdfFontFiles cached = *cache();
        co_return cached;
    }
    // Both paths are taken on the calling thread and captured by value, so the thread-pool lambda
    // touches only the file system.
    const QString packaged = dataDirectory();
    const QString working = QDir::currentPath();
    // The future is a named value: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<std::optional<PdfFontFiles>> reading = QtConcurrent::run([packaged, working] {
        std::optional<PdfFontFiles> found;
        // An empty data directory goes straight to the working directory. The working directory is
        // also tried when the packaged folder lacks either main face.
        if (!packaged.isEmpty()) {
            found = readBoth(QDir(packaged));
        }
        if (!found) {
            found = readBoth(QDir(working));
        }
        return found;
    });
    const std::optional<PdfFontFiles> fonts = co_await reading;
    if (!fonts) {
        throw PdfFontsException();
    }
    // Another load may have finished meanwhile; both read the same files.
    cache() = *fonts;
    co_return *fonts;
}

} // namespace tavix::pdf
