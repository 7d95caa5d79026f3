/*
 * Drives the alert rules from application state. AlertsRunner starts once a database has data and
 * a member is signed in, loads the stored alert state into an AlertsEngine, and feeds it on timer
 * ticks (low stock, daily summary, card expiry) and on each new router status poll (reachability),
 * saving the state after changes. A generation counter bumped on every start and stop lets awaited
 * work see that it belongs to an earlier run and stop before touching the engine.
 * AdminAlertsRunner announces new accounts to staff, and PushRunner keeps a push-enabled flag from
 * sign-in, profile and app config.
 */
#include "features/notifications/runners/alerts_runner.h"

#include "core/cloud/account.h"
#include "core/cloud/signed_in_member.h"
#include "core/cloud/account_state.h"
#include "core/cloud/app_config.h"
#include "core/db/app_database.h"
#include "core/routers/active_router.h"
#include "core/routers/router_scope.h"
#include "core/settings/app_preferences.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "core/utils/window_lifecycle.h"
#include "domain/router_status/system_monitor.h"
#include "features/dashboard/low_stock.h"
#include "features/financials/financials_providers.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "features/notifications/alert_ids.h"
#include "features/notifications/alerts_engine.h"
#include "features/notifications/notification_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavix::notifications {

namespace {

void report(const QString &label, std::exception_ptr error) {
    qWarning().noquote() << u"alerts "_s + label + u": "_s + describeException(error);
}

// Runs one step of a tick or check; its failure goes to the console and the work goes on.
template <typename Step> QCoro::Task<> guarded(QString label, Step step) {
    // Captures any exception from the step so the tick goes on to its next rule; the label names
    // the rule in the console line.
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        report(label, failure);
    }
}

// Does the same as guarded for a task that already exists, such as the save or cancel spawned from
// stopWork, so its failure is only logged.
QCoro::Task<> guardedTask(QString label, QCoro::Task<> task) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        report(label, failure);
    }
}

// Prefers the validity end and falls back to vuvazuvExpiresAt; users with neither are left out.
// The user name serves as both key and label.
QList<ExpiringCard> expiringCards(const hotspot::HotspotUsersSnapshot &snapshot) {
    QList<ExpiringCard> cards;
    for (const hotspot::HotspotUserView &user : snapshot.users()) {
        std::optional<QDateTime> at = user.validityExpiresAt();
        if (!at) {
            at = user.vuvazuvExpiresAt();
        }
        if (at) {
            cards.append({user.user().name, user.user().name, *at});
        }
    }
    return cards;
}

} // namespace

// ---- AlertsRunner ----

runners::RunnerSchedule AlertsRunner::defaultSchedule() {
    // The runner keeps its own timers; the shape's turns are its ticks, one at a time.
    return {name, runners::RunnerSchedule::Kind::onEvent, firstTick, period, /*skipsGuest=*/true,
            /*pausesWhileHidden=*/false};
}

// The tick callback reads m_generation at each turn, so every tick is tied to the run that was
// current when it began.
AlertsRunner::AlertsRunner(state::ProviderContainer &container, QObject *parent)
    : BackgroundRunner(
          defaultSchedule(), [this](runners::RunnerTurn turn) { return tick(turn, m_generation); }, container,
          parent)
    , m_container(&container) {
    // Hiding the window pauses the periodic timer and showing it resumes; without a window
    // lifecycle the runner never pauses.
    m_window = container.read(windowLifecycleProvider);
    if (m_window) {
        connect(m_window.get(), &WindowLifecycle::hidden, this, &AlertsRunner::pause);
        connect(m_window.get(), &WindowLifecycle::shown, this, &AlertsRunner::resume);
        m_paused = !m_window->isShown();
    }
    // A change to the database, sign-in, profile or guest status re-evaluates whether the runner
    // should run.
    auto again = [this] { recomputeEnabled(); };
    m_enableSubscriptions.push_back(container.listen(db::appDatabaseProvider, again));
    m_enableSubscriptions.push_back(container.listen(cloud::authUidProvider, again));
    m_enableSubscriptions.push_back(container.listen(cloud::myProfileProvider, again));
    m_enableSubscriptions.push_back(container.listen(cloud::isGuestProvider, again));
    // At container shutdown, subscriptions are dropped and the run stops without withdrawing the
    // reminder. m_enabled is cleared, so a queued start sees the value changed and does nothing.
    connect(&container, &state::ProviderContainer::aboutToEnd, this, [this] {
        m_enableSubscriptions.clear();
        stopWork(false);
        m_enabled = false;
    });
    recomputeEnabled();
}

