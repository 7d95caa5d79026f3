#pragma once

// Public face: the date text of messages and grants ("yyyy/MM/dd HH:mm"), which the access
// tile of the administration services shows too.

#include "core/cloud/cloud_records.h"
#include "core/state/provider_container.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavix::account {

// "2026/03/05 07:04": the message's own fields, hour 0 to 23.
QString messageTimeText(const QDateTime &at);

// The messages of the inbox, in the order of the list: id, title, body, timeText, read,
// broadcast.
class MessagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The messages controller's list")
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, BodyRole, TimeRole, ReadRole, BroadcastRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMessages(QList<cloud::UserMessage> messages);
    const QList<cloud::UserMessage> &messages() const { return m_messages; }

private:
    QList<cloud::UserMessage> m_messages;
};

// The user's inbox and its banner: the messages as the last poll brought them, the unread
// count and the texts shown for it, opening one message (which marks it read) and marking
// them all read. Writes do not refresh the list; the next poll does.
class MessagesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "failed", "empty" or "list".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The banner: its title and the newest unread message's title.
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY changed)
    Q_PROPERTY(QString bannerSubtitle READ bannerSubtitle NOTIFY changed)
    Q_PROPERTY(tavix::account::MessagesModel *messages READ messages CONSTANT)
public:
    explicit MessagesController(QObject *parent = nullptr);
    explicit MessagesController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~MessagesController() override;

    QString status() const;
    QString errorText() const;
    int unreadCount() const;
    QString subtitle() const;
    QString bannerTitle() const;
    QString bannerSubtitle() const;
    MessagesModel *messages() { return &m_model; }

    // Marks the message read when it is unread (without waiting), then asks the view to show it.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void markAllRead();
    QCoro::Task<> runMarkAllRead();

Q_SIGNALS:
    void changed();
    // The view shows the message: its title and its body ("—" when it has none).
    void messageOpened(const QString &title, const QString &body);

private:
    void attach(state::ProviderContainer *container);
    void rebuild();
    std::optional<QString> uid() const;

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    MessagesModel m_model;
};

} // namespace tavix::account
