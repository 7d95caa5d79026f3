/*
 * Presents the router's hotspot users to QML: it reads snapshots from a provider container, keeps
 * the last snapshot it received in m_shown, and feeds the filtered, searched and sorted result
 * into m_list. A change to the provider runs rebuild(), which calls requery(); requery() pushes
 * users into the list and emits the signals that make every derived property (tiles, chips,
 * banners, menu entries) read again. The selection is a set of user names shared with m_list by
 * pointer. Long actions go through run(), which allows one at a time and uses the shared m_alive
 * flag, QPointer copies and the container pointer so nothing touches the controller after it is
 * destroyed.
 */
#include "features/hotspot_users/hotspot_users_controller.h"

#include "core/cloud/account.h"
#include "core/security/emergency_lock.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "features/hotspot_users/hotspot_users_service.h"
#include "ui/kit/snack.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

namespace {

// Maps each filter to the string key QML passes back; keyOf and valueOf scan this table in order,
// so each key must be unique.
constexpr std::array<std::pair<HotspotUserFilter, const char16_t *>, 7> filterKeys{{
    {HotspotUserFilter::all, u"all"},
    {HotspotUserFilter::online, u"online"},
    {HotspotUserFilter::unused, u"unused"},
    {HotspotUserFilter::used, u"used"},
    {HotspotUserFilter::disabled, u"disabled"},
    {HotspotUserFilter::expired, u"expired"},
    {HotspotUserFilter::outside, u"outside"},
}};
constexpr std::array<std::pair<HotspotUserSort, const char16_t *>, 4> sortKeys{{
    {HotspotUserSort::name, u"name"},
    {HotspotUserSort::usage, u"usage"},
    {HotspotUserSort::uptime, u"uptime"},
    {HotspotUserSort::expiry, u"expiry"},
}};

// Returns an empty string for a value missing from the table, and that empty string then reaches
// QML as the key.
template <typename E, std::size_t N>
QString keyOf(const std::array<std::pair<E, const char16_t *>, N> &keys, E value) {
    for (const auto &[v, key] : keys) {
        if (v == value) {
            return QString::fromUtf16(key);
        }
    }
    return {};
}

// Matching is exact and case-sensitive; an unknown key gives nullopt, which the setters treat as
// "ignore".
template <typename E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char16_t *>, N> &keys, const QString &key) {
    for (const auto &[v, k] : keys) {
        if (key == QString::fromUtf16(k)) {
            return v;
        }
    }
    return std::nullopt;
}


} // namespace

// Dereferences the global view container, so it must exist before this constructor runs.
HotspotUsersController::HotspotUsersController(QObject *parent)
    : HotspotUsersController(*state::viewContainer(), parent) {}

HotspotUsersController::HotspotUsersController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    // m_list keeps a pointer to m_selection, and it is set before attach() triggers the first
    // rebuild.
    m_list.setSelection(&m_selection);
    attach(&container);
}

// Coroutines hold their own copy of this flag and check it after each suspension, so flipping it
// here stops them from touching the destroyed controller.
HotspotUsersController::~HotspotUsersController() { *m_alive = false; }

void HotspotUsersController::attach(state::ProviderContainer *container) {
    m_container = container;
    // The subscription stays alive while it sits in m_subscriptions; each change to the users
    // provider runs rebuild().
    m_subscriptions.push_back(container->listen(hotspotUsersProvider, [this] { rebuild(); }));
    std::shared_ptr<security::EmergencyLock> lock = container->read(security::emergencyLockProvider);
    // A lock change only re-emits changed(), because locked() and menuEntries() read the lock
    // state again when asked.
    connect(lock.get(), &security::EmergencyLock::stateChanged, this, &HotspotUsersController::changed);
    container->read(hotspotUsersProvider);
    rebuild();
}

void HotspotUsersController::setHost(QQuickItem *host) {
    if (host != m_host) {
        m_host = host;
        Q_EMIT changed();
    }
}

// Created lazily on first use with whatever m_host is at that moment; a later setHost() does not
// recreate it.
UsersDialogs &HotspotUsersController::dialogs() {
    if (!m_dialogs) {
        m_dialogs = windowDialogs(m_host, this);
    }
    return *m_dialogs;
}

