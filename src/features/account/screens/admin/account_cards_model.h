#pragma once

#include "core/cloud/account_profile.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace tavix::account::admin {

// The shown accounts of the users tab, one card each, worded for the view: uid, letter,
// adminTint (an administrator's avatar), online, name, me (the signed-in staff member's own
// card), email, presence, presenceOnline, roleLabel, roleIcon, staffTint, disabled, router,
// note, messageEnabled, menu (see cardMenu).
class AccountCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The users tab's list")
public:
    enum Role {
        UidRole = Qt::UserRole + 1,
        LetterRole,
        AdminTintRole,
        OnlineRole,
        NameRole,
        MeRole,
        EmailRole,
        PresenceRole,
        PresenceOnlineRole,
        RoleLabelRole,
        RoleIconRole,
        StaffTintRole,
        DisabledRole,
        RouterRole,
        NoteRole,
        MessageEnabledRole,
        MenuRole,
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `now` decides who is online; `me` is the signed-in user id.
    void setAccounts(QList<cloud::AccountProfile> accounts, QDateTime now, QString me, bool viewerAdmin);
    const QList<cloud::AccountProfile> &accounts() const { return m_accounts; }

private:
    QList<cloud::AccountProfile> m_accounts;
    QDateTime m_now;
    QString m_me;
    bool m_viewerAdmin = false;
};

} // namespace tavix::account::admin
