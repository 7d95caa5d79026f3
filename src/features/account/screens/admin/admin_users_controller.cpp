/*
 * Runs the users tab of the administration panel. Four account-state providers (staff, admin,
 * signed-in uid, notes) each trigger `users()` then `rebuild()`. `users()` opens a paged account
 * stream for staff only, and reopens it when the page size grows; each delivered page replaces
 * `m_loaded`. `rebuild()` merges the notes in, starts note migration for administrators,
 * recomputes the filtered view and feeds the card model. List dialogs remember their lists in
 * `m_lists` for `copyList`, and account actions run as spawned coroutines.
 */
#include "features/account/screens/admin/admin_users_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/screens/admin/home_layout_entry.h"
#include "features/account/screens/admin/user_details.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

namespace {

// A failure of one note migration goes to the console only; the account is not tried again
// while the tab lives.
QCoro::Task<> migrateNote(std::shared_ptr<cloud::AccountRepository> repository, QString uid, QString note) {
    try {
        co_await repository->adminSetUserMeta(uid, note);
    } catch (...) {
        const QByteArray line =
            (u"note migration "_s + uid + u": "_s + describeException(std::current_exception()) + u'\n')
                .toUtf8();
        // The message is written as raw UTF-8 bytes to stderr, so non-ASCII uids and errors print
        // unaltered.
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

} // namespace

AdminUsersController::AdminUsersController(QObject *parent)
    : AdminTabController(state::viewContainer(), parent) {
    attach(m_container);
}

AdminUsersController::AdminUsersController(state::ProviderContainer &container, QObject *parent)
    : AdminTabController(&container, parent) {
    attach(&container);
}

// Ends the stream first, while the members its callbacks touch still exist.
AdminUsersController::~AdminUsersController() {
    m_stream.reset();
}

void AdminUsersController::attach(state::ProviderContainer *container) {
    if (!container) {
        return;
    }
    // `users()` runs first so that gaining the staff role opens the stream before the view is
    // rebuilt.
    auto again = [this] {
        users();
        rebuild();
    };
    for (const state::ProviderBase *provider : std::initializer_list<const state::ProviderBase *>{
             &cloud::isStaffProvider, &cloud::isAdminProvider, &cloud::authUidProvider,
             &cloud::adminNotesProvider}) {
        m_subscriptions.push_back(container->listen(*provider, again));
    }
    users();
    rebuild();
}

void AdminUsersController::users() {
    // Non-staff users open no stream; the view still rebuilds, from whatever is loaded.
    if (!m_container || !m_container->read(cloud::isStaffProvider)) {
        return;
    }
    // A stream of the current page size is reused; after `loadMore` the sizes differ, and
    // assigning the new handle below replaces the old stream.
    if (m_stream && m_streamPageSize == m_pageSize) {
        return;
    }
    std::shared_ptr<cloud::AccountRepository> repo;
    // A repository that cannot be read is recorded as the tab's error, so `status` reports
    // "failed".
    try {
        repo = m_container->read(cloud::accountRepositoryProvider);
    } catch (...) {
        m_error = std::current_exception();
        return;
    }
    m_streamPageSize = m_pageSize;
    // Callbacks may arrive after the controller is gone; the guarded pointer turns them into
    // no-ops.
    QPointer<AdminUsersController> self(this);
    m_stream = repo->watchAllUsers(m_pageSize)
                   .listen(
                       [self](const Paged<cloud::AccountProfile> &page) {
                           if (self) {
                               // Each page replaces the whole loaded list, and clears any earlier
                               // error.
                               self->m_loaded = QList<cloud::AccountProfile>(page.items().begin(), page.items().end());
                               self->m_loadedHasMore = page.hasMore();
                               self->m_received = true;
                               self->m_error = nullptr;
                               self->rebuild();
                           }
                       },
                       [self](std::exception_ptr error) {
                           if (self) {
                               // The last loaded accounts stay in the view while the status shows
                               // the error.
                               self->m_error = error;
                               self->rebuild();
                           }
                       });
}

void AdminUsersController::rebuild() {
    if (!m_container) {
        return;
    }
    const cloud::NotesStream &notesStream = m_container->read(cloud::adminNotesProvider);
    const QMap<QString, QString> notes = notesStream.value().value_or(QMap<QString, QString>());
    // Migration waits until the notes stream has data, so a note already moved is found below and
    // not overwritten.
    if (administrator() && notesStream.hasData()) {
        migrateNotes(m_loaded, notes);
    }
    m_merged = withNotes(m_loaded, notes);
    // One timestamp serves both the view and the cards, so they agree on what "now" is.
    const QDateTime at = now();
    m_view = buildUsersView(m_merged, m_query, m_filter, at, m_pageSize);
    // The repository tells whether accounts lie past the page; a full page alone does not.
    m_view.moreToLoad = m_loadedHasMore;
    m_cards.setAccounts(m_view.displayed, at, signedInUid(), administrator());
    Q_EMIT changed();
}

void AdminUsersController::migrateNotes(const QList<cloud::AccountProfile> &accounts,
                                        const QMap<QString, QString> &notes) {
    std::shared_ptr<cloud::AccountRepository> repo;
    for (const cloud::AccountProfile &account : accounts) {
        // The repository is fetched only when some account needs migrating; if none is available,
        // nothing is marked, and a later rebuild tries again.
        if (account.adminNote.isEmpty() || m_migrated.contains(account.uid)) {
            continue;
        }
        if (!repo) {
            repo = repository();
            if (!repo) {
                return;
            }
        }
        // Marked before spawning, so a rebuild while the write is in flight does not start it
        // twice; the notes map's value wins over the account's own note, e.g. a stored "vip" beats
        // an account note "old".
        m_migrated.insert(account.uid);
        const auto kept = notes.constFind(account.uid);
        spawn(migrateNote(repo, account.uid, kept != notes.cend() ? *kept : account.adminNote),
              u"note migration"_s);
    }
}

QString AdminUsersController::status() const {
    // An error outranks loaded data, so a failing stream shows "failed" even with accounts on
    // screen.
    if (m_error) {
        return u"failed"_s;
    }
    return m_received ? u"list"_s : u"loading"_s;
}

QString AdminUsersController::errorText() const {
    if (!m_error) {
        return {};
    }
    return cloud::friendlyError(m_error) + u"\n\n"_s + u"رمز الخطأ: "_s + cloud::errorCodeOf(m_error);
}

bool AdminUsersController::administrator() const {
    return m_container && m_container->read(cloud::isAdminProvider);
}

QVariantList AdminUsersController::filters() const {
    QVariantList chips;
    // `counts` is indexed in `userFilters` order; a chip is enabled when it has accounts or is the
    // selected one, so the current filter stays visible at zero.
    for (size_t i = 0; i < userFilters.size(); ++i) {
        const UserFilter filter = userFilters[i];
        const int count = m_view.counts[i];
        const bool selected = filter == m_filter;
        chips << QVariantMap{{u"key"_s, userFilterKey(filter)},
                             {u"label"_s, userFilterLabel(filter) + u' ' + QString::number(count)},
                             {u"selected"_s, selected},
                             {u"enabled"_s, selected || count > 0}};
    }
    return chips;
}

QVariantList AdminUsersController::sorts() const {
    return {QVariantMap{{u"value"_s, u"newest"_s}, {u"label"_s, u"الأحدث"_s}}};
}

QString AdminUsersController::partialNotice() const {
    return m_view.moreToLoad ? partialCountsNotice(m_view.loaded) : QString();
}

QString AdminUsersController::footerLine() const {
    return usersFooterLine(int(m_view.displayed.size()), m_view.loaded, m_view.moreToLoad);
}

QString AdminUsersController::emailsLabel() const {
    return u"بُرُد الحسابات المعروضة ("_s + QString::number(m_view.displayed.size()) + u")"_s;
}

QString AdminUsersController::phonesLabel() const {
    return u"نسخ أرقام واتساب المعروضة ("_s + QString::number(adminWhatsappNumbers(m_view.displayed).size()) +
           u")"_s;
}

void AdminUsersController::setQuery(const QString &text) {
    // Trimmed and lower-cased, so "  Ali " after "ali" causes no rebuild.
    const QString query = text.trimmed().toLower();
    if (query != m_query) {
        m_query = query;
        rebuild();
    }
}

void AdminUsersController::setFilter(const QString &key) {
    // Unknown keys are ignored.
    const std::optional<UserFilter> filter = parseUserFilter(key);
    if (filter && *filter != m_filter) {
        m_filter = *filter;
        rebuild();
    }
}

// One order only: newest first.
void AdminUsersController::setSort(const QString &) {}

void AdminUsersController::loadMore() {
    // The page grows by `usersPageSize`; the rebuild right away keeps the old accounts on screen
    // until the larger page arrives.
    m_pageSize += usersPageSize;
    users();
    rebuild();
}

void AdminUsersController::showEmails() {
    const EmailLists lists = accountEmails(m_view.displayed);
    // "allEmails" is the Google list followed by the others; its button appears only when there
    // are others, since otherwise it would equal the Google list.
    m_lists = {{u"google"_s, {u"بُرُد Google"_s, lists.google}},
               {u"allEmails"_s, {u"كل البُرُد"_s, lists.google + lists.others}}};
    QVariantList buttons;
    if (!lists.google.isEmpty()) {
        buttons << QVariantMap{{u"key"_s, u"google"_s}, {u"label"_s, u"نسخ بُرُد Google"_s}};
    }
    if (!lists.others.isEmpty()) {
        buttons << QVariantMap{{u"key"_s, u"allEmails"_s}, {u"label"_s, u"نسخ الكل"_s}};
    }
    Q_EMIT listRequested({{u"title"_s, u"بُرُد الحسابات"_s},
                          {u"summary"_s, u"حسابات Google: "_s + QString::number(lists.google.size()) +
                                             u" · حسابات أخرى: "_s + QString::number(lists.others.size())},
                          {u"text"_s, (lists.google + lists.others).join(u'\n')},
                          {u"ltr"_s, true},
                          {u"empty"_s, QString()},
                          {u"buttons"_s, buttons}});
}

void AdminUsersController::showPhones() {
    // Only administrators get the phone list.
    if (!administrator()) {
        return;
    }
    const QStringList numbers = adminWhatsappNumbers(m_view.displayed);
    const QStringList international = internationalNumbers(numbers);
    // Replaces the lists of any earlier dialog, so `copyList` only copies from the last one shown.
    m_lists = {{u"numbers"_s, {u"الأرقام"_s, numbers}},
               {u"international"_s, {u"أرقام واتساب الدولية"_s, international}}};
    QVariantList buttons;
    if (!numbers.isEmpty()) {
        buttons << QVariantMap{{u"key"_s, u"numbers"_s}, {u"label"_s, u"نسخ الأرقام"_s}};
    }
    if (!international.isEmpty()) {
        buttons << QVariantMap{{u"key"_s, u"international"_s}, {u"label"_s, u"نسخ بصيغة واتساب"_s}};
    }
    Q_EMIT listRequested(
        {{u"title"_s, u"أرقام واتساب الحسابات"_s},
         {u"summary"_s, u"عدد الأرقام: "_s + QString::number(numbers.size())},
         {u"text"_s, numbers.join(u'\n')},
         {u"ltr"_s, true},
         {u"empty"_s, numbers.isEmpty() ? u"لا توجد أرقام هواتف في الحسابات المعروضة."_s : QString()},
         {u"buttons"_s, buttons}});
}

void AdminUsersController::copyList(const QString &key) {
    // Keys not in the last dialog are ignored; with no clipboard the snack still reports the name
    // and count.
    const auto list = m_lists.find(key);
    if (list == m_lists.end()) {
        return;
    }
    const auto &[name, entries] = list->second;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(clipboardText(entries));
    }
    adminSnack(copiedText(name, int(entries.size())));
}

std::optional<cloud::AccountProfile> AdminUsersController::account(const QString &uid) const {
    // Falls back to the sheet's account, so actions from an open sheet still work after a rebuild
    // filters that account out.
    for (const cloud::AccountProfile &a : m_merged) {
        if (a.uid == uid) {
            return a;
        }
    }
    if (m_sheetAccount && m_sheetAccount->uid == uid) {
        return m_sheetAccount;
    }
    return std::nullopt;
}

QString AdminUsersController::signedInUid() const {
    // Empty while the uid is loading or no one is signed in.
    return m_container
               ? m_container->read(cloud::authUidProvider).value().value_or(std::nullopt).value_or(QString())
               : QString();
}

bool AdminUsersController::layoutEditorInstalled() const {
    return m_container && bool(m_container->read(homeLayoutEditorProvider));
}

void AdminUsersController::details(const QString &uid) {
    const std::optional<cloud::AccountProfile> shown = account(uid);
    // A uid not found is ignored; the found account is kept for the fallback in `account`.
    if (!shown) {
        return;
    }
    m_sheetAccount = shown;
    Q_EMIT detailsRequested(
        detailsSheet(*shown, administrator(), shown->uid == signedInUid(), layoutEditorInstalled()));
}

void AdminUsersController::act(const QString &action, const QString &uid) {
    // Each action is spawned under a name that includes the action key.
    spawn(runAction(action, uid), u"account action "_s + action);
}

} // namespace tavix::account::admin
