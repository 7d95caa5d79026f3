/*
 * Turns the routers list, active id, guest flag, cloud profile and board filter read from the
 * provider container into the properties and card list a QML routers screen binds to, rebuilding
 * everything whenever any of those providers changes. Each card carries a menu whose items
 * menuKeys picks per router and the menu table puts in a fixed order. Menu choices and dialog
 * results either emit signals the view answers or start coroutines on the routers service, whose
 * outcomes go to the app snack bar. A shared alive flag, cleared in the destructor, keeps
 * coroutines and queued calls from reaching a destroyed controller.
 */
#include "features/routers/routers_screen_controller.h"

#include "core/cloud/account.h"
#include "core/routers/active_router.h"
#include "core/security/secret_store.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "ui/kit/snack.h"

#include <QSet>
#include <QVariantMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::routers {

// Duplicates are found by trimmed value, so " X" and "X" count once, and blank boards are dropped;
// e.g. boards {"b", " a", "b", ""} give ["a", "b"].
QStringList boardModels(const QList<RouterEntry> &routers) {
    QSet<QString> seen;
    QStringList boards;
    for (const RouterEntry &entry : routers) {
        const QString board = entry.board.trimmed();
        if (!board.isEmpty() && !seen.contains(board)) {
            seen.insert(board);
            boards.append(board);
        }
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(boards.begin(), boards.end());
    return boards;
}

QList<RouterEntry> filteredRouters(const QList<RouterEntry> &routers, const std::optional<QString> &board) {
    // With fewer than two distinct models the filter is hidden, because rebuild clears m_boards,
    // so a chosen board left over must not hide routers; e.g. after a delete leaves one model, the
    // whole list comes back even if another board is still chosen.
    if (!board || boardModels(routers).size() < 2) {
        return routers;
    }
    QList<RouterEntry> kept;
    for (const RouterEntry &entry : routers) {
        // Only the entry's board is trimmed; the chosen board is compared as stored, so it matches
        // only when it was given trimmed, as boardModels returns them.
        if (entry.board.trimmed() == *board) {
            kept.append(entry);
        }
    }
    return kept;
}

// Surrounding whitespace is ignored, but the rest must match the delete word exactly; empty or any
// other text returns false.
bool deleteConfirmed(const QString &typed) {
    return typed.trimmed() == u"حذف"_s;
}

namespace {

// danger is passed to the view unchanged and is set only on the delete row.
struct MenuItem {
    QString key;
    QString label;
    QString subtitle;
    bool danger = false;
};

// This table fixes the order of every card menu: rebuild walks it and keeps the rows whose keys
// menuKeys returned, so the order inside menuKeys does not matter, and a key missing here never
// shows.
const QList<MenuItem> &menuItems() {
    static const QList<MenuItem> items{
        {u"activate"_s, u"تفعيل"_s, {}},
        {u"edit"_s, u"إعدادات الاتصال"_s, {}},
        {u"rename"_s, u"تغيير الاسم"_s, {}},
        {u"remote"_s, u"الوصول عن بُعد"_s, u"فحص وتهيئة الاتصال من خارج الشبكة"_s},
        {u"factory"_s, u"برمجة من الصفر"_s, u"مسح الراوتر وبرمجته كاملاً للهوتسبوت"_s},
        {u"refresh"_s, u"تنشيط الراوتر"_s, u"مسح ما يتراكم ويبطّئه"_s},
        {u"delete"_s, u"حذف"_s, {}, true},
    };
    return items;
}

} // namespace

// The container comes from state::viewContainer(); when it is null, attach returns early and the
// controller stays inert, with loading true and every guarded action blocked.
RoutersScreenController::RoutersScreenController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

RoutersScreenController::RoutersScreenController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

// The flag is cleared rather than freed, so coroutines and queued lambdas holding a copy can still
// read it and stop before touching this.
RoutersScreenController::~RoutersScreenController() {
    *m_alive = false;
}

// m_container is a QPointer, so later reads see null once the container is destroyed. The closing
// rebuild fills the cards before any provider change arrives.
void RoutersScreenController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // Every listened provider triggers the same full rebuild, not a targeted update.
    auto again = [this] { rebuild(); };
    m_subscriptions.push_back(container->listen(routersListProvider, again));
    m_subscriptions.push_back(container->listen(activeRouterIdProvider, again));
    m_subscriptions.push_back(container->listen(showAllRoutersProvider, again));
    m_subscriptions.push_back(container->listen(cloud::isGuestProvider, again));
    m_subscriptions.push_back(container->listen(cloud::myProfileProvider, again));
    m_subscriptions.push_back(container->listen(routersBoardFilterProvider, again));
    rebuild();
}

