#include "ui/kit/window_dialog.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGlobal>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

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

void DialogAnswer::give(const QVariant &value) {
    if (m_given) {
        return;
    }
    m_given = true;
    m_value = value;
    Q_EMIT answered();
}

QCoro::Task<bool> confirmOver(QPointer<QQuickItem> host, Confirmation question) {
    if (!host || !host->window()) {
        co_return false;
    }
    const QVariantMap properties{{u"title"_s, question.title},
                                 {u"text"_s, question.text},
                                 {u"actionLabel"_s, question.action},
                                 {u"danger"_s, question.danger},
                                 {u"parent"_s, QVariant::fromValue(host->window()->contentItem())}};
    QPointer<QObject> dialog = createOver(host, QUrl(u"qrc:/Tavix/UiKit/ConfirmDialog.qml"_s), properties);
    if (!dialog) {
        co_return false;
    }
    DialogAnswer answer;
    QObject::connect(dialog, SIGNAL(answered(QVariant)), &answer, SLOT(give(QVariant)));
    QObject::connect(dialog, &QObject::destroyed, &answer, [&answer] { answer.give(); });
    QMetaObject::invokeMethod(dialog, "open");
    if (!answer.given()) {
        co_await qCoro(&answer, &DialogAnswer::answered);
    }
    if (dialog) {
        dialog->deleteLater();
    }
    co_return answer.value().typeId() == QMetaType::Bool && answer.value().toBool();
}

} // namespace tavix::ui_kit
