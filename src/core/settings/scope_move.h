#pragma once

#include "core/db/database.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace tavix::settings {

class SettingsStore;

// For a key that became per-router: moves the value it left in the global settings into the
// store's router, unless that router already has its own, and removes the global one, so it is
// moved once. Nothing without a global value; refused to a guest like any write.
QCoro::Task<> adoptGlobalSetting(std::shared_ptr<db::Database> db, std::shared_ptr<SettingsStore> store,
                                 QString key);

} // namespace tavix::settings
