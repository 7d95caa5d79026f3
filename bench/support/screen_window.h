#pragma once

// A screen of the application in a window of its own, as the screen benchmarks open them: the
// application's style and fonts, the screen's QML over a provider container, and a way to let
// the window settle before anything is timed.

#include "core/state/view_container.h"
#include "ui/theme/app_style.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickView>
#include <QVariantMap>
#include <memory>
#include <tavix/qml_imports.h>

namespace tavix::bench {

// Processes events for `ms` milliseconds.
inline void settle(int ms = 400) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The screen at `url` over `container`, shown at `size`; null with `error` set when it does not
// build. The container stays the views' until the window is gone.
class ScreenWindow {
public:
    ScreenWindow(state::ProviderContainer &container, const QString &dataDir, const QString &url, QSize size,
                 const QVariantMap &properties = {}) {
        theme::useAppStyle(QDir(dataDir).filePath(QStringLiteral("data")));
        state::setViewContainer(&container);
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setInitialProperties(properties);
        view->setSource(QUrl(url));
        if (view->status() != QQuickView::Ready || !view->rootObject()) {
            error = view->errors().value(0).toString();
            return;
        }
        view->show();
    }
    ~ScreenWindow() {
        view.reset();
        state::setViewContainer(nullptr);
    }
    QQuickItem *root() const { return view ? view->rootObject() : nullptr; }

    std::unique_ptr<QQuickView> view;
    QString error;
};

} // namespace tavix::bench
