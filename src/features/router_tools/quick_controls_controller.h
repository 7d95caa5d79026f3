#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tavix::router_tools {

// The quick controls of the active router: cutting and restoring the public internet, dropping
// every hotspot session and rebooting, each behind its question. One action runs at a time
// (`busy` holds its key); the internet state is read when the screen opens and after every cut
// or restore. Nothing is audited; the client's lock guard refuses the writes while locked.
class QuickControlsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "internet", "drop", "reboot" or empty.
    Q_PROPERTY(QString busy READ busy NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(QString internetPill READ internetPill NOTIFY changed)
    Q_PROPERTY(QString internetButton READ internetButton NOTIFY changed)
public:
    explicit QuickControlsController(QObject *parent = nullptr);
    explicit QuickControlsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~QuickControlsController() override;

    QQuickItem *host() const { return m_host; }
    void setHost(QQuickItem *host);
    bool loading() const { return m_loading; }
    QString busy() const { return m_busy; }
    // Cut as last read; unknown counts as not cut.
    bool blocked() const { return m_blocked.value_or(false); }
    std::optional<bool> blockedState() const { return m_blocked; }
    QString internetPill() const;
    QString internetButton() const;

    // Reads the state, once (the view calls it when the controls first show).
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleInternet();
    Q_INVOKABLE void dropAll();
    Q_INVOKABLE void reboot();

    QCoro::Task<> refreshInternet();
    QCoro::Task<> runToggleInternet();
    QCoro::Task<> runDropAll();
    QCoro::Task<> runReboot();

Q_SIGNALS:
    void changed();

private:
    struct Action {
        QString key;
        QString label;
        QString title;
        QString text;
        QString confirm;
        bool danger = true;
    };
    QCoro::Task<bool> run(Action action, std::function<QCoro::Task<>()> operation);

    QPointer<state::ProviderContainer> m_container;
    QPointer<QQuickItem> m_host;
    bool m_loading = true;
    bool m_started = false;
    QString m_busy;
    std::optional<bool> m_blocked;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::router_tools
