#pragma once

#include "core/state/provider_container.h"
#include "features/routers/routers_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavix::routers {

// The distinct board models of the routers, trimmed, blanks dropped, in ascending order of their
// UTF-16 code units.
QStringList boardModels(const QList<RouterEntry> &routers);
// The routers the board filter lets through: all of them with fewer than two board models or no
// chosen board, else those whose trimmed board is the chosen one.
QList<RouterEntry> filteredRouters(const QList<RouterEntry> &routers, const std::optional<QString> &board);
// Whether the delete dialog's field confirms the deletion.
bool deleteConfirmed(const QString &typed);

// The state of the routers screen, read from the registry's providers: the list with its loading
// and error states, the board filter, the router cards with their menus, and the actions behind
// them. Every action asks the guest rule first; its messages go to the window's snack bar while
// the screen lives.
class RoutersScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString errorDetails READ errorDetails NOTIFY changed)
    Q_PROPERTY(bool guest READ guest NOTIFY changed)
    // The header's key button: for an account that is not a guest, once its cloud profile is loaded.
    Q_PROPERTY(bool secretsButtonVisible READ secretsButtonVisible NOTIFY changed)
    // "راوتر " and the number of routers; empty when the pill does not show.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // The board models of the filter; empty when the filter does not show.
    Q_PROPERTY(QStringList boards READ boards NOTIFY changed)
    // The chosen board model, empty for "كل الطُرز".
    Q_PROPERTY(QString chosenBoard READ chosenBoard NOTIFY changed)
    // [{ id, name, active, host, configured, batchesText, menu: [{ key, label, subtitle, danger }] }]
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(bool showAllVisible READ showAllVisible NOTIFY changed)
    Q_PROPERTY(bool showAll READ showAll NOTIFY changed)
public:
    explicit RoutersScreenController(QObject *parent = nullptr);
    explicit RoutersScreenController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RoutersScreenController() override;

    bool loading() const;
    bool failed() const;
    QString errorText() const;
    QString errorDetails() const;
    bool guest() const;
    bool secretsButtonVisible() const { return !guest() && profileLoaded(); }
    QString countText() const;
    QStringList boards() const { return m_boards; }
    QString chosenBoard() const;
    QVariantList cards() const { return m_cards; }
    bool showAllVisible() const { return m_routers.size() > 1; }
    bool showAll() const;

    // The keys of a router's menu items, in order: activate, edit, rename, remote, factory,
    // refresh, delete.
    QStringList menuKeys(const RouterEntry &entry) const;
    // The board of the signed-in profile to record for the active router; none when it is blank
    // or already the active router's board.
    std::optional<QString> boardToRecord() const;
    const QList<RouterEntry> &routers() const { return m_routers; }

    Q_INVOKABLE void chooseBoard(const QString &board);
    Q_INVOKABLE void setShowAll(bool on);
    Q_INVOKABLE void retry();
    // A tap on a card: activates an inactive router.
    Q_INVOKABLE void tapCard(const QString &id);
    // A menu item of a router's card.
    Q_INVOKABLE void menuAction(const QString &id, const QString &key);
    // The floating add button: asks the view for the name (addRequested) unless a guest.
    Q_INVOKABLE void requestAdd();
    Q_INVOKABLE void add(const QString &name);
    Q_INVOKABLE void rename(const QString &id, const QString &name);
    Q_INVOKABLE void remove(const QString &id);

    // The actions, awaitable for tests.
    QCoro::Task<> runActivate(QString id);
    QCoro::Task<> runEdit(QString id);
    QCoro::Task<> runAdd(QString name);
    QCoro::Task<> runRename(QString id, QString name);
    QCoro::Task<> runRemove(QString id);
    QCoro::Task<> runRecordBoard();

Q_SIGNALS:
    void changed();
    void cardsChanged();
    // The view asks for a new router's name, then calls add().
    void addRequested();
    // The view asks for the new name, pre-filled with `name`, then calls rename().
    void renameRequested(const QString &id, const QString &name);
    // The view shows the delete dialog, then calls remove() on yes.
    void deleteRequested(const QString &id, const QString &title, const QString &text);
    // The view pushes the settings screen of the active router.
    void settingsRequested();
    void remoteAccessRequested();
    // The factory setup screen of the active router.
    void factorySetupRequested();
    void refreshRequested();

private:
    void attach(state::ProviderContainer *container);
    void rebuild();
    std::optional<RouterEntry> entry(const QString &id) const;
    QString activeId() const;
    bool profileLoaded() const;
    bool blocked() const;
    void showError(std::exception_ptr error) const;
    void showSuccess(const QString &text) const;
    bool alive(const std::shared_ptr<bool> &flag) const { return *flag && m_container; }

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QList<RouterEntry> m_routers;
    QStringList m_boards;
    QVariantList m_cards;
    bool m_recordQueued = false;
};

} // namespace tavix::routers
