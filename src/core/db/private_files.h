#pragma once

// The application's files hold card passwords, account hashes and sessions: its folders are for
// this user only (0700) and so are its database files (0600).

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavix::db {

// The application's per-user data folder, created when missing, for this user only.
QString appDataFolder();

// Creates `path` with its missing parents and takes from the folder itself every right of the
// group and others, also when it existed with wider modes. False when it cannot be created.
bool ensurePrivateFolder(const QString &path);

// Takes from an existing file every right but its owner's reading and writing (nothing happens
// when it does not exist); false when its modes cannot be changed.
bool restrictFile(const QString &path);

// Creates `path` empty at 0600 when it does not exist yet, else restricts it.
bool createPrivateFile(const QString &path);

// What went wrong in writePrivately: the step and the system's reason.
struct PrivateWriteFailure {
    enum class Step { write, replace, rename };
    Step step = Step::write;
    QString reason;
};

// Writes `bytes` to `path` + ".tmp", created for this user only and flushed to the disk, then
// moves it to `path` (a file already there is deleted first), so that `path` never holds half a
// file. None on success; a ".tmp" left by a failed write is removed.
std::optional<PrivateWriteFailure> writePrivately(const QString &path, const QByteArray &bytes);
// The same, throwing an AppException that names `what` ("النسخة التلقائية") on failure.
void writePrivatelyOrThrow(const QString &path, const QByteArray &bytes, const QString &what);

} // namespace tavix::db
