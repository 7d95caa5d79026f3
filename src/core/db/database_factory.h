#pragma once

namespace tavix::db {

// Checks once that the SQLite library works by opening an in-memory database and closing it,
// and makes the desktop binding the one every later open uses. Throws AppException when
// SQLite cannot be used.
void configureDatabaseFactory();

} // namespace tavix::db
