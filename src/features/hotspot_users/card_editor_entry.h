#pragma once

#include "features/hotspot_users/hotspot_user_view.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

class QQuickItem;

namespace tavix::hotspot {

// The card limits editor as the screens that list users reach it: opens over `host`'s window
// for the views (full router user records) and finishes when it has closed, with true when an
// edit was applied. The editor installs itself at start-up; until then nothing opens.
using CardEditorOpener = std::function<QCoro::Task<bool>(QQuickItem *host, QList<HotspotUserView> views)>;
void setCardEditorOpener(CardEditorOpener opener);
QCoro::Task<bool> openCardEditor(QQuickItem *host, QList<HotspotUserView> views);

} // namespace tavix::hotspot
