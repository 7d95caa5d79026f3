#pragma once

// Public face: the hotspot users service and snapshot that the router scripts read.

#include "core/state/provider_container.h"
#include "features/hotspot_users/hotspot_user_view.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace tavix::hotspot {

class HotspotUsersService;

// Rebuilt when the router client, the card store, the id generator, the audit log, the clock,
// the money service, the notifications or the guest guard change: a new active router gets a
// service with no last snapshot and no card-sharing notices.
std::shared_ptr<HotspotUsersService> buildHotspotUsersService(state::Ref &ref);
inline const state::Provider<std::shared_ptr<HotspotUsersService>> hotspotUsersServiceProvider{
    QStringLiteral("hotspotUsersService"), buildHotspotUsersService};

// One load of the active router's users; reloads after every vault change and change of router
// client, and fails with the loading text while the router settings load. A failed refresh
// shows the last load, marked stale.
QCoro::Task<HotspotUsersSnapshot> buildHotspotUsers(state::Ref &ref);
inline const state::AsyncProvider<HotspotUsersSnapshot> hotspotUsersProvider{QStringLiteral("hotspotUsers"),
                                                                             buildHotspotUsers};

// The card id prefix of the active router's network identity ("MO" unless set).
QCoro::Task<QString> buildImportCardPrefix(state::Ref &ref);
inline const state::AsyncProvider<QString> importCardPrefixProvider{QStringLiteral("importCardPrefix"),
                                                                    buildImportCardPrefix};

// Gives the router status poller its reconciliation of the router's hotspot users with the vault;
// called once on a new container, before the poller first runs.
void installVaultSync(state::ProviderContainer &container);

} // namespace tavix::hotspot
