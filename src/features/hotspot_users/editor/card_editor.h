#pragma once

#include "core/state/provider_container.h"
#include "features/hotspot_users/hotspot_user_view.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

class QQuickItem;

namespace tavix::hotspot {

// Opens the card limits editor over `host`'s window for the views. Cards deleted from the
// router are left out (none left: an error snack); a guest gets the account prompt. After an
// applied edit the users list reloads, the vault version (and, with money, the finance version)
// is raised, and while `host` is shown the snack, the receipt and, for an amount that could not
// be recorded, its dialog follow. True when the sheet closed with an outcome.
QCoro::Task<bool> showCardEditSheet(QQuickItem *host, QList<HotspotUserView> views);

// The view the editor opens on for a vault card and its router record: with the card's live
// session read from the router (none when it is offline or the read fails), so that disabling
// the card also drops its connection.
QCoro::Task<HotspotUserView> vaultCardView(QPointer<state::ProviderContainer> container,
                                           cards::HotspotCard card, cards::CardBatch batch,
                                           mikrotik::RouterHotspotUser user);

// Puts the editor behind the users screen's entry and the batch details screen's card action.
void installCardEditor();

} // namespace tavix::hotspot
