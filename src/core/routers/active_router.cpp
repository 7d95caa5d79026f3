#include "core/routers/active_router.h"

#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/routers/router_scope.h"

namespace tavix::routers {

QCoro::Task<QString> buildActiveRouterId(state::Ref &ref) {
    ref.watch(activeRouterRevisionProvider);
    return RouterScope::resolveActiveId(ref.watch(db::dbProvider));
}

namespace {
QCoro::Task<std::optional<QString>> activeOnly(QCoro::Task<QString> active) {
    co_return co_await std::move(active);
}

QCoro::Task<std::optional<QString>> none() {
    co_return std::nullopt;
}
} // namespace

QCoro::Task<std::optional<QString>> buildRouterViewScope(state::Ref &ref) {
    const bool guest = ref.watch(cloud::isGuestProvider);
    const bool showAll = ref.watch(showAllRoutersProvider);
    ref.watch(activeRouterIdProvider);
    if (guest || showAll) {
        return none();
    }
    return activeOnly(ref.container().future(activeRouterIdProvider));
}

} // namespace tavix::routers
