#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavix::ui_kit {

// Makes the QML object of `url` (a dialog or a sheet) in the context of `over`, owned by it and
// given its initial properties (its visual "parent" among them) before it completes; null, with
// the component's errors logged, when it cannot be made.
QObject *createOver(QQuickItem *over, const QUrl &url, const QVariantMap &properties);

// The first answer of a dialog; later ones change nothing.
class DialogAnswer : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;
    bool given() const { return m_given; }
    const QVariant &value() const { return m_value; }

public Q_SLOTS:
    void give(const QVariant &value = {});

Q_SIGNALS:
    void answered();

private:
    bool m_given = false;
    QVariant m_value;
};

// A question for ConfirmDialog: its title, text, the action's label and whether it is painted
// in the error colour.
struct Confirmation {
    QString title;
    QString text;
    QString action;
    bool danger = false;
};

// Opens the kit's ConfirmDialog over `host`'s window and waits for it: true only when its action
// button closed it; false when it was cancelled, dismissed or could not be shown.
QCoro::Task<bool> confirmOver(QPointer<QQuickItem> host, Confirmation question);

} // namespace tavix::ui_kit
