#include "features/backup/auto_backup_service.h"

#include "core/db/private_files.h"
#include "core/utils/app_exception.h"
#include "core/utils/formatters.h"
#include "core/utils/worker_thread.h"
#include "engines/export/export_providers.h"
#include "features/backup/backup_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tavix::backup {

namespace {

const QString folderName = u"auto_backups"_s;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The bytes in `path` + ".tmp", created for this user only and flushed to the disk, then moved
// to `path` (a file already there is deleted first).
void writePrivately(const QString &path, const QByteArray &bytes) {
    const QString temporary = path + u".tmp"_s;
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        throw AppException(u"تعذّرت كتابة النسخة التلقائية: "_s + systemError());
    }
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t step = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (step < 0 && errno == EINTR) {
            continue;
        }
        written = step > 0;
        done += written ? step : 0;
    }
    written = written && ::fsync(fd) == 0;
    const QString failure = written ? QString() : systemError();
    written = ::close(fd) == 0 && written;
    if (!written) {
        QFile::remove(temporary);
        throw AppException(u"تعذّرت كتابة النسخة التلقائية: "_s +
                           (failure.isEmpty() ? systemError() : failure));
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        throw AppException(u"تعذّر استبدال النسخة التلقائية: "_s + path);
    }
    if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        throw AppException(u"تعذّرت تسمية النسخة التلقائية: "_s + systemError());
    }
}

QList<AutoBackupEntry> listFolder(const QString &folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return {};
    }
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        throw AppException(u"تعذّرت قراءة مجلد النسخ التلقائية: "_s + folder);
    }
    QList<AutoBackupEntry> entries;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &file : files) {
        if (const std::optional<QDateTime> time = AutoBackupService::parseFileName(file.fileName())) {
            entries.append({file.absoluteFilePath(), *time, file.size()});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const AutoBackupEntry &a, const AutoBackupEntry &b) { return a.time > b.time; });
    return entries;
}

} // namespace

QString AutoBackupEntry::name() const {
    return QFileInfo(file).fileName();
}

AutoBackupService::AutoBackupService(Exporter exporter, Folder folder, std::shared_ptr<AppClock> clock,
                                     std::shared_ptr<WorkerThread> worker, int keep,
                                     std::chrono::milliseconds dueAfter)
    : m_exporter(std::move(exporter))
    , m_folder(std::move(folder))
    , m_clock(std::move(clock))
    , m_worker(std::move(worker))
    , m_keep(keep)
    , m_dueAfter(dueAfter) {}

QString AutoBackupService::folderOrThrow() const {
    const std::optional<QString> folder = m_folder ? m_folder() : std::nullopt;
    if (!folder || folder->isEmpty()) {
        throw AppException(u"لا يوجد مجلد مستندات على هذا الجهاز لحفظ النسخ التلقائية"_s);
    }
    return *folder;
}

QCoro::Task<QString> AutoBackupService::createNow() {
    const auto self = shared_from_this();
    const QString folder = folderOrThrow();
    auto making = m_worker->run([folder] {
        if (!db::ensurePrivateFolder(folder)) {
            throw AppException(u"تعذّر إنشاء مجلد النسخ التلقائية: "_s + folder);
        }
    });
    co_await std::move(making);
    auto exporting = m_exporter();
    const QByteArray bytes = co_await std::move(exporting);
    const QString path = QDir(folder).filePath(fileNameFor(m_clock->now().toLocalTime()));
    auto writing = m_worker->run([path, bytes] { writePrivately(path, bytes); });
    co_await std::move(writing);
    co_await prune();
    co_return path;
}

QCoro::Task<std::optional<QString>> AutoBackupService::runIfDue() {
    const auto self = shared_from_this();
    const bool due = co_await isDue();
    if (!due) {
        co_return std::nullopt;
    }
    const QString path = co_await createNow();
    co_return path;
}

QCoro::Task<bool> AutoBackupService::isDue() {
    const auto self = shared_from_this();
    const QList<AutoBackupEntry> entries = co_await list();
    if (entries.isEmpty()) {
        co_return true;
    }
    const qint64 age = entries.first().time.msecsTo(m_clock->now().toLocalTime());
    co_return age < 0 || age >= m_dueAfter.count();
}

QCoro::Task<QList<AutoBackupEntry>> AutoBackupService::list() {
    const auto self = shared_from_this();
    const QString folder = folderOrThrow();
    auto listing = m_worker->run([folder] { return listFolder(folder); });
    QList<AutoBackupEntry> entries = co_await std::move(listing);
    co_return entries;
}

QCoro::Task<int> AutoBackupService::prune() {
    const auto self = shared_from_this();
    const QList<AutoBackupEntry> entries = co_await list();
    const QList<AutoBackupEntry> old = entries.mid(m_keep);
    auto deleting = m_worker->run([old] {
        int deleted = 0;
        for (const AutoBackupEntry &entry : old) {
            QFile file(entry.file);
            if (file.remove()) {
                ++deleted;
            } else {
                qWarning().noquote() << u"auto backup prune: "_s + entry.file + u": "_s + file.errorString();
            }
        }
        return deleted;
    });
    const int deleted = co_await std::move(deleting);
    co_return deleted;
}

QString AutoBackupService::fileNameFor(const QDateTime &time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return u"tavix_auto_"_s + u"%1"_s.arg(date.year(), 4, 10, QLatin1Char('0')) + pad2(date.month()) +
           pad2(date.day()) + u'_' + pad2(clock.hour()) + pad2(clock.minute()) + pad2(clock.second()) +
           u".json"_s;
}

std::optional<QDateTime> AutoBackupService::parseFileName(const QString &name) {
    static const QRegularExpression pattern(u"^tavix_auto_([0-9]{8})_([0-9]{6})\\.json$"_s);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString day = match.captured(1);
    const QString clock = match.captured(2);
    const auto part = [](const QString &digits, int from, int count) {
        return digits.mid(from, count).toInt();
    };
    const QDateTime start(QDate(part(day, 0, 4), 1, 1), QTime(0, 0));
    const QDateTime time =
        start.addMonths(part(day, 4, 2) - 1)
            .addDays(part(day, 6, 2) - 1)
            .addSecs(qint64(part(clock, 0, 2)) * 3600 + part(clock, 2, 2) * 60 + part(clock, 4, 2));
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

AutoBackupFolder buildAutoBackupDirectory(state::Ref &ref) {
    const std::shared_ptr<exports::ExportPlatform> platform = ref.watch(exports::exportPlatformProvider);
    return [platform]() -> std::optional<QString> {
        const std::optional<QString> documents = platform ? platform->documentsDir() : std::nullopt;
        if (!documents || documents->isEmpty()) {
            return std::nullopt;
        }
        return QDir(*documents).filePath(folderName);
    };
}

std::shared_ptr<AutoBackupService> buildAutoBackupService(state::Ref &ref) {
    const std::shared_ptr<BackupService> backups = ref.watch(backupServiceProvider);
    return std::make_shared<AutoBackupService>([backups] { return backups->exportBytes(); },
                                               ref.watch(autoBackupDirectoryProvider),
                                               ref.watch(appClockProvider), ref.watch(backupWorkerProvider));
}

QCoro::Task<QList<AutoBackupEntry>> buildAutoBackups(state::Ref &ref) {
    return ref.watch(autoBackupServiceProvider)->list();
}

} // namespace tavix::backup
