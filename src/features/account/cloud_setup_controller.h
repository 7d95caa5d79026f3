#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavix::account {

// The texts of the page shown when the cloud services failed to start: what happened, the
// recorded error (or why there is none) and the numbered setup steps.
class CloudSetupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString whatHappened READ whatHappened CONSTANT)
    Q_PROPERTY(QString errorText READ errorText CONSTANT)
    Q_PROPERTY(QVariantList steps READ steps CONSTANT)
public:
    using QObject::QObject;

    static QString whatHappened();
    // The error recorded at start-up, or the fallback text when none was recorded.
    static QString errorText();
    // Each step: "number", "icon", "title", "body", and "code" and "after" (may be empty).
    static QVariantList steps();
    // Where the cloud project is created (a setting of the build).
    static QString consoleUrl();
};

} // namespace tavix::account
