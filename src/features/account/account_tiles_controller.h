#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavix::account {

// The small tiles other screens place: the administration entry (staff only), the support
// contacts, the social links, and the tiles that share the application and open its store page
// (the latter only while the "rate_app" switch is on).
class AccountTilesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool staff READ staff NOTIFY changed)
    Q_PROPERTY(bool rateAppEnabled READ rateAppEnabled NOTIFY changed)
    Q_PROPERTY(QString whatsappNumber READ whatsappNumber NOTIFY changed)
    Q_PROPERTY(QString phoneNumber READ phoneNumber NOTIFY changed)
    Q_PROPERTY(QString groupLink READ groupLink NOTIFY changed)
    // The support card's line under its title: the owner's name when the configuration gives one.
    Q_PROPERTY(QString supportSubtitle READ supportSubtitle NOTIFY changed)
public:
    explicit AccountTilesController(QObject *parent = nullptr);
    explicit AccountTilesController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool staff() const;
    bool rateAppEnabled() const;
    QString whatsappNumber() const;
    QString phoneNumber() const;
    QString groupLink() const;
    QString supportSubtitle() const;

    Q_INVOKABLE void openWhatsapp();
    Q_INVOKABLE void callSupport();
    Q_INVOKABLE void openGroup();
    // A social chip's address; a failure shows nothing.
    Q_INVOKABLE void openLink(const QString &url);
    Q_INVOKABLE void shareApp();
    Q_INVOKABLE void rateApp();
    // The administration panel's page.
    Q_INVOKABLE void openAdministration();

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
};

// The signed-in user's id for views that open something of the account's (empty while signed
// out).
class SignedInAccount : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uid READ uid NOTIFY changed)
public:
    explicit SignedInAccount(QObject *parent = nullptr);
    QString uid() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<state::ProviderContainer> m_container;
    state::Subscription m_subscription;
};

} // namespace tavix::account
