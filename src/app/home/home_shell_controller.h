#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <set>
#include <vector>

namespace tavix::home {

// The home shell's state: the selected tab, the tabs built so far (each stays alive once
// visited), and which of the three banners show.
class HomeShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE selectTab NOTIFY changed)
    Q_PROPERTY(QVariantList visitedTabs READ visitedTabs NOTIFY changed)
    Q_PROPERTY(bool emergencyBanner READ emergencyBanner NOTIFY changed)
    Q_PROPERTY(bool demoBanner READ demoBanner NOTIFY changed)
    Q_PROPERTY(bool guestBanner READ guestBanner NOTIFY changed)
    Q_PROPERTY(bool anyBanner READ anyBanner NOTIFY changed)
    Q_PROPERTY(bool showcasePill READ showcasePill NOTIFY changed)
public:
    explicit HomeShellController(QObject *parent = nullptr);
    explicit HomeShellController(state::ProviderContainer &container, QObject *parent = nullptr);

    int currentTab() const { return m_currentTab; }
    void selectTab(int index);
    QVariantList visitedTabs() const;
    bool visited(int index) const { return m_visited.count(index) > 0; }
    bool emergencyBanner() const { return m_emergency; }
    bool demoBanner() const { return m_demo && !m_guest; }
    bool guestBanner() const { return m_guest; }
    bool anyBanner() const { return emergencyBanner() || demoBanner() || guestBanner(); }
    // The guest sees the demonstration data.
    bool showcasePill() const { return m_guest && m_showcase; }

    // The back action: leaving the shell is allowed only from the first tab; on any other tab
    // it is refused and the first tab is selected instead.
    Q_INVOKABLE bool back();
    // Offers a guest to create an account.
    Q_INVOKABLE void createAccount();

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);
    void evaluate();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    QMetaObject::Connection m_lockConnection;
    std::set<int> m_visited;
    int m_currentTab = 0;
    bool m_emergency = false;
    bool m_demo = false;
    bool m_guest = false;
    bool m_showcase = false;
};

} // namespace tavix::home
