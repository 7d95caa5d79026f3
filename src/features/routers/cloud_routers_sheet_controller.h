#pragma once

// Public face: the cloud routers sheet that the settings screen opens.

#include "core/cloud/cloud_records.h"
#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavix::routers {

// The sheet of the account's router copies: the consent switch and the copies, each with its
// address to copy and its import. The copy chosen for import goes back to the page that opened
// the sheet; the sheet itself stores only the switch.
class CloudRoutersSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool consent READ consent NOTIFY changed)
    Q_PROPERTY(QString switchSubtitle READ switchSubtitle NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // [{ id, name, line, address, tls }] in the cloud's order.
    Q_PROPERTY(QVariantList routers READ routers NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
public:
    explicit CloudRoutersSheetController(QObject *parent = nullptr);
    explicit CloudRoutersSheetController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~CloudRoutersSheetController() override;

    bool consent() const { return m_consent; }
    QString switchSubtitle() const;
    bool loading() const;
    QString errorText() const;
    QVariantList routers() const;
    bool empty() const;
    QString emptyText() const;

    // The switch: stores the answer; turning it off deletes the account's copies.
    Q_INVOKABLE void setConsentOn(bool on);
    // The copy button of a row: the address to the clipboard and "نُسخ العنوان".
    Q_INVOKABLE void copyAddress(int index);
    // The copy of a row as the page's import takes it; empty for a row that is gone.
    Q_INVOKABLE QVariantMap copyAt(int index) const;

    const QList<cloud::CloudRouterProfile> &copies() const { return m_copies; }

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);
    void readConsent();
    void readCopies();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_consent = false;
    bool m_loading = true;
    std::exception_ptr m_error;
    QList<cloud::CloudRouterProfile> m_copies;
};

// A cloud copy in the form copyAt() gives it, and back.
QVariantMap cloudCopyToMap(const cloud::CloudRouterProfile &copy);
cloud::CloudRouterProfile cloudCopyFromMap(const QVariantMap &map);

} // namespace tavix::routers
