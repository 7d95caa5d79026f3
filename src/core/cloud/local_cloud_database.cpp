#include "core/cloud/local_cloud_database.h"

#include "core/db/app_database.h"

#include <QDir>
#include <QFileInfo>

namespace tavix::cloud {

QString localCloudDatabasePath(const QString &appDatabasePath) {
    return QFileInfo(appDatabasePath).dir().filePath(localCloudDatabaseFileName);
}

QCoro::Task<std::shared_ptr<db::Database>> buildLocalCloudDatabase(state::Ref &ref) {
    // Read before the task starts: the handle of the application's database throws while it is
    // not open, which makes this provider's value an error until then.
    const QString path = localCloudDatabasePath(ref.watch(db::dbProvider)->path());
    return db::Database::open(path);
}

} // namespace tavix::cloud
