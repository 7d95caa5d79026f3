#include "core/db/database_factory.h"

#include "core/utils/app_exception.h"

#include <sqlite3.h>

namespace tavix::db {

void configureDatabaseFactory() {
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const QString error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
    sqlite3_close(handle);
    if (rc != SQLITE_OK) {
        throw AppException(QStringLiteral("SQLite cannot be used: ") + error);
    }
}

} // namespace tavix::db
