/*
 * Decides whether the signed-in role opens the admin panel, and which tabs, title and subtitle the
 * panel shows. AdminPanelController listens to the role provider and caches the role. It emits
 * changed only when a new role differs from the cached one, and every property is computed from
 * that cached role through adminTabs.
 */
#include "features/account/screens/admin/admin_panel_controller.h"

#include "core/cloud/account_state.h"
#include "core/state/view_container.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

QList<AdminTab> adminTabs(bool administrator) {
    const AdminTab users{u"users"_s, u"group"_s, u"المستخدمون"_s};
    const AdminTab messages{u"messages"_s, u"campaign"_s, u"الرسائل"_s};
    if (!administrator) {
        // The non-administrator set is users then messages. Administrators get five tabs, with
        // delivery after users and features and settings after messages.
        return {users, messages};
    }
    return {users,
            {u"delivery"_s, u"send"_s, u"إرسال كروت"_s},
            messages,
            {u"features"_s, u"toggle_on"_s, u"الميزات"_s},
            {u"settings"_s, u"tune"_s, u"الإعدادات"_s}};
}

// Agents are not staff: the panel, its account lists and notes are for administrators and
// moderators only.
bool opensPanel(cloud::UserRole role) {
    return role == cloud::UserRole::admin || role == cloud::UserRole::moderator;
}

AdminPanelController::AdminPanelController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

AdminPanelController::AdminPanelController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void AdminPanelController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    m_subscriptions.push_back(container->listen(cloud::myRoleProvider, [this] { follow(); }));
    // The current role is read directly, after subscribing.
    m_role = container->read(cloud::myRoleProvider);
}

// Only a change of role reaches the view: every other poll of the profile leaves the panel as
// it is.
void AdminPanelController::follow() {
    const cloud::UserRole role =
        m_container ? m_container->read(cloud::myRoleProvider) : cloud::UserRole::operator_;
    if (role != m_role) {
        m_role = role;
        Q_EMIT changed();
    }
}

QString AdminPanelController::panelKey() const {
    // The key is empty while the panel is closed; otherwise it is the role's name.
    return open() ? cloud::userRoleName(m_role) : QString();
}

QString AdminPanelController::title() const {
    return administrator() ? u"لوحة المالك"_s : u"لوحة المشرف"_s;
}

QString AdminPanelController::subtitle() const {
    QStringList names;
    for (const AdminTab &tab : adminTabs(administrator())) {
        names << tab.label;
    }
    const QString sections = names.join(u" • "_s);
    // An administrator gets the five tab labels joined by " • ". Anyone else gets the
    // customer-service prefix followed by the two labels.
    return administrator() ? sections : u"خدمة العملاء: "_s + sections;
}

QVariantList AdminPanelController::tabs() const {
    QVariantList list;
    // A closed panel yields no tabs, although adminTabs would still return two.
    if (!open()) {
        return list;
    }
    for (const AdminTab &tab : adminTabs(administrator())) {
        list << QVariantMap{{u"key"_s, tab.key}, {u"iconName"_s, tab.iconName}, {u"label"_s, tab.label}};
    }
    return list;
}

} // namespace tavix::account::admin
