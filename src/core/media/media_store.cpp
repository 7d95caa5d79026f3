#include "core/media/media_store.h"

#include "core/utils/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tavix::media {

namespace {
const QString imagesFolder = u"images"_s;
const QString exportsFolder = u"exports"_s;

QString ensureFolder(const QString &path) {
    if (!QDir().mkpath(path)) {
        throw AppException(u"تعذّر إنشاء مجلد الملفات: "_s + QDir::toNativeSeparators(path));
    }
    return path;
}

// A name the caller gives for a file inside one of the media folders: never a path.
void checkFileName(const QString &name) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        throw ArgumentError(u"اسم الملف غير صالح: "_s + name);
    }
}

QString writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        ::fsync(file.handle()) != 0 || !file.commit()) {
        throw AppException(u"تعذّر حفظ الملف "_s + QDir::toNativeSeparators(path) + u": "_s +
                           file.errorString());
    }
    return path;
}

// The canonical path of an existing regular file that lies inside `folder` (after following
// every link), or empty.
QString fileInside(const QString &path, const QString &folder) {
    if (path.isEmpty()) {
        return {};
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonical.isEmpty() || !QFileInfo(canonical).isFile()) {
        return {};
    }
    return canonical.startsWith(canonicalFolder + QLatin1Char('/')) ? canonical : QString();
}
} // namespace

std::shared_ptr<MediaStore> MediaStore::create(QString baseFolder) {
    return std::shared_ptr<MediaStore>(new MediaStore(std::move(baseFolder)));
}

MediaStore::MediaStore(QString baseFolder)
    : m_baseFolder(std::move(baseFolder))
    , m_worker(u"media"_s) {}

QString MediaStore::defaultBaseFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QCoro::Task<QString> MediaStore::root() {
    auto self = shared_from_this();
    if (self->m_root.isEmpty()) {
        const QString folder = QDir(self->m_baseFolder).filePath(u"media"_s);
        auto creating = self->m_worker.run([folder] { return ensureFolder(folder); });
        self->m_root = co_await std::move(creating);
    }
    co_return QString(self->m_root); // a copy: QCoro moves from a co_returned non-const lvalue
}

QCoro::Task<QString> MediaStore::exportsDir() {
    auto self = shared_from_this();
    const QString folder = QDir(co_await self->root()).filePath(exportsFolder);
    auto creating = self->m_worker.run([folder] { return ensureFolder(folder); });
    co_return co_await std::move(creating);
}

QCoro::Task<QString> MediaStore::savePdf(QString fileName, QByteArray bytes) {
    auto self = shared_from_this();
    checkFileName(fileName);
    const QString folder = co_await self->exportsDir();
    auto writing = self->m_worker.run(
        [path = QDir(folder).filePath(fileName), bytes] { return writeFile(path, bytes); });
    co_return co_await std::move(writing);
}

QCoro::Task<QString> MediaStore::saveImage(QString name, QByteArray bytes, QString extension) {
    auto self = shared_from_this();
    const QString fileName = name + QLatin1Char('.') + extension;
    checkFileName(name);
    checkFileName(fileName);
    const QString folder = QDir(co_await self->root()).filePath(imagesFolder);
    auto writing = self->m_worker.run([folder, fileName, bytes] {
        return writeFile(QDir(ensureFolder(folder)).filePath(fileName), bytes);
    });
    co_return co_await std::move(writing);
}

QCoro::Task<std::optional<QByteArray>> MediaStore::readImage(QString path) {
    auto self = shared_from_this();
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    const QString mediaRoot = co_await self->root();
    auto reading = self->m_worker.run([path, mediaRoot]() -> std::optional<QByteArray> {
        const QString inside = fileInside(path, mediaRoot);
        QFile file(inside);
        if (inside.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> MediaStore::deleteImage(QString path) {
    auto self = shared_from_this();
    if (path.isEmpty()) {
        co_return;
    }
    const QString images = QDir(co_await self->root()).filePath(imagesFolder);
    auto deleting = self->m_worker.run([path, images] {
        const QString inside = fileInside(path, images);
        if (!inside.isEmpty()) {
            QFile::remove(inside);
        }
    });
    co_await std::move(deleting);
}

QCoro::Task<QStringList> MediaStore::exportedFileNames() {
    auto self = shared_from_this();
    try {
        const QString folder = co_await self->exportsDir();
        auto listing = self->m_worker.run([folder] {
            return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
        });
        co_return co_await std::move(listing);
    } catch (...) {
        co_return QStringList();
    }
}

std::optional<int> MediaStore::sequenceOf(const QString &fileName, const QString &base) {
    const QRegularExpression pattern(u"^"_s + QRegularExpression::escape(base) + u"_([0-9]{3})(?:[_.].*)?$"_s,
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
}

QCoro::Task<std::set<int>> MediaStore::usedSequences(QString base) {
    auto self = shared_from_this();
    const QStringList names = co_await self->exportedFileNames();
    std::set<int> used;
    for (const QString &name : names) {
        if (const std::optional<int> number = sequenceOf(name, base)) {
            used.insert(*number);
        }
    }
    co_return used;
}

std::shared_ptr<MediaStore> buildMediaStore(state::Ref &) {
    return MediaStore::create(MediaStore::defaultBaseFolder());
}

} // namespace tavix::media
