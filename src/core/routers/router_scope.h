#pragma once

#include "core/db/database.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavix::routers {

// The fixed points of the router registry: which settings keys belong to one router, the primary
// router "r1", the choice of the active router, the two router tables and the move of the
// settings of single-router installs to the primary router. Keeps no state: every operation runs
// on the executor it is given, so migrations, restores and services use it inside their own
// transactions.
class RouterScope {
public:
    static inline const QString primaryId = QStringLiteral("r1");
    static inline const QString primaryDefaultName = QStringLiteral("الراوتر الرئيسي");
    static inline const QString activeRouterKey = QStringLiteral("device.active_router");

    // The settings keys stored per router; every other key is global.
    static const QStringList &scopedKeys();
    static bool isScoped(QStringView key);

    // The stored active router when it still exists, else the first router in the router order,
    // else the primary router (created when missing). Never writes the stored choice.
    static QCoro::Task<QString> resolveActiveId(db::Executor db);
    // Creates the primary router when it is missing; true when it did.
    static QCoro::Task<bool> ensurePrimary(db::Executor db);
    // Creates `routers` and `router_settings` when they do not exist.
    static QCoro::Task<> createTables(db::Executor db);
    // Moves the router-specific keys of the global settings to the primary router's rows; a value
    // the primary router already has wins and the global copy is dropped.
    static QCoro::Task<> moveLegacySettings(db::Executor db);
    static QCoro::Task<std::optional<QString>> nameOf(db::Executor db, QString routerId);

    // The secret-store key of a router's password.
    static QString secretKey(QStringView routerId);
};

} // namespace tavix::routers
