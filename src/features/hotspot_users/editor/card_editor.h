#pragma once

#include "features/hotspot_users/hotspot_user_view.h"

#include <QCoro/QCoroTask>
#include <QList>

class QQuickItem;

namespace tavix::hotspot {

// Opens the card limits editor over `host`'s window for the views. Cards deleted from the
// router are left out (none left: an error snack); a guest gets the account prompt. After an
// applied edit the users list reloads, the vault version (and, with money, the finance version)
// is raised, and while `host` is shown the snack, the receipt and, for an amount that could not
// be recorded, its dialog follow. True when the sheet closed with an outcome.
QCoro::Task<bool> showCardEditSheet(QQuickItem *host, QList<HotspotUserView> views);

// Puts the editor behind the users screen's entry and the batch details screen's card action.
void installCardEditor();

} // namespace tavix::hotspot