// Without a container, or while the provider holds no value, this yields nullopt.
std::optional<HotspotUsersSnapshot> HotspotUsersController::snapshot() const {
    if (!m_container) {
        return std::nullopt;
    }
    return m_container->read(hotspotUsersProvider).value();
}

// An empty read keeps the previous snapshot, so a reload or a failed refresh leaves the old list
// on screen instead of clearing it.
void HotspotUsersController::rebuild() {
    const std::optional<HotspotUsersSnapshot> current = snapshot();
    if (current) {
        m_shown = current;
    }
    requery();
}

// Signals fire even with no snapshot, so phase() and errorText() can move from loading to error.
void HotspotUsersController::requery() {
    if (m_shown) {
        m_list.setUsers(m_shown->query(m_filter, m_search, m_sort), m_shown->readAt());
    }
    Q_EMIT changed();
    Q_EMIT selectionCountChanged();
}

// Stays "ready" once any snapshot has been shown, even if a later load fails; staleBanner()
// reports that case instead.
QString HotspotUsersController::phase() const {
    if (m_shown) {
        return u"ready"_s;
    }
    return m_container && m_container->read(hotspotUsersProvider).hasError() ? u"error"_s : u"loading"_s;
}

// Only reports an error before the first snapshot arrives; after that the list remains and
// staleBanner() carries the failure.
QString HotspotUsersController::errorText() const {
    if (!m_container || m_shown) {
        return {};
    }
    const auto &value = m_container->read(hotspotUsersProvider);
    return value.hasError() ? userErrorText(value.error()) : QString();
}

QString HotspotUsersController::subtitle() const {
    if (!m_shown) {
        return u"كل المستخدمين على الراوتر"_s;
    }
    // Without a container, now falls back to readAt, so the relative time shows as zero age.
    const QDateTime now = m_container ? m_container->read(appClockProvider)->now() : m_shown->readAt();
    return fmtInt(m_shown->users().size()) + u" مستخدم • آخر تحديث "_s + fmtRelative(m_shown->readAt(), now);
}

// Five fixed tiles, each counting its filter in the shown snapshot; the list is empty until a
// snapshot exists.
QVariantList HotspotUsersController::tiles() const {
    struct Tile {
        HotspotUserFilter filter;
        const char16_t *label;
        const char16_t *icon;
    };
    static const Tile tiles[] = {{HotspotUserFilter::all, u"الكل", u"group"},
                                 {HotspotUserFilter::online, u"متصل", u"wifi"},
                                 {HotspotUserFilter::disabled, u"معطّل", u"block"},
                                 {HotspotUserFilter::expired, u"منتهي", u"timer_off"},
                                 {HotspotUserFilter::unused, u"لم يُستخدم", u"fiber_new"}};
    QVariantList list;
    if (!m_shown) {
        return list;
    }
    for (const Tile &tile : tiles) {
        list.append(QVariantMap{{u"key"_s, keyOf(filterKeys, tile.filter)},
                                {u"label"_s, QString::fromUtf16(tile.label)},
                                {u"icon"_s, QString::fromUtf16(tile.icon)},
                                {u"value"_s, m_shown->count(tile.filter)}});
    }
    return list;
}

// The count is appended only once a snapshot exists, e.g. a label followed by " 12"; before that
// the chips show bare labels.
QVariantList HotspotUsersController::chips() const {
    QVariantList list;
    for (HotspotUserFilter f : allFilters()) {
        QString label = filterLabel(f);
        if (m_shown) {
            label += u' ' + fmtInt(m_shown->count(f));
        }
        list.append(QVariantMap{{u"key"_s, keyOf(filterKeys, f)}, {u"label"_s, label}, {u"selected"_s, f == m_filter}});
    }
    return list;
}

QVariantList HotspotUsersController::sorts() const {
    QVariantList list;
    for (HotspotUserSort s : allSorts()) {
        list.append(QVariantMap{{u"key"_s, keyOf(sortKeys, s)}, {u"label"_s, sortLabel(s)}, {u"checked"_s, s == m_sort}});
    }
    return list;
}

