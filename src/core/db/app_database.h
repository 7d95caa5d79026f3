#pragma once

#include "core/db/database.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace tavix::db {

// The application's local database `tavixdesk.db`, opened once at start-up at the current
// schema version: a new file gets the whole schema, an older one is migrated step by step, and
// a file of a newer build is refused untouched. A file with damaged pages, or one that cannot
// take writes, is refused at open with its own text, also untouched. The version check, the creation, every
// migration and the version update run in one exclusive transaction, so a failure leaves the
// file exactly as it was.
class AppDatabase {
public:
    static inline const QString fileName = QStringLiteral("tavixdesk.db");

    // The file in the application's per-user data folder (created when missing).
    static QString defaultPath();
    static QCoro::Task<std::shared_ptr<AppDatabase>> open();
    static QCoro::Task<std::shared_ptr<AppDatabase>> openAt(QString path);

    // The open handle every store uses.
    const std::shared_ptr<Database> &db() const { return m_db; }
    QCoro::Task<> close();

    explicit AppDatabase(std::shared_ptr<Database> db)
        : m_db(std::move(db)) {}

private:
    std::shared_ptr<Database> m_db;
};

QCoro::Task<std::shared_ptr<AppDatabase>> buildAppDatabase(state::Ref &ref);
std::shared_ptr<Database> buildDb(state::Ref &ref);

// Opens the database once and closes it when disposed. The root gate waits on it.
inline const state::AsyncProvider<std::shared_ptr<AppDatabase>> appDatabaseProvider{
    QStringLiteral("appDatabase"), buildAppDatabase};

// The open handle, for every store. Reading it before the database is open throws a StateError.
inline const state::Provider<std::shared_ptr<Database>> dbProvider{QStringLiteral("db"), buildDb};

} // namespace tavix::db
