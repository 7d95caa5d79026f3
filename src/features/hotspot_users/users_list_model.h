#pragma once

#include "features/hotspot_users/hotspot_user_view.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavix::hotspot {

// The users the screen lists, one row per user keyed by the user name. A row's texts are worded
// when the view asks for them (only for the rows it shows), at the snapshot time.
class UsersListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        StateLabelRole,
        StateColorRole,
        OnlineRole,
        SelectedRole,
        // [{text, color}]: profile, card, reseller, demo.
        ChipsRole,
        TimeTextRole,
        // -1 without a limit.
        TimeRatioRole,
        DataTextRole,
        DataRatioRole,
        FooterRole,
        FooterErrorRole,
    };

    explicit UsersListModel(QObject *parent = nullptr);

    // The list shown now. Rows are kept by user name: users that are gone are removed, new ones
    // inserted where the list has them, rows whose user changed are told as changed, and a list
    // in another order is told as one change of layout, so a view keeps its place.
    void setUsers(QList<HotspotUserView> users, QDateTime at);
    // The selection the rows mark; rows of `changed` names are told.
    void setSelection(const QSet<QString> *selection) { m_selection = selection; }
    void selectionChanged(const QSet<QString> &changed);
    void selectionReset();

    int count() const { return int(m_users.size()); }
    const QList<HotspotUserView> &users() const { return m_users; }
    int rowOf(const QString &name) const { return m_rows.value(name, -1); }
    Q_INVOKABLE QString nameAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void removeGone(const QHash<QString, int> &next);
    void reorderKept(const QHash<QString, int> &next);
    void insertNew(const QList<HotspotUserView> &next);
    void tellChanged(QList<HotspotUserView> next, bool timeMoved);

    QList<HotspotUserView> m_users;
    QHash<QString, int> m_rows;
    QDateTime m_at;
    const QSet<QString> *m_selection = nullptr;
};

} // namespace tavix::hotspot
