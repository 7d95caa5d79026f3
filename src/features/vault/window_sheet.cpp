#include "features/vault/window_sheet.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGlobal>

namespace tavix::vault {

QObject *createWindowSheet(QQuickItem *host, const QUrl &url) {
    QQmlEngine *engine = host ? qmlEngine(host) : nullptr;
    if (!engine || !host->window()) {
        return nullptr;
    }
    QQmlComponent component(engine, url);
    QObject *sheet = component.beginCreate(qmlContext(host));
    if (!sheet) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    sheet->setParent(host);
    sheet->setProperty("parent", QVariant::fromValue(host->window()->contentItem()));
    component.completeCreate();
    return sheet;
}

} // namespace tavix::vault
