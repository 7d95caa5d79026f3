#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tavix::routers {

// Raised by one by whoever changes the active router or the router list (after writing
// `device.active_router`); everything scoped to the active router is rebuilt.
inline const state::StateProvider<int> activeRouterRevisionProvider{QStringLiteral("activeRouterRevision"),
                                                                    [](state::Ref &) { return 0; }};

QCoro::Task<QString> buildActiveRouterId(state::Ref &ref);
// The active router's id, resolved again with every revision and database handle.
inline const state::AsyncProvider<QString> activeRouterIdProvider{QStringLiteral("activeRouterId"),
                                                                  buildActiveRouterId};

// Whether lists and reports show every router's data.
inline const state::StateProvider<bool> showAllRoutersProvider{QStringLiteral("showAllRouters"),
                                                               [](state::Ref &) { return false; }};

QCoro::Task<std::optional<QString>> buildRouterViewScope(state::Ref &ref);
// The router filter of lists and reports: none (all routers) for a guest or while every router is
// shown, else the active router.
inline const state::AsyncProvider<std::optional<QString>> routerViewScopeProvider{
    QStringLiteral("routerViewScope"), buildRouterViewScope};

} // namespace tavix::routers
