#pragma once

#include "core/state/provider_container.h"
#include "features/hotspot_users/hotspot_user_view.h"
#include "features/hotspot_users/users_dialogs.h"
#include "features/hotspot_users/users_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::hotspot {

class HotspotUsersService;

// The hotspot users screen: the active router's users from `hotspotUsersProvider` filtered,
// searched and sorted, the header tiles and chips with their counts, the banners, the
// selection (user names, also of users the filter hides), and every action on users. One
// action runs at a time; bulk writes report their progress; nothing arrives once it is gone.
class HotspotUsersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initialFilter READ filter WRITE setInitialFilter NOTIFY changed)
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY changed)
    // "loading", "error" or "ready".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // [{key, label, icon, value}]
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // [{key, label, selected}]
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // [{key, label, checked}]
    Q_PROPERTY(QVariantList sorts READ sorts NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    Q_PROPERTY(QString search READ search NOTIFY changed)
    Q_PROPERTY(QString staleBanner READ staleBanner NOTIFY changed)
    Q_PROPERTY(QString sessionsBanner READ sessionsBanner NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    Q_PROPERTY(tavix::hotspot::UsersListModel *users READ users CONSTANT)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)
    Q_PROPERTY(bool selectionHasOutside READ selectionHasOutside NOTIFY selectionCountChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    // 0…1 while a bulk write reports progress, else -1.
    Q_PROPERTY(double progress READ progress NOTIFY busyChanged)
    // [{key, title, subtitle, enabled}]
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
public:
    explicit HotspotUsersController(QObject *parent = nullptr);
    explicit HotspotUsersController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~HotspotUsersController() override;

    void setInitialFilter(const QString &key);
    QQuickItem *host() const { return m_host; }
    void setHost(QQuickItem *host);
    // Tests answer the questions themselves.
    void setDialogs(std::unique_ptr<UsersDialogs> dialogs) { m_dialogs = std::move(dialogs); }

    QString phase() const;
    QString errorText() const;
    QString subtitle() const;
    QVariantList tiles() const;
    QVariantList chips() const;
    QVariantList sorts() const;
    QString filter() const;
    QString sort() const;
    QString search() const { return m_search; }
    QString staleBanner() const;
    QString sessionsBanner() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    UsersListModel *users() { return &m_list; }
    int selectionCount() const { return int(selectedUsers().size()); }
    bool selectionHasOutside() const;
    bool busy() const { return m_busy; }
    bool locked() const;
    double progress() const { return m_progress; }
    QVariantList menuEntries() const;

    std::optional<HotspotUsersSnapshot> snapshot() const;
    // The snapshot's users whose names are selected, in snapshot order.
    QList<HotspotUserView> selectedUsers() const;
    const QSet<QString> &selection() const { return m_selection; }

    Q_INVOKABLE void setFilter(const QString &key);
    Q_INVOKABLE void setSort(const QString &key);
    Q_INVOKABLE void setSearch(const QString &text);
    // A tap opens the details while nothing is selected, else toggles the user.
    Q_INVOKABLE void tap(const QString &name);
    Q_INVOKABLE void toggle(const QString &name);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void sync();
    Q_INVOKABLE void menu(const QString &key);
    // The selection bar: "disable", "enable", "edit", "reset", "profile", "import", "delete".
    Q_INVOKABLE void barAction(const QString &key);
    // The outside import dialog's count for a profile and an e-mail marker (empty: any).
    Q_INVOKABLE int outsideCount(const QString &profile, const QString &marker) const;

    // The actions, awaitable for tests.
    using Action = std::function<QCoro::Task<std::optional<QString>>()>;
    QCoro::Task<> run(Action action);
    QCoro::Task<> runRefresh();
    QCoro::Task<> runSync();
    QCoro::Task<> details(QString name);
    QCoro::Task<> dispatch(HotspotUserView view, QString key);
    QCoro::Task<> deleteUsers(QList<HotspotUserView> users);
    QCoro::Task<> bulkDisable(QList<HotspotUserView> users, bool disable);
    QCoro::Task<> resetCounters(QList<HotspotUserView> users);
    QCoro::Task<> changeProfile(QList<HotspotUserView> users);
    QCoro::Task<> editCards(QList<HotspotUserView> users);
    QCoro::Task<> importUsers(QList<HotspotUserView> users);
    QCoro::Task<std::optional<QHash<QString, double>>> askPrices(QList<HotspotUserView> users);
    QCoro::Task<> importOutside();
    QCoro::Task<> removeExpired();
    QCoro::Task<> bulkDelete();
    QCoro::Task<> repairCaps();
    QCoro::Task<> extend(HotspotUserView view);
    QCoro::Task<> shareCredentials(HotspotUserView view);
    QCoro::Task<> showLimitsReceipt(QString subject, QList<QPair<QString, QString>> rows);

    void snack(const QString &text, bool error = false) const;

Q_SIGNALS:
    void changed();
    void busyChanged();
    void selectionCountChanged();
    // Pull-to-refresh may end.
    void refreshed();
    // The view opens the batch details screen.
    void batchRequested(const QString &batchId, const QString &cardId, const QString &search);

private:
    void attach(state::ProviderContainer *container);
    void rebuild();
    void requery();
    void setBusy(bool busy);
    void setProgress(int done, int total);
    // Moves the progress line under the header while the screen exists.
    std::function<void(int, int)> progressLine();
    // Removes the users from the router; the text counts them with `noun` after the number.
    Action removal(QList<HotspotUserView> users, QString noun);
    // A write over the selected users: `write` gets the service and the progress line; once it
    // went through the selection is cleared and `text` is shown.
    using BulkWrite =
        std::function<QCoro::Task<>(const std::shared_ptr<HotspotUsersService> &, std::function<void(int, int)>)>;
    Action bulkWrite(BulkWrite write, QString text);
    void changeSelection(const QSet<QString> &add, const QSet<QString> &remove);
    UsersDialogs &dialogs();
    bool alive(const std::shared_ptr<bool> &flag) const { return *flag && m_container; }
    QList<HotspotUserView> outsideCandidates(const QString &profile, const QString &marker) const;

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QPointer<QQuickItem> m_host;
    std::unique_ptr<UsersDialogs> m_dialogs;
    HotspotUserFilter m_filter = HotspotUserFilter::all;
    HotspotUserSort m_sort = HotspotUserSort::name;
    QString m_search;
    QSet<QString> m_selection;
    bool m_busy = false;
    double m_progress = -1;
    UsersListModel m_list;
    // The snapshot the list was last built from.
    std::optional<HotspotUsersSnapshot> m_shown;
};

} // namespace tavix::hotspot
