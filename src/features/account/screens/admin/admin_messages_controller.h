#pragma once

#include "core/cloud/cloud_records.h"
#include "core/cloud/live_data.h"
#include "features/account/screens/admin/admin_common.h"

#include <QVariantList>
#include <exception>
#include <vector>

namespace tavix::account::admin {

// The audiences of a broadcast, in the order offered: the key sent and stored, and its label.
struct BroadcastAudience {
    QString key;
    QString label;
};
QList<BroadcastAudience> broadcastAudiences();
// The question asked before a broadcast is sent.
QString broadcastQuestion(const QString &audienceLabel, const QString &modelFilter, bool pushOn);

// The messages tab: the permanent announcement (its editor follows the stored text), the
// broadcast composer with its audience and router-model filter, and the history of the 50
// newest broadcasts.
class AdminMessagesController : public AdminTabController {
    Q_OBJECT
    QML_ELEMENT
    // The announcement card shows once the configuration is loaded.
    Q_PROPERTY(bool configLoaded READ configLoaded NOTIFY changed)
    // The editor's field: the stored announcement, again whenever the stored text changes.
    Q_PROPERTY(QString announcement READ announcement WRITE setAnnouncement NOTIFY changed)
    Q_PROPERTY(bool announcementBusy READ announcementBusy NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY changed)
    Q_PROPERTY(QString modelFilter READ modelFilter WRITE setModelFilter NOTIFY changed)
    // [{ key, label }] and the selected key.
    Q_PROPERTY(QVariantList audiences READ audiences CONSTANT)
    Q_PROPERTY(QString audience READ audience WRITE setAudience NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    // "loading", "failed", "empty" or "list"; the rows are [{ title, text }].
    Q_PROPERTY(QString historyStatus READ historyStatus NOTIFY changed)
    Q_PROPERTY(QString historyError READ historyError NOTIFY changed)
    Q_PROPERTY(QVariantList history READ history NOTIFY changed)
public:
    explicit AdminMessagesController(QObject *parent = nullptr);
    explicit AdminMessagesController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~AdminMessagesController() override;

    bool configLoaded() const;
    QString announcement() const { return m_announcement; }
    void setAnnouncement(const QString &text);
    bool announcementBusy() const { return m_announcementBusy; }
    QString title() const { return m_title; }
    void setTitle(const QString &text);
    QString body() const { return m_body; }
    void setBody(const QString &text);
    QString modelFilter() const { return m_modelFilter; }
    void setModelFilter(const QString &text);
    QVariantList audiences() const;
    QString audience() const { return m_audience; }
    void setAudience(const QString &key);
    bool sending() const { return m_sending; }
    QString historyStatus() const;
    QString historyError() const;
    QVariantList history() const;

    Q_INVOKABLE void send();
    Q_INVOKABLE void publish();
    Q_INVOKABLE void hide();

    // Awaitable for tests.
    QCoro::Task<> runSend();
    QCoro::Task<> runPublish();

private:
    void attach(state::ProviderContainer *container);
    void followConfig();

    std::vector<state::Subscription> m_subscriptions;
    cloud::LiveHandle m_history;
    std::optional<QList<cloud::UserMessage>> m_broadcasts;
    std::exception_ptr m_historyError;
    std::optional<QString> m_storedAnnouncement;
    QString m_announcement;
    bool m_announcementBusy = false;
    QString m_title;
    QString m_body;
    QString m_modelFilter;
    QString m_audience = QStringLiteral("all");
    bool m_sending = false;
};

// The WhatsApp group link card: its field is filled once, from the configuration loaded when
// the card is made.
class GroupLinkController : public AdminTabController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit GroupLinkController(QObject *parent = nullptr);
    explicit GroupLinkController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString link() const { return m_link; }
    void setLink(const QString &text);
    bool busy() const { return m_busy; }

    Q_INVOKABLE void save();
    QCoro::Task<> runSave();

private:
    QString m_link;
    bool m_busy = false;
};

} // namespace tavix::account::admin
