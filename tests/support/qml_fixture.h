#pragma once

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <memory>

namespace tavix::test {

// A QML engine with the application's modules and style, that builds objects from QML text.
class QmlFixture {
public:
    QmlFixture();
    ~QmlFixture();

    // Builds `qml` (imports of QtQuick, the controls, the theme and the kit come first); fails the
    // test when it does not build.
    std::unique_ptr<QObject> make(const QByteArray &qml);
    QQmlEngine &engine() { return *m_engine; }

private:
    std::unique_ptr<QQmlEngine> m_engine;
};

} // namespace tavix::test