// True only during a first load that has no earlier value; a reload that still holds the old list
// reports false, so the cards stay on screen.
bool RoutersScreenController::loading() const {
    if (!m_container) {
        return true;
    }
    const auto &list = m_container->read(routersListProvider);
    return list.isLoading() && !list.value();
}

bool RoutersScreenController::failed() const {
    return m_container && m_container->read(routersListProvider).hasError();
}

QString RoutersScreenController::errorText() const {
    return failed() ? userErrorText(m_container->read(routersListProvider).error()) : QString();
}

QString RoutersScreenController::errorDetails() const {
    // A missing detail becomes an empty string, the same as when nothing failed.
    return failed() ? tavix::errorDetails(m_container->read(routersListProvider).error()).value_or(QString()) : QString();
}

bool RoutersScreenController::guest() const {
    return m_container && m_container->read(cloud::isGuestProvider);
}

bool RoutersScreenController::profileLoaded() const {
    return m_container && m_container->read(cloud::myProfileProvider).has_value();
}

// Empty hides the pill for guests and for an empty list. The number counts all routers, not only
// those passing the board filter; e.g. five routers with a filter showing two still give 5.
QString RoutersScreenController::countText() const {
    if (guest() || m_routers.isEmpty()) {
        return {};
    }
    return u"راوتر "_s + QString::number(m_routers.size());
}

QString RoutersScreenController::chosenBoard() const {
    return m_container ? m_container->read(routersBoardFilterProvider).value_or(QString()) : QString();
}

bool RoutersScreenController::showAll() const {
    return m_container && m_container->read(showAllRoutersProvider);
}

// Until the active id provider has a value this returns empty, so no card is marked active and
// every card offers activate.
QString RoutersScreenController::activeId() const {
    if (!m_container) {
        return {};
    }
    return m_container->read(activeRouterIdProvider).value().value_or(QString());
}

// Searches m_routers, the unfiltered list from the last rebuild; an id not in it gives nullopt,
// which makes menuAction ignore the call.
std::optional<RouterEntry> RoutersScreenController::entry(const QString &id) const {
    for (const RouterEntry &e : m_routers) {
        if (e.id == id) {
            return e;
        }
    }
    return std::nullopt;
}

// E.g. the active router, with a loaded non-guest profile and three routers, gets edit, rename,
// remote, factory, refresh and delete; an inactive router that is the only one gets activate, edit
// and rename. Delete needs more than one router, as the service refuses to delete the only one.
QStringList RoutersScreenController::menuKeys(const RouterEntry &e) const {
    const bool active = e.id == activeId();
    const bool account = profileLoaded() && !guest();
    QStringList keys;
    if (!active) {
        keys << u"activate"_s;
    }
    keys << u"edit"_s << u"rename"_s;
    if (active && account) {
        keys << u"remote"_s << u"factory"_s;
    }
    if (active) {
        keys << u"refresh"_s;
    }
    if (m_routers.size() > 1) {
        keys << u"delete"_s;
    }
    return keys;
}

// E.g. profile board " X" with active board "X" gives none, while active board "" gives "X". Also
// none without a container, without a loaded profile, or when the active id is not in m_routers.
std::optional<QString> RoutersScreenController::boardToRecord() const {
    if (!m_container) {
        return std::nullopt;
    }
    const std::optional<cloud::AccountProfile> &profile = m_container->read(cloud::myProfileProvider);
    if (!profile) {
        return std::nullopt;
    }
    const QString board = profile->routerBoard.trimmed();
    const std::optional<RouterEntry> active = entry(activeId());
    if (board.isEmpty() || !active || active->board.trimmed() == board) {
        return std::nullopt;
    }
    return board;
}

