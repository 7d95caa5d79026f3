#pragma once

#include "core/cloud/router_secret.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavix::account {

// The router logins saved in one account, read once when the sheet opens: each password shows
// only on request, and every reveal is written to the audit log. Another account's logins open
// only for staff; the sheet follows the signed-in profile's role as it is read.
class RouterSecretsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // [{ id, title, hostLine, passwordLine, savedLine, shown }]
    Q_PROPERTY(QVariantList secrets READ secrets NOTIFY changed)
public:
    explicit RouterSecretsController(QObject *parent = nullptr);
    explicit RouterSecretsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RouterSecretsController() override;

    QString uid() const { return m_uid; }
    // Starts the one read of the account's logins (once).
    void setUid(const QString &uid);
    bool loading() const { return !m_loaded && m_errorText.isEmpty(); }
    QString errorText() const { return m_errorText; }
    bool empty() const { return m_loaded && m_secrets.isEmpty(); }
    QVariantList secrets() const;

    Q_INVOKABLE void reveal(int row);
    Q_INVOKABLE void copy(int row);
    QCoro::Task<> load();
    QCoro::Task<> runReveal(int row);

Q_SIGNALS:
    void changed();

private:
    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_uid;
    bool m_started = false;
    bool m_loaded = false;
    QString m_errorText;
    QList<cloud::RouterSecret> m_secrets;
    QSet<QString> m_shown;
    // Another account's sheet opened before the profile (and so the role) was read.
    bool m_waitingForRole = false;
    bool m_refused = false;
    state::Subscription m_profileSubscription;
};

} // namespace tavix::account
