#pragma once

#include "core/cloud/account_profile.h"
#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace tavix::account::admin {

// One tab of the panel: its key, icon and label.
struct AdminTab {
    QString key;
    QString iconName;
    QString label;
};

// The tabs of the panel in their order: five for administrators, users and messages for the
// other staff.
QList<AdminTab> adminTabs(bool administrator);
// Whether the role opens the panel at all: administrators and moderators.
bool opensPanel(cloud::UserRole role);

// The administration panel page: whether the signed-in role opens it (an operator, signed out
// or still loading, sees the lock), and the panel's title, subtitle and tabs for that role. The
// panel is keyed by the role: `panelKey` changes exactly when the role does, and the view then
// builds the panel afresh with the first tab selected.
class AdminPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool administrator READ administrator NOTIFY changed)
    Q_PROPERTY(QString panelKey READ panelKey NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // [{ key, iconName, label }]
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
public:
    explicit AdminPanelController(QObject *parent = nullptr);
    explicit AdminPanelController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool open() const { return opensPanel(m_role); }
    bool administrator() const { return m_role == cloud::UserRole::admin; }
    QString panelKey() const;
    QString title() const;
    QString subtitle() const;
    QVariantList tabs() const;

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);
    void follow();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    cloud::UserRole m_role = cloud::UserRole::operator_;
};

} // namespace tavix::account::admin
