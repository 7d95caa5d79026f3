#include "core/db/private_files.h"

#include "core/utils/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavix::db {

QString appDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ensurePrivateFolder(folder);
    return folder;
}

bool ensurePrivateFolder(const QString &path) {
    if (path.isEmpty() || !QDir().mkpath(path)) {
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        return false;
    }
    // Only takes rights away: a folder its owner made read-only stays so.
    const mode_t wanted = info.st_mode & S_IRWXU;
    return (info.st_mode & 07777) == wanted || ::chmod(name.constData(), wanted) == 0;
}

bool restrictFile(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        return errno == ENOENT;
    }
    // Only takes rights away: a file its owner made read-only stays so.
    const mode_t wanted = info.st_mode & (S_IRUSR | S_IWUSR);
    return (info.st_mode & 07777) == wanted || ::chmod(name.constData(), wanted) == 0;
}

bool createPrivateFile(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST && restrictFile(path);
}

namespace {
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

std::optional<PrivateWriteFailure> writePrivately(const QString &path, const QByteArray &bytes) {
    using Step = PrivateWriteFailure::Step;
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return PrivateWriteFailure{Step::write, systemError()};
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
        const QString reason = failure.isEmpty() ? systemError() : failure;
        QFile::remove(temporary);
        return PrivateWriteFailure{Step::write, reason};
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        return PrivateWriteFailure{Step::replace, path};
    }
    if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        return PrivateWriteFailure{Step::rename, systemError()};
    }
    return std::nullopt;
}

void writePrivatelyOrThrow(const QString &path, const QByteArray &bytes, const QString &what) {
    using Step = PrivateWriteFailure::Step;
    const std::optional<PrivateWriteFailure> failure = writePrivately(path, bytes);
    if (!failure) {
        return;
    }
    switch (failure->step) {
    case Step::write:
        throw AppException(QStringLiteral("تعذّرت كتابة ") + what + QStringLiteral(": ") + failure->reason);
    case Step::replace:
        throw AppException(QStringLiteral("تعذّر استبدال ") + what + QStringLiteral(": ") + failure->reason);
    case Step::rename:
        throw AppException(QStringLiteral("تعذّرت تسمية ") + what + QStringLiteral(": ") + failure->reason);
    }
}

} // namespace tavix::db
