#pragma once

#include <QMetaObject>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <functional>
#include <memory>

namespace tavix::account {

// Calls `run` once after the first frame drawn with `view` in its window, as long as `owner`
// lives; without a view, once from the event loop.
inline void afterFirstFrame(QQuickItem *view, QObject *owner, std::function<void()> run) {
    if (!view) {
        QTimer::singleShot(0, owner, std::move(run));
        return;
    }
    auto onWindow = [owner, run](QQuickWindow *window) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, owner,
            [connection, run] {
                QObject::disconnect(*connection);
                run();
            },
            Qt::QueuedConnection);
    };
    if (QQuickWindow *window = view->window()) {
        onWindow(window);
        return;
    }
    auto placed = std::make_shared<QMetaObject::Connection>();
    *placed = QObject::connect(view, &QQuickItem::windowChanged, owner, [placed, onWindow](QQuickWindow *window) {
        if (window) {
            QObject::disconnect(*placed);
            onWindow(window);
        }
    });
}

} // namespace tavix::account
