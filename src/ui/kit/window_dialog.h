#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantMap>

class QQuickItem;

namespace tavix::ui_kit {

// Makes the QML object of `url` (a dialog or a sheet) in the context of `over`, owned by it and
// given its initial properties (its visual "parent" among them) before it completes; null, with
// the component's errors logged, when it cannot be made.
QObject *createOver(QQuickItem *over, const QUrl &url, const QVariantMap &properties);

} // namespace tavix::ui_kit