AlertsRunner::~AlertsRunner() {
    // The scheduled reminder stays: only turning off or into a guest withdraws it.
    stopWork(false);
}

bool AlertsRunner::enabledIn(state::ProviderContainer &container) {
    // Requires both a database with data and a signed-in member.
    return container.read(db::appDatabaseProvider).hasData() && cloud::signedInMember(container);
}

void AlertsRunner::recomputeEnabled() {
    if (!m_container) {
        return;
    }
    const bool enabled = enabledIn(*m_container);
    // Only transitions act; repeated notifications with the same outcome are ignored.
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    // After the current frame, unless it changed back meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, enabled] {
            // If the value flipped back before this queued call ran, the call does nothing, so a
            // quick off-and-on neither stops nor restarts the run.
            if (m_enabled != enabled || !m_container) {
                return;
            }
            if (enabled) {
                spawn(start(), u"alerts runner start"_s);
            } else {
                stopWork(true);
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<> AlertsRunner::start() {
    QPointer<AlertsRunner> self(this);
    // Any earlier run is stopped first, and the new generation is taken before any await, so work
    // of the previous run finds itself outdated.
    stopWork(false);
    const quint64 generation = ++m_generation;
    std::exception_ptr failure;
    try {
        state::ProviderContainer *container = m_container;
        const std::shared_ptr<NotificationService> service = container->read(notificationServiceProvider);
        const std::shared_ptr<AlertSettingsRepository> repository = container->read(alertSettingsRepositoryProvider);
        // The init result is not checked here, because the service's own calls do nothing when
        // initialisation failed.
        co_await service->init();
        const std::optional<QString> stored = co_await repository->loadState();
        // During the awaits the runner may have been destroyed or restarted; the QPointer catches
        // the first case and the generation the second.
        if (!self || !current(generation)) {
            co_return;
        }
        m_engine = std::make_shared<AlertsEngine>(service, AlertState::decode(stored));
        m_settingsSubscription = m_container->listen(alertSettingsProvider, [this] { settingsChanged(); });
        settingsChanged(); // the present value: remembered, no tick
        // The present status becomes the baseline, so statusChanged only reacts to later polls.
        m_lastStatus = m_container->read(router_status::systemMonitorProvider);
        m_statusSubscription = m_container->listen(router_status::systemMonitorProvider, [this] { statusChanged(); });

        const std::shared_ptr<AppClock> clock = m_container->read(appClockProvider);
        m_firstTimer = clock->createTimer();
        m_firstTimer->setSingleShot(true);
        // The first tick fires once after firstTick. The periodic timer fires every period but
        // starts only while the window is shown; otherwise resume starts it later.
        connect(m_firstTimer.get(), &ClockTimer::timeout, this, [this] { trigger(); });
        m_firstTimer->start(firstTick);
        m_periodicTimer = clock->createTimer();
        connect(m_periodicTimer.get(), &ClockTimer::timeout, this, [this] { trigger(); });
        if (!m_paused) {
            m_periodicTimer->start(period);
        }
        Q_EMIT startedUp();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qWarning().noquote() << u"alerts runner start: "_s + describeException(failure);
    }
}

void AlertsRunner::stopWork(bool cancelSchedule) {
    // Bumping the generation makes every awaited tick or router check of the old run stop at its
    // next check. With cancelSchedule set and a reminder recorded, the reminder is cleared from
    // the state, the notice withdrawn and the state saved, both spawned, because the engine is
    // dropped here.
    ++m_generation;
    m_firstTimer.reset();
    m_periodicTimer.reset();
    m_settingsSubscription.cancel();
    m_statusSubscription.cancel();
    m_lastSettings.reset();
    m_lastStatus.reset();
    const std::shared_ptr<AlertsEngine> engine = std::exchange(m_engine, nullptr);
    if (!cancelSchedule || !engine || !engine->state().summaryScheduled || !m_container) {
        return;
    }
    engine->state().summaryScheduled.reset();
    const std::shared_ptr<NotificationService> service = m_container->read(notificationServiceProvider);
    const std::shared_ptr<AlertSettingsRepository> repository = m_container->read(alertSettingsRepositoryProvider);
    spawn(guardedTask(u"cancel summary"_s, service->cancel(AlertIds::dailySummary)), u"alerts"_s);
    spawn(guardedTask(u"save state"_s, repository->saveState(engine->state().encode())), u"alerts"_s);
}

void AlertsRunner::settingsChanged() {
    if (!m_container || !m_engine) {
        return;
    }
    const state::AsyncValue<AlertSettings> &value = m_container->read(alertSettingsProvider);
    // Settings that are loading or have failed leave m_lastSettings as it was.
    if (!value.hasData()) {
        return; // loading and failures are no news
    }
    const AlertSettings settings = *value.value();
    // The first value only becomes the baseline. A later, different value triggers an extra tick
    // so the new settings take effect at once.
    const bool changed = m_lastSettings && *m_lastSettings != settings;
    m_lastSettings = settings;
    if (changed) {
        trigger();
    }
}

void AlertsRunner::pause() {
    // Only the periodic timer stops; a pending first tick still fires, and router status checks go
    // on.
    m_paused = true;
    if (m_periodicTimer) {
        m_periodicTimer->stop();
    }
}

void AlertsRunner::resume() {
    if (!m_paused) {
        return;
    }
    m_paused = false;
    // Resuming before the run has started only clears the flag; start then begins the periodic
    // timer itself.
    if (m_engine && m_periodicTimer) {
        m_periodicTimer->start(period);
        trigger();
    }
}

QCoro::Task<bool> AlertsRunner::tick(runners::RunnerTurn turn, quint64 generation) {
    // A tick for a missing engine or a replaced run does nothing and answers false.
    if (!m_engine || !current(generation)) {
        co_return false;
    }
    const std::shared_ptr<AlertsEngine> engine = m_engine;
    QPointer<state::ProviderContainer> container = m_container;
    // Still the same run of the same runner, after a wait.
    auto live = [&turn, this, generation] { return !turn.stopped() && current(generation); };
    std::exception_ptr failure;
    try {
        // The settings are awaited, so a tick during loading waits for a value; they are then
        // stored for statusChanged.
        const AlertSettings settings = co_await container->future(alertSettingsProvider);
        if (!live()) {
            co_return false;
        }
        m_lastSettings = settings;
        // A muted tick returns at once: no rule runs, nothing is saved, and tickEnded is not
        // emitted.
        if (settings.muteAll) {
            co_return true;
        }
        ++m_ticks;
        const QDateTime now = container->read(appClockProvider)->now();
        // With a demo client, low stock and card expiry are skipped and the summary is forced off.
        const bool demo = container->read(mikrotik::mikrotikClientProvider)->isDemo();

        bool ended = false;
        if (!demo) {
            // Each rule runs guarded, so a failure in one still lets the others run and the state
            // be saved.
            co_await guarded(u"low stock"_s, [&]() -> QCoro::Task<> {
                if (!settings.lowStock) {
                    co_return;
                }
                const int threshold = co_await container->future(settings::lowStockThresholdProvider);
                // A threshold of zero or less disables the rule, the same cut-off onLowStock
                // applies itself.
                if (!live() || threshold <= 0) {
                    co_return;
                }
                const state::AsyncValue<QStringList> &names = container->read(mikrotik::hotspotProfilesProvider);
                std::optional<QStringList> profiles;
                // The profile names are passed only once they are loaded; otherwise the query
                // receives none.
                if (names.hasData()) {
                    profiles = *names.value();
                }
                const QString routerId = co_await container->future(routers::activeRouterIdProvider);
                if (!live()) {
                    co_return;
                }
                const QList<dashboard::ProfileStock> low = co_await dashboard::LowStockQuery::lowStock(
                    container->read(db::dbProvider), routerId, profiles, threshold);
                if (live()) {
                    co_await engine->onLowStock(low, now, settings, threshold);
                }
            });
            // Checked between rules, so a stopped run never goes on to the next rule.
            if (!live()) {
                co_return false;
            }
        }

        co_await guarded(u"daily summary"_s, [&]() -> QCoro::Task<> {
            const settings::NetworkIdentity identity = co_await container->future(settings::networkIdentityProvider);
            if (!live()) {
                co_return;
            }
            AlertSettings effective = settings;
            // Forcing the summary off also makes onDailySummary withdraw any reminder recorded
            // earlier.
            if (demo) {
                effective.dailySummary = false; // the demo router's sales are no one's
            }
            const std::shared_ptr<financials::FinancialsRepository> ledger =
                container->read(financials::financialsRepositoryProvider);
            // The loader captures the repository by value, so it stays valid across the loader's
            // own await.
            SalesLoader sales = [ledger](QDateTime from, QDateTime to) -> QCoro::Task<DailySales> {
                const financials::FinancialSummary summary = co_await ledger->summary(from, to);
                co_return DailySales{summary.count, summary.cards, summary.revenue};
            };
            co_await engine->onDailySummary(identity.currency, sales, now, effective);
        });
        if (!live()) {
            co_return false;
        }

        const cloud::AppConfig &config = container->read(cloud::appConfigProvider);
        // Card expiry needs the app config loaded with its card_expiry_alert feature on, plus the
        // user's own setting.
        if (!demo && config.loaded && config.feature(u"card_expiry_alert"_s) && settings.cardExpiry) {
            co_await guarded(u"card expiry"_s, [&]() -> QCoro::Task<> {
                const hotspot::HotspotUsersSnapshot snapshot = co_await container->future(hotspot::hotspotUsersProvider);
                if (live()) {
                    co_await engine->onCardExpiry(expiringCards(snapshot), settings.cardExpiryLead(), now);
                }
            });
            ended = !live();
        }
        // The state is saved once at the end, and save writes only if the engine marked it dirty.
        if (!ended && live()) {
            co_await save(engine);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qWarning().noquote() << u"alerts tick: "_s + describeException(failure);
    }
    // tickEnded follows every tick that got this far and was not stopped, including ticks where a
    // rule failed.
    if (!turn.stopped()) {
        Q_EMIT tickEnded();
    }
    co_return true;
}

void AlertsRunner::statusChanged() {
    if (!m_container) {
        return;
    }
    const router_status::SystemStatus next = m_container->read(router_status::systemMonitorProvider);
    // The last status is updated even when it is ignored below, so the next poll is compared with
    // the one seen most recently.
    const std::optional<router_status::SystemStatus> previous = std::exchange(m_lastStatus, next);
    // No check runs before the engine and settings are known, while muted, for a demo router,
    // while settings load, or before the first poll time.
    if (!m_engine || !m_lastSettings || m_lastSettings->muteAll || next.isDemo || next.settingsLoading ||
        !next.updatedAt) {
        return;
    }
    if (previous && previous->updatedAt == next.updatedAt) {
        return; // changed without a new poll
    }
    // The check carries the generation it was started under, so a restart in between makes it
    // stop.
    spawn(routerCheck(next, m_generation), u"alerts router check"_s);
}

QCoro::Task<> AlertsRunner::routerCheck(router_status::SystemStatus status, quint64 generation) {
    QPointer<AlertsRunner> self(this);
    const std::shared_ptr<AlertsEngine> engine = m_engine;
    std::exception_ptr failure;
    try {
        const state::AsyncValue<QString> &active = m_container->read(routers::activeRouterIdProvider);
        // The failure state is keyed by the active router id, or by the display name while that id
        // is not loaded. A change of key resets the engine's failure streak.
        const QString key = active.hasData() ? *active.value() : status.displayName;
        const QString name = co_await routerName(key, status);
        // m_lastSettings is read after the await, so a settings change during the name lookup is
        // used.
        if (!self || !current(generation) || !m_lastSettings) {
            co_return;
        }
        co_await engine->onRouterCheck(*status.updatedAt, status.connected, key, name, *m_lastSettings);
        if (self && current(generation)) {
            co_await save(engine);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        report(u"router check"_s, failure);
    }
}

QCoro::Task<QString> AlertsRunner::routerName(QString key, router_status::SystemStatus status) {
    // The name comes from the identity the router reported, then a cached name, then the name
    // stored in the database, then the display name. A lookup error counts as no stored name.
    if (!status.identity.isEmpty()) {
        co_return status.identity;
    }
    if (const auto cached = m_routerNames.constFind(key); cached != m_routerNames.cend()) {
        co_return cached.value();
    }
    QPointer<AlertsRunner> self(this);
    std::optional<QString> stored;
    try {
        stored = co_await routers::RouterScope::nameOf(m_container->read(db::dbProvider), key);
    } catch (...) {
        stored.reset();
    }
    // Only non-blank names are cached, and only while the runner still exists; a blank stored name
    // is looked up again at the next check.
    if (stored && !stored->trimmed().isEmpty()) {
        if (self) {
            m_routerNames.insert(key, *stored);
        }
        co_return *stored;
    }
    co_return status.displayName;
}

QCoro::Task<> AlertsRunner::save(std::shared_ptr<AlertsEngine> engine) {
    if (!engine->dirty() || !m_container) {
        co_return;
    }
    // The state is marked saved before the write is awaited, and encode runs immediately. A change
    // made while the write is in flight sets dirty again and goes out with a later save.
    engine->markSaved();
    const std::shared_ptr<AlertSettingsRepository> repository = m_container->read(alertSettingsRepositoryProvider);
    co_await guardedTask(u"save"_s, repository->saveState(engine->state().encode()));
}

// ---- AdminAlertsRunner ----

runners::RunnerSchedule AdminAlertsRunner::defaultSchedule() {
    // Schedules onEvent with zero delays and no tick callback; the work is driven only by the
    // staff and user listeners.
    return {name, runners::RunnerSchedule::Kind::onEvent, std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
}

AdminAlertsRunner::AdminAlertsRunner(state::ProviderContainer &container, QObject *parent)
    : BackgroundRunner(defaultSchedule(), {}, container, parent)
    , m_container(&container) {
    // Both the staff listener and the queued first attempt go through tryStart, which starts at
    // most once per runner.
    m_staff = container.listen(cloud::isStaffProvider, [this] { tryStart(); });
    connect(&container, &state::ProviderContainer::aboutToEnd, this, [this] {
        m_staff.cancel();
        m_users.cancel();
    });
    QMetaObject::invokeMethod(this, [this] { tryStart(); }, Qt::QueuedConnection); // after the first frame
}

void AdminAlertsRunner::tryStart() {
    if (m_started || !m_container || !m_container->read(cloud::isStaffProvider)) {
        return;
    }
    m_started = true;
    // Initialises the service ahead of the first notice without waiting for it here.
    spawn(
        [](std::shared_ptr<NotificationService> service) -> QCoro::Task<> { co_await service->init(); }(
            m_container->read(notificationServiceProvider)),
        u"admin alerts"_s);
    m_users = m_container->listen(cloud::recentUsersProvider, [this] { usersChanged(); });
    // Reading once right after subscribing sets the baseline if users are already loaded.
    usersChanged();
}

void AdminAlertsRunner::usersChanged() {
    if (!m_container) {
        return;
    }
    const cloud::UsersStream &users = m_container->read(cloud::recentUsersProvider);
    if (!users.hasData()) {
        return;
    }
    QSet<QString> ids;
    for (const cloud::AccountProfile &account : *users.value()) {
        ids.insert(account.uid);
    }
    // The first loaded list is the baseline. Later lists announce only uids missing from the
    // previous list, and the seen set is replaced each time, so an account that drops out and
    // comes back is announced again.
    const std::optional<QSet<QString>> previous = std::exchange(m_seen, ids);
    if (!previous) {
        return; // the accounts there at start are the baseline
    }
    const std::shared_ptr<NotificationService> service = m_container->read(notificationServiceProvider);
    for (const cloud::AccountProfile &account : *users.value()) {
        // Guest accounts are never announced.
        if (previous->contains(account.uid) || account.guest) {
            continue;
        }
        // The body shows the email alone when there is no display name.
        const QString body =
            account.displayName.isEmpty() ? account.email : account.displayName + u" — "_s + account.email;
        // The id comes from the uid's stable hash, kept between newAccountBase and newAccountBase
        // + 999, so repeated notices for one uid replace each other.
        spawn(service->show(AlertIds::newAccountBase + static_cast<int>(AlertIds::stableHash(account.uid) % 1000u),
                            u"مستخدم جديد"_s, body, AlertChannel::adminPanel),
              u"admin alerts"_s);
    }
}

// ---- PushRunner ----

runners::RunnerSchedule PushRunner::defaultSchedule() {
    // Schedules watchOnly with zero delays; this runner only reacts to the listeners in its
    // constructor.
    return {name, runners::RunnerSchedule::Kind::watchOnly, std::chrono::milliseconds(0),
            std::chrono::milliseconds(0)};
}

PushRunner::PushRunner(state::ProviderContainer &container, QObject *parent)
    : BackgroundRunner(defaultSchedule(), {}, container, parent)
    , m_container(&container) {
    auto again = [this] { reread(); };
    m_subscriptions.push_back(container.listen(cloud::authUidProvider, again));
    m_subscriptions.push_back(container.listen(cloud::myProfileProvider, again));
    m_subscriptions.push_back(container.listen(cloud::appConfigProvider, again));
    connect(&container, &state::ProviderContainer::aboutToEnd, this, [this] { m_subscriptions.clear(); });
    reread();
}

void PushRunner::reread() {
    if (!m_container) {
        return;
    }
    const cloud::UidStream &uid = m_container->read(cloud::authUidProvider);
    // Signed in means the uid stream has a value and that value holds a uid.
    const bool signedIn = uid.value() && uid.value()->has_value();
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    // Push counts as enabled only when signed in, with a profile present, and with the app config
    // loaded and its push feature on.
    m_pushEnabled = signedIn && m_container->read(cloud::myProfileProvider).has_value() && config.loaded &&
                    config.feature(u"push"_s);
}

} // namespace tavix::notifications
