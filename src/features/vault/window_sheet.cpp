#include "features/vault/window_sheet.h"

#include "ui/kit/snack.h"

#include <QPointer>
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

QCoro::Task<QString> askOverWindow(QQuickItem *host, QString title, QString text, QVariantList answers,
                                   QString iconName) {
    QObject *dialog = createWindowSheet(host, QUrl(QStringLiteral("qrc:/Tavix/Vault/AskDialog.qml")));
    if (!dialog) {
        co_return QString();
    }
    dialog->setProperty("title", title);
    dialog->setProperty("text", text);
    dialog->setProperty("answers", answers);
    dialog->setProperty("iconName", iconName);
    // The dialog destroys itself once answered; the reply outlives it.
    QPointer<AskReply> reply = new AskReply(host);
    QObject::connect(dialog, SIGNAL(answered(QString)), reply.data(), SLOT(take(QString)));
    QMetaObject::invokeMethod(dialog, "open");
    const QString value = co_await qCoro(reply.data(), &AskReply::taken);
    if (reply) {
        reply->deleteLater();
    }
    co_return value;
}

void showSnack(const QString &text, bool error) {
    ui_kit::AppSnack &snack = ui_kit::AppSnack::instance();
    snack.hide();
    snack.show(text, error ? QStringLiteral("error") : QStringLiteral("info"));
}

} // namespace tavix::vault
