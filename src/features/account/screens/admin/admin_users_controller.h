#pragma once

#include "core/cloud/account_profile.h"
#include "core/cloud/live_data.h"
#include "features/account/screens/admin/account_cards_model.h"
#include "features/account/screens/admin/admin_common.h"
#include "features/account/screens/admin/admin_users_rules.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <exception>
#include <map>
#include <vector>

namespace tavix::account::admin {

// The users tab: the accounts the repository polls (1000 at first, 1000 more per "load more"),
// the internal notes merged in (and, for administrators, moved out of the account documents
// once per tab life), the search, the status filters with their counts, one card per shown
// account, the footer with the e-mail and WhatsApp lists, the details sheet and the account
// actions (message, internal note, disable or enable, role, deletion).
//
// Dialogs besides the shared ones ("confirm", "prompt"):
//   "message" { title } → { title, body } or nothing;
//   "role" { title, options: [{ role, label, description, selected }] } → a role name or nothing;
//   "delete" { text, disableInstead } → "delete", "disable" or nothing.
class AdminUsersController : public AdminTabController {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "failed" or "list".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool administrator READ administrator NOTIFY changed)
    // The summary tile: loaded accounts that are not guests.
    Q_PROPERTY(int accountsCount READ accountsCount NOTIFY changed)
    // [{ key, label, selected, enabled }], the label with its count.
    Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
    // [{ value, label }] and the selected one.
    Q_PROPERTY(QVariantList sorts READ sorts CONSTANT)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    // The notice that counts cover only the loaded accounts; empty when all are loaded.
    Q_PROPERTY(QString partialNotice READ partialNotice NOTIFY changed)
    Q_PROPERTY(bool nothingShown READ nothingShown NOTIFY changed)
    Q_PROPERTY(QString footerLine READ footerLine NOTIFY changed)
    Q_PROPERTY(bool moreToLoad READ moreToLoad NOTIFY changed)
    Q_PROPERTY(QString loadMoreLabel READ loadMoreLabelText NOTIFY changed)
    Q_PROPERTY(QString emailsLabel READ emailsLabel NOTIFY changed)
    Q_PROPERTY(QString phonesLabel READ phonesLabel NOTIFY changed)
    Q_PROPERTY(tavix::account::admin::AccountCardsModel *cards READ cards CONSTANT)
public:
    explicit AdminUsersController(QObject *parent = nullptr);
    explicit AdminUsersController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~AdminUsersController() override;

    QString status() const;
    QString errorText() const;
    bool administrator() const;
    int accountsCount() const { return m_view.accounts; }
    QVariantList filters() const;
    QVariantList sorts() const;
    QString sort() const { return QStringLiteral("newest"); }
    QString partialNotice() const;
    bool nothingShown() const { return m_view.displayed.isEmpty(); }
    QString footerLine() const;
    bool moreToLoad() const { return m_view.moreToLoad; }
    QString loadMoreLabelText() const { return loadMoreLabel(m_pageSize); }
    QString emailsLabel() const;
    QString phonesLabel() const;
    AccountCardsModel *cards() { return &m_cards; }

    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE void setFilter(const QString &key);
    Q_INVOKABLE void setSort(const QString &key);
    Q_INVOKABLE void loadMore();
    // The list dialogs (listRequested) and copying one of their lists by its key: "google",
    // "allEmails", "numbers" or "international".
    Q_INVOKABLE void showEmails();
    Q_INVOKABLE void showPhones();
    Q_INVOKABLE void copyList(const QString &key);

    // The details sheet of a shown account (detailsRequested).
    Q_INVOKABLE void details(const QString &uid);
    // A card's or the sheet's action on an account (see user_details.h for the keys).
    Q_INVOKABLE void act(const QString &action, const QString &uid);
    // Opens WhatsApp's chat with the account's phone.
    Q_INVOKABLE void contactWhatsapp(const QString &uid);

    // For tests: the action run to its end, the page size asked for, the view of the last build
    // and the accounts whose note migration started.
    QCoro::Task<> runAction(QString action, QString uid);
    int pageSize() const { return m_pageSize; }
    const UsersView &view() const { return m_view; }
    const QSet<QString> &migratedNotes() const { return m_migrated; }

Q_SIGNALS:
    void detailsRequested(const QVariantMap &sheet);
    // { title, summary, text, ltr, empty, buttons: [{ key, label }] }
    void listRequested(const QVariantMap &list);
    void routerSecretsRequested(const QString &title, const QString &uid);

private:
    void attach(state::ProviderContainer *container);
    // Opens the account stream when none is open or the page size changed; the accounts shown
    // stay until the new stream delivers.
    void users();
    void rebuild();
    void migrateNotes(const QList<cloud::AccountProfile> &accounts, const QMap<QString, QString> &notes);
    std::optional<cloud::AccountProfile> account(const QString &uid) const;
    QString signedInUid() const;
    bool layoutEditorInstalled() const;

    QCoro::Task<> message(cloud::AccountProfile account);
    QCoro::Task<> editNote(cloud::AccountProfile account);
    QCoro::Task<> toggleDisabled(cloud::AccountProfile account);
    QCoro::Task<> toggleRole(cloud::AccountProfile account);
    QCoro::Task<> deleteData(cloud::AccountProfile account);

    std::vector<state::Subscription> m_subscriptions;
    cloud::LiveHandle m_stream;
    int m_pageSize = usersPageSize;
    int m_streamPageSize = 0;
    bool m_received = false;
    std::exception_ptr m_error;
    QList<cloud::AccountProfile> m_loaded;
    bool m_loadedHasMore = false;
    QList<cloud::AccountProfile> m_merged;
    QString m_query;
    UserFilter m_filter = UserFilter::all;
    UsersView m_view;
    QSet<QString> m_migrated;
    AccountCardsModel m_cards;
    // The lists of the last list dialog, by key: the name they are copied under and the entries.
    std::map<QString, std::pair<QString, QStringList>> m_lists;
    // The account of the details sheet as it was opened.
    std::optional<cloud::AccountProfile> m_sheetAccount;
};

} // namespace tavix::account::admin
