#pragma once

// One application screen built in a QQuickView of its own (tests that use it are QML tests):
// the modules and the style are loaded and `container` is the view container while it lives.

#include "core/state/view_container.h"
#include "support/test_paths.h"
#include "ui/theme/app_style.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <tavix/qml_imports.h>

namespace tavix::test {

class ScreenView {
public:
    explicit ScreenView(state::ProviderContainer &container) {
        importQmlModules();
        theme::useAppStyle(QDir(binDir()).filePath(QStringLiteral("data")));
        state::setViewContainer(&container);
    }
    ~ScreenView() {
        view.reset();
        state::setViewContainer(nullptr);
    }

    // Builds the screen at `url`; throws when it does not build.
    QQuickItem *load(const char *url, QSize size = QSize(800, 900)) {
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setSource(QUrl(QString::fromLatin1(url)));
        EXPECT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
        if (!view->rootObject()) {
            throw std::runtime_error("the view did not build");
        }
        return view->rootObject();
    }
    template <typename T = QQuickItem> T *find(const char *name) const {
        return view->rootObject()->findChild<T *>(QString::fromLatin1(name));
    }
    bool shows(const char *name) const {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }

    std::unique_ptr<QQuickView> view;
};

} // namespace tavix::test
