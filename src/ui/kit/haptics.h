#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavix::ui_kit {

// Haptic feedback: a selection click, a medium and a heavy impact. Desktop systems have no
// haptic device, so every request is accepted and changes nothing.
class Haptics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void tap() {}
    Q_INVOKABLE void success() {}
    Q_INVOKABLE void warning() {}
};

} // namespace tavix::ui_kit
