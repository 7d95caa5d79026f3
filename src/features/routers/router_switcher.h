#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavix::routers {

// The header chip naming the active router, and the switcher sheet it opens: the routers with
// the active one marked, the all-routers switch and the way to the routers screen.
class RouterSwitcherController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool chipVisible READ chipVisible NOTIFY changed)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY changed)
    Q_PROPERTY(QString chipIcon READ chipIcon NOTIFY changed)
    // [{ id, name, subtitle, active }] in the registry's order; empty while loading or failed.
    Q_PROPERTY(QVariantList routers READ routers NOTIFY changed)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit RouterSwitcherController(QObject *parent = nullptr);
    explicit RouterSwitcherController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RouterSwitcherController() override;

    bool chipVisible() const;
    QString chipLabel() const;
    QString chipIcon() const;
    QVariantList routers() const;
    bool showAll() const;
    void setShowAll(bool on);
    bool busy() const { return m_busy; }

    // A router tile: switches to it unless it is active; the sheet closes (closeRequested)
    // unless the switch failed.
    Q_INVOKABLE void choose(const QString &id);
    QCoro::Task<bool> runChoose(QString id);

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void attach(state::ProviderContainer *container);
    void announceChange();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_busy = false;
    bool m_announcing = false;
};

// The header chip with the number of hotspot users connected to the active router; hidden for
// the demo client, while not connected and until the number has been read.
class ActiveUsersChipController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool chipVisible READ chipVisible NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    explicit ActiveUsersChipController(QObject *parent = nullptr);
    explicit ActiveUsersChipController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool chipVisible() const;
    QString label() const;

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
};

// The checks of the router dialogs and sheets.
class RouterTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // True for a guest, after offering to create an account: the sheet does not open.
    Q_INVOKABLE bool blockGuest() const;
    // What the router-name dialog shows under its field; empty for a valid name.
    Q_INVOKABLE QString nameError(const QString &name) const;
    // Whether the delete dialog's field confirms the deletion.
    Q_INVOKABLE bool deleteAllowed(const QString &typed) const;
};

} // namespace tavix::routers
