#pragma once

#include <QUrl>

class QObject;
class QQuickItem;

namespace tavix::vault {

// Makes the sheet of `url` in the context of `host`, owned by `host` and laid over its window's
// content, not yet opened. Null when `host` has no engine or window, or when the component cannot
// be made (its error goes to the console).
QObject *createWindowSheet(QQuickItem *host, const QUrl &url);

} // namespace tavix::vault
