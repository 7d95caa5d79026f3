#include "app/application.h"
#include "support/test_paths.h"
#include "ui/theme/app_style.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <tavix/qml_imports.h>

TEST(RootView, BuildsInsideTheFrameCentredInAWideWindow) {
    tavix::importQmlModules();
    tavix::theme::useAppStyle(QDir(tavix::test::binDir()).filePath(QStringLiteral("data")));
    QQuickView view;
    tavix::prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1920, 720);
    view.setSource(tavix::app::Application::rootViewUrl());
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    auto *content = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("frameContent"));
    ASSERT_NE(content, nullptr);
    EXPECT_DOUBLE_EQ(content->width(), 1280);
    EXPECT_DOUBLE_EQ(content->x(), 320);
}
