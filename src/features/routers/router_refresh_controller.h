#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavix::routers {

// The router refresh sheet: four choices of what to clear on the active router, one run over the
// application's router client, and its report. A run's error keeps the choices and goes to the
// snack bar; a result arriving after the sheet closed is dropped.
class RouterRefreshController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cookies READ cookies WRITE setCookies NOTIFY changed)
    Q_PROPERTY(bool dnsCache READ dnsCache WRITE setDnsCache NOTIFY changed)
    Q_PROPERTY(bool activeUsers READ activeUsers WRITE setActiveUsers NOTIFY changed)
    Q_PROPERTY(bool connectionTracking READ connectionTracking WRITE setConnectionTracking NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool disruptive READ disruptive NOTIFY changed)
    Q_PROPERTY(bool canRun READ canRun NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool cleared READ cleared NOTIFY changed)
    // "تعذّر — " and the text of each failed step.
    Q_PROPERTY(QStringList failures READ failures NOTIFY changed)
public:
    explicit RouterRefreshController(QObject *parent = nullptr);
    explicit RouterRefreshController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RouterRefreshController() override;

    bool cookies() const { return m_cookies; }
    bool dnsCache() const { return m_dnsCache; }
    bool activeUsers() const { return m_activeUsers; }
    bool connectionTracking() const { return m_connectionTracking; }
    void setCookies(bool on) { setChoice(m_cookies, on); }
    void setDnsCache(bool on) { setChoice(m_dnsCache, on); }
    void setActiveUsers(bool on) { setChoice(m_activeUsers, on); }
    void setConnectionTracking(bool on) { setChoice(m_connectionTracking, on); }
    bool busy() const { return m_busy; }
    bool disruptive() const { return m_activeUsers || m_connectionTracking; }
    bool canRun() const { return !m_busy && (m_cookies || m_dnsCache || m_activeUsers || m_connectionTracking); }
    bool hasReport() const { return m_hasReport; }
    QString summary() const { return m_summary; }
    bool cleared() const { return m_cleared; }
    QStringList failures() const { return m_failures; }

    Q_INVOKABLE void run();
    QCoro::Task<> runRefresh();

Q_SIGNALS:
    void changed();

private:
    void setChoice(bool &choice, bool on);

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_cookies = true;
    bool m_dnsCache = true;
    bool m_activeUsers = false;
    bool m_connectionTracking = false;
    bool m_busy = false;
    bool m_hasReport = false;
    QString m_summary;
    bool m_cleared = false;
    QStringList m_failures;
};

} // namespace tavix::routers