QString HotspotUsersController::filter() const { return keyOf(filterKeys, m_filter); }
QString HotspotUsersController::sort() const { return keyOf(sortKeys, m_sort); }

QString HotspotUsersController::staleBanner() const {
    if (!m_shown || !m_shown->staleError()) {
        return {};
    }
    const QDateTime now = m_container ? m_container->read(appClockProvider)->now() : m_shown->readAt();
    return u"تعذّر التحديث ("_s + userErrorText(m_shown->staleError()) + u") — معروض آخر تحديث "_s +
           fmtRelative(m_shown->readAt(), now);
}

QString HotspotUsersController::sessionsBanner() const {
    if (!m_shown || !m_shown->sessionsError()) {
        return {};
    }
    return u"تعذرت قراءة الجلسات النشطة: "_s + userErrorText(m_shown->sessionsError());
}

QString HotspotUsersController::emptyTitle() const {
    // Tells an empty router apart from a filter or search that matches nothing.
    return m_shown && !m_shown->users().isEmpty() ? u"لا نتائج مطابقة"_s : u"لا يوجد مستخدمون على الراوتر"_s;
}

QString HotspotUsersController::emptySubtitle() const {
    return m_shown && !m_shown->users().isEmpty() ? u"غيّر البحث أو المرشّح"_s : u"ولّد كروتاً من الاستوديو لتظهر هنا"_s;
}

// Reports unlocked when there is no container.
bool HotspotUsersController::locked() const {
    return m_container && m_container->read(security::emergencyLockProvider)->state().locked;
}

// The result follows snapshot order, and selected names no longer in the snapshot are silently
// dropped.
QList<HotspotUserView> HotspotUsersController::selectedUsers() const {
    QList<HotspotUserView> chosen;
    if (!m_shown || m_selection.isEmpty()) {
        return chosen;
    }
    for (const HotspotUserView &view : m_shown->users()) {
        if (m_selection.contains(view.user().name)) {
            chosen.append(view);
        }
    }
    return chosen;
}

bool HotspotUsersController::selectionHasOutside() const {
    const QList<HotspotUserView> chosen = selectedUsers();
    // A user with no linked card counts as outside the app.
    return std::any_of(chosen.begin(), chosen.end(), [](const HotspotUserView &v) { return !v.card(); });
}

QVariantList HotspotUsersController::menuEntries() const {
    const bool isLocked = locked();
    const bool have = m_shown.has_value();
    // Counts snapshot users that lack an uptime cap; this count feeds the repair entry's subtitle
    // and enabled state.
    const int missing = have ? int(HotspotUsersService::missingUptimeCap(m_shown->users()).size()) : 0;
    auto entry = [](const QString &key, const QString &title, const QString &subtitle, bool enabled) {
        return QVariantMap{{u"key"_s, key}, {u"title"_s, title}, {u"subtitle"_s, subtitle}, {u"enabled"_s, enabled}};
    };
    // Refresh and select-all are always enabled; every other entry needs the app unlocked, a
    // snapshot present and a nonzero count (or a non-empty list for bulk delete).
    return {entry(u"refresh"_s, u"تحديث"_s, {}, true), entry(u"selectAll"_s, u"تحديد المعروض"_s, {}, true),
            entry(u"repairCaps"_s, u"إصلاح الكروت القديمة"_s,
                  have ? fmtInt(missing) + u" كرت بلا زمن فصل في limit-uptime"_s : QString(),
                  !isLocked && have && missing > 0),
            entry(u"bulkDelete"_s, u"حذف جماعي من الراوتر"_s, u"الكل، المعطّلة، المنتهية، المولَّدة مؤخراً…"_s,
                  !isLocked && have && !m_shown->users().isEmpty()),
            entry(u"import"_s, u"استيراد إلى المخزن"_s, have ? fmtInt(m_shown->outside()) + u" خارج التطبيق"_s : QString(),
                  !isLocked && have && m_shown->outside() > 0),
            entry(u"expired"_s, u"حذف المنتهين من الراوتر"_s, have ? fmtInt(m_shown->expired()) + u" مستخدم"_s : QString(),
                  !isLocked && have && m_shown->expired() > 0)};
}

