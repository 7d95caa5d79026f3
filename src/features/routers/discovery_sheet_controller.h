#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace tavix::routers {

// The router discovery sheet: one MNDP search when it opens and again on request, and the
// routers found, each worded as the sheet lists it. The sheet stores nothing and connects to
// nothing; the address picked goes back to the page that opened it.
class DiscoverySheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    // [{ address, title, subtitle }] in the order found; empty while searching.
    Q_PROPERTY(QVariantList routers READ routers NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
public:
    explicit DiscoverySheetController(QObject *parent = nullptr);
    explicit DiscoverySheetController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~DiscoverySheetController() override;

    bool searching() const { return m_searching; }
    QVariantList routers() const { return m_routers; }
    bool empty() const { return !m_searching && m_routers.isEmpty(); }

    // Starts a search unless one runs.
    Q_INVOKABLE void search();
    QCoro::Task<> runSearch();

Q_SIGNALS:
    void changed();

private:
    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_searching = false;
    QVariantList m_routers;
};

} // namespace tavix::routers
