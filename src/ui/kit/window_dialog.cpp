#include "ui/kit/window_dialog.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtGlobal>

namespace tavix::ui_kit {

QObject *createOver(QQuickItem *over, const QUrl &url, const QVariantMap &properties) {
    QQmlEngine *engine = over ? qmlEngine(over) : nullptr;
    if (!engine) {
        return nullptr;
    }
    QQmlComponent component(engine, url);
    QPointer<QObject> made = component.beginCreate(qmlContext(over));
    if (!made) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    made->setParent(over);
    component.setInitialProperties(made, properties);
    component.completeCreate();
    if (made && component.isError()) {
        qWarning("%s", qPrintable(component.errorString()));
    }
    return made.data();
}

} // namespace tavix::ui_kit