// ---- list state ----

void HotspotUsersController::setInitialFilter(const QString &key) { setFilter(key); }

// An unknown key or the current filter causes no requery, so repeated QML writes are cheap.
void HotspotUsersController::setFilter(const QString &key) {
    const std::optional<HotspotUserFilter> f = valueOf(filterKeys, key);
    if (f && *f != m_filter) {
        m_filter = *f;
        requery();
    }
}

void HotspotUsersController::setSort(const QString &key) {
    const std::optional<HotspotUserSort> s = valueOf(sortKeys, key);
    if (s && *s != m_sort) {
        m_sort = *s;
        requery();
    }
}

// The search text is stored as given; filtering happens in the snapshot's query().
void HotspotUsersController::setSearch(const QString &text) {
    if (text != m_search) {
        m_search = text;
        requery();
    }
}

// touched collects only names whose membership actually changed, so m_list repaints just those
// rows. A name in both sets with an empty selection is inserted and then removed, so it is still
// counted as touched.
void HotspotUsersController::changeSelection(const QSet<QString> &add, const QSet<QString> &remove) {
    const bool wasEmpty = m_selection.isEmpty();
    QSet<QString> touched;
    for (const QString &name : add) {
        if (!m_selection.contains(name)) {
            m_selection.insert(name);
            touched.insert(name);
        }
    }
    for (const QString &name : remove) {
        if (m_selection.remove(name)) {
            touched.insert(name);
        }
    }
    if (touched.isEmpty()) {
        return;
    }
    m_list.selectionChanged(touched);
    Q_EMIT selectionCountChanged();
    // changed() fires only on a transition such as 0→1 or 1→0 selected, since tap() behaviour and
    // the UI mode depend on whether anything is selected.
    if (wasEmpty != m_selection.isEmpty()) {
        Q_EMIT changed();
    }
}

void HotspotUsersController::toggle(const QString &name) {
    if (m_selection.contains(name)) {
        changeSelection({}, {name});
    } else {
        changeSelection({name}, {});
    }
}

// With no selection a tap opens the user's details; once selection mode is active a tap toggles
// membership instead.
void HotspotUsersController::tap(const QString &name) {
    if (m_selection.isEmpty()) {
        spawn(details(name), u"user details"_s);
    } else {
        toggle(name);
    }
}

void HotspotUsersController::clearSelection() {
    if (m_selection.isEmpty()) {
        return;
    }
    m_selection.clear();
    m_list.selectionReset();
    Q_EMIT selectionCountChanged();
    Q_EMIT changed();
}

int HotspotUsersController::outsideCount(const QString &profile, const QString &marker) const {
    return int(outsideCandidates(profile, marker).size());
}

// Picks users without a card; an empty profile or marker matches any, otherwise the profile and
// the email field must equal them exactly.
QList<HotspotUserView> HotspotUsersController::outsideCandidates(const QString &profile, const QString &marker) const {
    QList<HotspotUserView> chosen;
    if (!m_shown) {
        return chosen;
    }
    for (const HotspotUserView &view : m_shown->users()) {
        if (!view.card() && (profile.isEmpty() || view.user().profile == profile) &&
            (marker.isEmpty() || view.user().email == marker)) {
            chosen.append(view);
        }
    }
    return chosen;
}

// ---- running actions ----

void HotspotUsersController::snack(const QString &text, bool error) const {
    // Suppressed once the controller is destroyed, since coroutines may finish after it.
    if (!*m_alive) {
        return;
    }
    ui_kit::AppSnack &bar = ui_kit::AppSnack::instance();
    // Hiding first makes a new message replace any snack already showing.
    bar.hide();
    bar.show(text, error ? u"error"_s : u"info"_s);
}

void HotspotUsersController::setBusy(bool busy) {
    m_busy = busy;
    // Resets progress to -1, the same value setProgress uses when total is zero or less.
    m_progress = -1;
    Q_EMIT busyChanged();
}

