#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavix::legal {

// One section of the privacy policy.
struct PolicySection {
    QString title;
    QStringList paragraphs;
    QStringList bulletPoints;
};

// The privacy policy: twelve sections in their fixed order.
const QList<PolicySection> &privacyPolicy();
QString privacyPolicyLastUpdated();

// What the privacy screen shows.
class PrivacyPolicyController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(QString lastUpdated READ lastUpdated CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
public:
    using QObject::QObject;

    QVariantList sections() const;
    // The date kept left to right inside the right-to-left line.
    QString lastUpdated() const;
    QString supportEmail() const;

    // Copies the address and confirms it in the snack bar for 4 s.
    Q_INVOKABLE void copySupportEmail();
};

} // namespace tavix::legal
