#include "support/qml_fixture.h"

#include "support/test_paths.h"
#include "ui/theme/app_style.h"

#include <QDir>
#include <QQmlComponent>
#include <gtest/gtest.h>
#include <tavix/qml_imports.h>

namespace tavix::test {

QmlFixture::QmlFixture() {
    importQmlModules();
    theme::useAppStyle(QDir(binDir()).filePath(QStringLiteral("data")));
    m_engine = std::make_unique<QQmlEngine>();
    prepareQmlEngine(*m_engine);
}

QmlFixture::~QmlFixture() = default;

std::unique_ptr<QObject> QmlFixture::make(const QByteArray &qml) {
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Tavix.Theme\nimport Tavix.UiKit\n" +
                          qml,
                      QUrl(QStringLiteral("qrc:/test/Probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

} // namespace tavix::test
