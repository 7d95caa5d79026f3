#pragma once

// The file of the embedded cloud back end: when no cloud project is configured, the documents
// and accounts that a cloud server would hold live in "cloud-local.db" beside the application's
// database, never inside it. The local document store and the local accounts share this one
// handle, each with tables of its own.

#include "core/db/database.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace tavix::cloud {

inline const QString localCloudDatabaseFileName = QStringLiteral("cloud-local.db");

// The local back end's file in the folder of the application's database file.
QString localCloudDatabasePath(const QString &appDatabasePath);

QCoro::Task<std::shared_ptr<db::Database>> buildLocalCloudDatabase(state::Ref &ref);

// Opened beside the application's database once that is open; an error until then.
inline const state::AsyncProvider<std::shared_ptr<db::Database>> localCloudDatabaseProvider{
    QStringLiteral("localCloudDatabase"), buildLocalCloudDatabase};

} // namespace tavix::cloud
