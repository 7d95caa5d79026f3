#pragma once

// Public face: opens a sheet over the window, used by the card limits editor too.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <functional>

class QObject;
class QQuickItem;

namespace tavix::vault {

// Makes the sheet of `url` in the context of `host`, owned by `host` and laid over its window's
// content, not yet opened. Null when `host` has no engine or window, or when the component cannot
// be made (its error goes to the console).
QObject *createWindowSheet(QQuickItem *host, const QUrl &url);

// Makes the sheet of `url` over the window of `host`, hands its controller (the child named
// "controller") to `prepare`, opens it and resumes once the controller reports `closed`; `done`
// then reads the controller before the sheet goes. False when the sheet could not be made.
template <typename Controller>
QCoro::Task<bool> openWindowSheet(QQuickItem *host, QUrl url, std::function<void(Controller &)> prepare = {},
                                  std::function<void(Controller &)> done = {}) {
    QObject *sheet = createWindowSheet(host, url);
    if (!sheet) {
        co_return false;
    }
    QPointer<Controller> controller = sheet->findChild<Controller *>(QStringLiteral("controller"));
    if (!controller) {
        delete sheet;
        co_return false;
    }
    if (prepare) {
        prepare(*controller);
    }
    QMetaObject::invokeMethod(sheet, "open");
    co_await qCoro(controller.data(), &Controller::closed);
    if (controller && done) {
        done(*controller);
    }
    sheet->deleteLater();
    co_return true;
}

// Asks `text` under `title` in the vault's question dialog over the window of `host`, with
// `answers` as [{label, value, kind}]; resolves to the value chosen, "" when dismissed or when the
// dialog cannot be shown.
QCoro::Task<QString> askOverWindow(QQuickItem *host, QString title, QString text, QVariantList answers,
                                   QString iconName = {});

// Carries the question dialog's answer to a coroutine.
class AskReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void take(const QString &value) { Q_EMIT taken(value); }
Q_SIGNALS:
    void taken(const QString &value);
};

// Replaces the current snack bar with `text` (on the error colour when `error`).
void showSnack(const QString &text, bool error = false);

} // namespace tavix::vault