void RoutersScreenController::rebuild() {
    if (!m_container) {
        return;
    }
    const auto &list = m_container->read(routersListProvider);
    // The active id is built alongside, so the active marks are right from the first data.
    m_container->read(activeRouterIdProvider);
    // Data is used while present or while reloading, so a refresh keeps the previous cards; during
    // a first load or after an error the list is empty.
    m_routers = list.hasData() || list.isReloading() ? *list.value() : QList<RouterEntry>();
    m_boards = boardModels(m_routers);
    // A single model leaves nothing to choose, so the view gets no filter entries; filteredRouters
    // uses the same two-model threshold.
    if (m_boards.size() < 2) {
        m_boards.clear();
    }
    const QString active = activeId();
    QVariantList cards;
    // Cards come from the filtered list, while menuKeys' delete rule, countText and entry() use
    // the full m_routers.
    for (const RouterEntry &e : filteredRouters(m_routers, m_container->read(routersBoardFilterProvider))) {
        QVariantList menu;
        const QStringList keys = menuKeys(e);
        // Walking the table rather than the keys keeps the table's order in every menu.
        for (const MenuItem &item : menuItems()) {
            if (keys.contains(item.key)) {
                menu.append(QVariantMap{{u"key"_s, item.key},
                                        {u"label"_s, item.label},
                                        {u"subtitle"_s, item.subtitle},
                                        {u"danger"_s, item.danger}});
            }
        }
        cards.append(QVariantMap{{u"id"_s, e.id},
                                 {u"name"_s, e.name},
                                 {u"active"_s, e.id == active},
                                 {u"configured"_s, e.configured()},
                                 {u"host"_s, e.configured() ? e.host : u"لم يُضبط الاتصال بعد"_s},
                                 {u"batchesText"_s, QString::number(e.batches) + u" دفعة"_s},
                                 {u"menu"_s, menu}});
    }
    // The same cards are not handed out again: the view would build them anew and replay their
    // entrance.
    if (cards != m_cards) {
        m_cards = cards;
        Q_EMIT cardsChanged();
    }
    // Emitted on every rebuild, even when the cards are equal, since loading, error, guest and
    // other properties may change without the cards changing.
    Q_EMIT changed();

    // Runs only on real data, not during a reload, and m_recordQueued keeps at most one queued
    // record call at a time.
    if (list.hasData() && boardToRecord() && !m_recordQueued) {
        // After the frame that shows the list.
        m_recordQueued = true;
        // The lambda copies the flag so it can check it before touching this.
        std::shared_ptr<bool> flag = m_alive;
        QMetaObject::invokeMethod(
            this,
            [this, flag] {
                if (*flag) {
                    // Cleared before spawning so a later rebuild can queue another attempt;
                    // runRecordBoard checks boardToRecord again, so a call whose reason has lapsed
                    // does nothing.
                    m_recordQueued = false;
                    spawn(runRecordBoard(), u"routers screen: record board"_s);
                }
            },
            Qt::QueuedConnection);
    }
}

// A missing container counts as blocked; otherwise cloud::blockGuest decides.
bool RoutersScreenController::blocked() const {
    return !m_container || cloud::blockGuest(*m_container);
}

void RoutersScreenController::showError(std::exception_ptr error) const {
    ui_kit::AppSnack::instance().show(userErrorText(error), ui_kit::SnackKind::Error);
}

void RoutersScreenController::showSuccess(const QString &text) const {
    ui_kit::AppSnack::instance().show(text, ui_kit::SnackKind::Success);
}

// An empty string clears the filter (nullopt), which shows every model.
void RoutersScreenController::chooseBoard(const QString &board) {
    if (m_container) {
        m_container->setState(routersBoardFilterProvider,
                              board.isEmpty() ? std::optional<QString>() : std::optional<QString>(board));
    }
}

// Skipped when the value is unchanged, so listeners are not woken for nothing, and when blocked.
void RoutersScreenController::setShowAll(bool on) {
    if (m_container && !blocked() && on != showAll()) {
        m_container->setState(showAllRoutersProvider, on);
    }
}

// Rebuilding right away shows the invalidated state without waiting for a provider notification.
void RoutersScreenController::retry() {
    if (m_container) {
        m_container->invalidate(routersListProvider);
        rebuild();
    }
}

// A tap on the active card does nothing; the other path goes through menuAction so it gets the
// same guest and id checks.
void RoutersScreenController::tapCard(const QString &id) {
    if (id != activeId()) {
        menuAction(id, u"activate"_s);
    }
}

// Keys are not checked against menuKeys, so a delete request for the only router is still emitted
// and the service refuses it; unknown keys are ignored.
void RoutersScreenController::menuAction(const QString &id, const QString &key) {
    if (blocked()) {
        return;
    }
    const std::optional<RouterEntry> e = entry(id);
    if (!e) {
        return;
    }
    if (key == u"activate"_s) {
        spawn(runActivate(id), u"routers screen: activate"_s);
    } else if (key == u"edit"_s) {
        spawn(runEdit(id), u"routers screen: edit"_s);
    } else if (key == u"rename"_s) {
        Q_EMIT renameRequested(id, e->name);
    } else if (key == u"remote"_s) {
        Q_EMIT remoteAccessRequested();
    } else if (key == u"factory"_s) {
        Q_EMIT factorySetupRequested();
    } else if (key == u"refresh"_s) {
        Q_EMIT refreshRequested();
    } else if (key == u"delete"_s) {
        // The batch count in the text is the one from the last rebuild, not a fresh read.
        Q_EMIT deleteRequested(id, u"حذف «"_s + e->name + u"»؟"_s,
                               u"سيُحذف من هذا الجهاز: إعدادات اتصاله وكلمة مروره و"_s + QString::number(e->batches) +
                                   u" دفعة بكروتها. المستخدمون الموجودون على الراوتر نفسه لا يُمسّون، والمعاملات المالية تبقى في السجل."_s +
                                   u"\nلا يمكن التراجع — خذ نسخة احتياطية أولاً إن احتجت."_s);
    }
}

