#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavix::legal {

// The open-source software the program is built from, with the licence of each.
class OpenSourceLicenses : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList packages READ packages CONSTANT)
public:
    using QObject::QObject;
    QVariantList packages() const;
};

} // namespace tavix::legal