void HotspotUsersController::setProgress(int done, int total) {
    // For example, done 3 of total 4 gives 0.75; total 0 gives -1 and avoids a division by zero.
    m_progress = total > 0 ? double(done) / total : -1;
    Q_EMIT busyChanged();
}

// Returns at once with no container, for a blocked guest, or while another action runs. The flag,
// QPointer and container are copied before the await because the controller may be destroyed while
// the action is suspended.
QCoro::Task<> HotspotUsersController::run(Action action) {
    if (!m_container || cloud::blockGuest(*m_container) || m_busy) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<HotspotUsersController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    setBusy(true);
    std::optional<QString> text;
    std::exception_ptr failure;
    try {
        text = co_await action();
    } catch (...) {
        // Exceptions are captured so the user sees an error snack instead of the failure
        // propagating out of the task.
        failure = std::current_exception();
    }
    if (*alive && self) {
        if (failure) {
            self->snack(userErrorText(failure), true);
        } else if (text) {
            self->snack(*text);
        }
        // Busy is cleared only while the controller still exists.
        self->setBusy(false);
    }
    // The vault version is bumped after success or failure alike, as long as the container still
    // exists.
    if (container) {
        cards::bumpVaultVersion(*container);
    }
}

void HotspotUsersController::refresh() { spawn(runRefresh(), u"hotspot users refresh"_s); }

// Does not go through run(), so there is no busy or guest check; it invalidates the provider,
// waits for the reload, and emits refreshed() even when the reload fails.
QCoro::Task<> HotspotUsersController::runRefresh() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<HotspotUsersController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        co_return;
    }
    container->invalidate(hotspotUsersProvider);
    try {
        co_await container->future(hotspotUsersProvider);
    } catch (...) {
        // The list shows the failure.
    }
    if (*alive && self) {
        Q_EMIT self->refreshed();
    }
}

void HotspotUsersController::sync() { spawn(runSync(), u"hotspot users sync"_s); }

QCoro::Task<> HotspotUsersController::runSync() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<HotspotUsersController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    // The lambda captures copies rather than this and checks them again after syncWithVault(),
    // because the sync may outlive the controller.
    Action action = [alive, self, container]() -> QCoro::Task<std::optional<QString>> {
        std::shared_ptr<HotspotUsersService> service = container->read(hotspotUsersServiceProvider);
        const HotspotSyncReport report = co_await service->syncWithVault();
        if (!*alive || !self) {
            co_return std::nullopt;
        }
        auto line = [](const QString &icon, const QString &label, int count) {
            return QVariantMap{{u"icon"_s, icon}, {u"label"_s, label}, {u"count"_s, fmtInt(count)}};
        };
        QVariantList lines{line(u"router"_s, u"مستخدمو الراوتر"_s, report.routerUsers),
                           line(u"play_circle"_s, u"كروت أصبحت نشطة"_s, report.active),
                           line(u"done_all"_s, u"كروت أصبحت مستهلكة"_s, report.used),
                           line(u"timer_off"_s, u"كروت انتهت صلاحيتها"_s, report.expired),
                           line(u"person_off"_s, u"مستخدمون خارج التطبيق"_s, report.outside),
                           line(u"help_outline"_s, u"كروت غير موجودة على الراوتر"_s, report.missing)};
        // The conflict line is added only when there are conflicts, so a clean sync shows six
        // lines.
        if (report.conflicts > 0) {
            lines.append(line(u"warning"_s, u"أسماء تخص مستخدمين آخرين"_s, report.conflicts));
        }
        // The provider is invalidated only after the report dialog closes, which then reloads the
        // list with the synced state.
        co_await self->dialogs().syncReport(lines);
        if (container) {
            container->invalidate(hotspotUsersProvider);
        }
        // Only the active, used and expired counts are summed; e.g. 2 + 1 + 0 gives a message for
        // 3 cards, while outside and missing users never count as changes.
        const int changedCount = report.active + report.used + report.expired;
        co_return changedCount == 0 ? u"المخزن مطابق للراوتر"_s : u"حُدّثت "_s + fmtInt(changedCount) + u" كارت"_s;
    };
    co_await run(std::move(action));
}

} // namespace tavix::hotspot
