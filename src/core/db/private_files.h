#pragma once

// The application's files hold card passwords, account hashes and sessions: its folders are for
// this user only (0700) and so are its database files (0600).

#include <QString>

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

} // namespace tavix::db