void RoutersScreenController::requestAdd() {
    if (!blocked()) {
        Q_EMIT addRequested();
    }
}

// add, rename and remove do not call blocked(); the service's guest guard throws instead and the
// coroutine shows that error in the snack bar.
void RoutersScreenController::add(const QString &name) {
    spawn(runAdd(name), u"routers screen: add"_s);
}

void RoutersScreenController::rename(const QString &id, const QString &name) {
    spawn(runRename(id, name), u"routers screen: rename"_s);
}

void RoutersScreenController::remove(const QString &id) {
    spawn(runRemove(id), u"routers screen: delete"_s);
}

// The entry is looked up before the await, so the success message still has the name after a
// rebuild; without an entry it falls back to the id.
QCoro::Task<> RoutersScreenController::runActivate(QString id) {
    std::shared_ptr<bool> flag = m_alive;
    const std::optional<RouterEntry> e = entry(id);
    std::shared_ptr<RoutersService> service = m_container->read(routersServiceProvider);
    try {
        co_await service->setActive(id);
    } catch (...) {
        if (alive(flag)) {
            showError(std::current_exception());
        }
        co_return;
    }
    if (alive(flag)) {
        showSuccess(u"الراوتر النشط الآن: "_s + (e ? e->name : id));
    }
}

// The settings screen works on the active router, so an inactive one is made active first; if that
// fails the settings screen is not requested.
QCoro::Task<> RoutersScreenController::runEdit(QString id) {
    std::shared_ptr<bool> flag = m_alive;
    if (id != activeId()) {
        std::shared_ptr<RoutersService> service = m_container->read(routersServiceProvider);
        try {
            co_await service->setActive(id);
        } catch (...) {
            if (alive(flag)) {
                showError(std::current_exception());
            }
            co_return;
        }
    }
    if (alive(flag)) {
        Q_EMIT settingsRequested();
    }
}

// The service makes the new router active, so the settings screen that follows opens on it.
QCoro::Task<> RoutersScreenController::runAdd(QString name) {
    std::shared_ptr<bool> flag = m_alive;
    std::shared_ptr<RoutersService> service = m_container->read(routersServiceProvider);
    const QString trimmed = name.trimmed();
    try {
        co_await service->add(trimmed);
    } catch (...) {
        if (alive(flag)) {
            showError(std::current_exception());
        }
        co_return;
    }
    if (alive(flag)) {
        showSuccess(u"أُضيف «"_s + trimmed + u"» وأصبح الراوتر النشط — اضبط اتصاله الآن"_s);
        Q_EMIT settingsRequested();
    }
}

// A name that is unchanged after trimming skips the service call. There is no success message; the
// list updates through the service's change callback.
QCoro::Task<> RoutersScreenController::runRename(QString id, QString name) {
    std::shared_ptr<bool> flag = m_alive;
    const std::optional<RouterEntry> e = entry(id);
    if (!e || name.trimmed() == e->name) {
        co_return;
    }
    std::shared_ptr<RoutersService> service = m_container->read(routersServiceProvider);
    try {
        co_await service->rename(id, name);
    } catch (...) {
        if (alive(flag)) {
            showError(std::current_exception());
        }
    }
}

// The secret store is passed so the service can remove the router's stored password along with its
// rows.
QCoro::Task<> RoutersScreenController::runRemove(QString id) {
    std::shared_ptr<bool> flag = m_alive;
    const std::optional<RouterEntry> e = entry(id);
    std::shared_ptr<RoutersService> service = m_container->read(routersServiceProvider);
    std::shared_ptr<security::SecretStore> secrets = m_container->read(security::secretStoreProvider);
    try {
        co_await service->deleteRouter(id, secrets);
    } catch (...) {
        if (alive(flag)) {
            showError(std::current_exception());
        }
        co_return;
    }
    if (alive(flag)) {
        showSuccess(u"حُذف «"_s + (e ? e->name : id) + u"»"_s);
    }
}

// Checked again at run time because providers may have changed since the call was queued; errors
// from recordBoard are not caught here.
QCoro::Task<> RoutersScreenController::runRecordBoard() {
    const std::optional<QString> board = boardToRecord();
    if (!board || !m_container) {
        co_return;
    }
    std::shared_ptr<RoutersService> service = m_container->read(routersServiceProvider);
    co_await service->recordBoard(activeId(), *board);
}

} // namespace tavix::routers
