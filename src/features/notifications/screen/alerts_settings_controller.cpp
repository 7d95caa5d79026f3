/*
 * Backs the alerts settings screen. Attaching listens to guest state and app config to re-emit
 * changed, then load reads the stored alert settings and low-stock threshold and refreshes the
 * notification permission. Setters build a changed copy of the shown settings for update, which
 * shows it at once, saves it, bumps alertSettingsVersionProvider, and on failure rolls back and
 * shows a snack; threshold steps follow the same pattern through the app preferences. Permission
 * requests and test sends hold m_busy while they run. Each coroutine keeps a QPointer to the
 * controller and checks it after awaits, because the controller may be destroyed while it waits.
 */
#include "features/notifications/screen/alerts_settings_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/app_config.h"
#include "core/settings/app_preferences.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "features/notifications/alerts_engine.h"
#include "features/notifications/notification_service.h"
#include "ui/kit/snack.h"

using namespace Qt::StringLiterals;

namespace tavix::notifications {

namespace {
// Shared prefix for failed-save snacks; update and storeThreshold both append the error's user
// text.
const QString saveFailed = u"تعذر الحفظ: "_s;

// Maps each permission to a fixed lowercase key; unsupported and any unlisted value fall through
// to "unsupported".
QString permissionName(NotificationPermission permission) {
    switch (permission) {
    case NotificationPermission::granted:
        return u"granted"_s;
    case NotificationPermission::denied:
        return u"denied"_s;
    case NotificationPermission::unknown:
        return u"unknown"_s;
    case NotificationPermission::unsupported:
        break;
    }
    return u"unsupported"_s;
}
} // namespace

AlertsSettingsController::AlertsSettingsController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

AlertsSettingsController::AlertsSettingsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

// Adds one to alertsScreenClosedProvider so shared state counts screen closings; skipped if the
// container is gone, which the QPointer reports as null.
AlertsSettingsController::~AlertsSettingsController() {
    if (m_container) {
        m_container->setState(alertsScreenClosedProvider, m_container->read(alertsScreenClosedProvider) + 1);
    }
}

// A null container leaves the controller detached, with no subscriptions and no load; later reads
// check m_container. Subscriptions are stored in m_subscriptions and kept for the controller's
// life.
void AlertsSettingsController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // Guest or config changes only re-emit changed, so views re-read guest() and extraShown().
    auto again = [this] { Q_EMIT changed(); };
    m_subscriptions.push_back(container->listen(cloud::isGuestProvider, again));
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, again));
    spawn(load(), u"alerts settings: load"_s);
}

bool AlertsSettingsController::guest() const { return m_container && m_container->read(cloud::isGuestProvider); }

// A threshold of 0 means off and gets the disabled text; e.g. 5 gives the prefix, "5", then the
// suffix.
QString AlertsSettingsController::thresholdText() const {
    return m_threshold > 0 ? u"التنبيه عند أقل من "_s + QString::number(m_threshold) + u" كارت"_s
                           : u"الحد: معطّل (0)"_s;
}

QString AlertsSettingsController::leadText() const {
    return u"التنبيه قبل الانتهاء بـ "_s + QString::number(leadMinutes()) + u" دقيقة"_s;
}

// False without a container, and false until the app config has loaded with its card_expiry_alert
// feature on.
bool AlertsSettingsController::extraShown() const {
    if (!m_container) {
        return false;
    }
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    return config.loaded && config.feature(u"card_expiry_alert"_s);
}

// Empty until the first permission refresh sets m_permission.
QString AlertsSettingsController::permission() const {
    return m_permission ? permissionName(*m_permission) : QString();
}

QString AlertsSettingsController::permissionLabel() const {
    return m_permission ? notifications::permissionLabel(*m_permission) : QString();
}

// Keeps the label's text before " — " as the short pill; e.g. "A — B" gives "A", and a label
// without the dash is returned whole.
QString AlertsSettingsController::permissionPill() const {
    const QString label = permissionLabel();
    const qsizetype dash = label.indexOf(u" — "_s);
    return dash < 0 ? label : label.left(dash);
}

// An empty optional equals neither value, so the allow button stays hidden until the permission is
// known.
bool AlertsSettingsController::allowShown() const {
    return m_permission == NotificationPermission::denied || m_permission == NotificationPermission::unknown;
}

// An empty m_permission is not unsupported, so the test is enabled before the first refresh unless
// busy.
bool AlertsSettingsController::testEnabled() const {
    return !m_busy && m_permission != NotificationPermission::unsupported;
}

// The current snack is hidden first so the new text replaces it; m_lastSnack keeps the text and
// the snack signal passes it on.
void AlertsSettingsController::showSnack(const QString &text) {
    m_lastSnack = text;
    ui_kit::AppSnack &snacks = ui_kit::AppSnack::instance();
    snacks.hide();
    snacks.show(text, ui_kit::SnackKind::Info);
    Q_EMIT snack(text);
}

// Both QPointers are taken before the first await; members are touched only while self still
// lives.
QCoro::Task<> AlertsSettingsController::load() {
    QPointer<AlertsSettingsController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    bool loadedOk = false;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<AlertSettingsRepository> repository = container->read(alertSettingsRepositoryProvider);
        const std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
        // Settings load before the threshold; a throw in either skips both assignments, so
        // m_settings stays empty and every setter does nothing.
        const AlertSettings settings = co_await repository->load();
        const int threshold = co_await preferences->lowStockThreshold();
        if (self) {
            m_settings = settings;
            m_threshold = threshold;
            Q_EMIT changed();
        }
        loadedOk = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure keeps earlier values and sets m_loadError to a fixed prefix plus the error text.
    if (failure && self) {
        m_loadError = u"تعذر تحميل الإعدادات: "_s + userErrorText(failure);
        Q_EMIT changed();
    }
    if (!self && loadedOk) {
        co_return;
    }
    // The permission is refreshed whether or not loading failed, as long as the controller lives.
    if (self) {
        co_await runRefreshPermission();
    }
}

QCoro::Task<> AlertsSettingsController::runRefreshPermission() {
    QPointer<AlertsSettingsController> self(this);
    if (!m_container) {
        co_return;
    }
    const std::shared_ptr<NotificationService> service = m_container->read(notificationServiceProvider);
    NotificationPermission permission = NotificationPermission::unknown;
    try {
        permission = co_await service->permissionStatus();
    } catch (...) {
        // Any service error reads as unknown, which makes allowShown true.
        permission = NotificationPermission::unknown;
    }
    if (self) {
        m_permission = permission;
        Q_EMIT changed();
    }
}

// Skipped while busy, since the running request or test refreshes the permission itself.
void AlertsSettingsController::refreshPermission() {
    if (!m_busy) {
        spawn(runRefreshPermission(), u"alerts settings: permission"_s);
    }
}

// Returns at once if settings never loaded; otherwise the new value is shown before the save
// completes.
QCoro::Task<> AlertsSettingsController::update(AlertSettings next) {
    QPointer<AlertsSettingsController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    if (!container || !m_settings) {
        co_return;
    }
    const AlertSettings before = *m_settings;
    m_settings = next;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<AlertSettingsRepository> repository = container->read(alertSettingsRepositoryProvider);
        co_await repository->save(next);
        if (container) {
            // The version bump happens only after a successful save and only while the container
            // exists, so listeners of it see saved settings.
            container->setState(alertSettingsVersionProvider, container->read(alertSettingsVersionProvider) + 1);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        // A later change may have been shown meanwhile; only this one's value is taken back.
        if (m_settings == next) {
            m_settings = before;
            Q_EMIT changed();
        }
        // The snack shows even when the rollback was skipped because a newer value is on screen.
        showSnack(saveFailed + userErrorText(failure));
    }
}

namespace {
// Yields nullopt while no settings are shown, which turns every setter into a no-op before a
// successful load.
template <typename Change> std::optional<AlertSettings> changedCopy(const std::optional<AlertSettings> &shown,
                                                                    Change change) {
    if (!shown) {
        return std::nullopt;
    }
    AlertSettings copy = *shown;
    change(copy);
    return copy;
}
} // namespace

void AlertsSettingsController::setMuteAll(bool on) {
    if (!mutable_()) {
        return;
    }
    if (auto next = changedCopy(m_settings, [on](AlertSettings &s) { s.muteAll = on; })) {
        spawn(update(*next), u"alerts settings: save"_s);
    }
}

// Expands to one setter per field: check editable(), copy the shown settings with that field set,
// and spawn update.
#define TAVIX_ALERT_SWITCH(setter, field)                                                                  \
    void AlertsSettingsController::setter(bool on) {                                                       \
        if (!editable()) {                                                                                  \
            return;                                                                                         \
        }                                                                                                   \
        if (auto next = changedCopy(m_settings, [on](AlertSettings &s) { s.field = on; })) {                \
            spawn(update(*next), u"alerts settings: save"_s);                                               \
        }                                                                                                   \
    }
TAVIX_ALERT_SWITCH(setRouterStatus, routerStatus)
TAVIX_ALERT_SWITCH(setLowStock, lowStock)
TAVIX_ALERT_SWITCH(setDailySummary, dailySummary)
TAVIX_ALERT_SWITCH(setCardExpiry, cardExpiry)
#undef TAVIX_ALERT_SWITCH

void AlertsSettingsController::setSummaryTime(int hour, int minute) {
    // Out-of-range times are dropped silently; e.g. hour 24 or minute 60 returns without a save.
    if (!editable() || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return;
    }
    if (auto next = changedCopy(m_settings, [=](AlertSettings &s) {
            s.summaryHour = hour;
            s.summaryMinute = minute;
        })) {
        spawn(update(*next), u"alerts settings: save"_s);
    }
}

void AlertsSettingsController::leadPlus() {
    if (!editable()) {
        return;
    }
    // The lead moves in steps of 5 minutes; e.g. 15 becomes 20. No upper bound is checked here.
    if (auto next = changedCopy(m_settings, [](AlertSettings &s) { s.cardExpiryLeadMinutes += 5; })) {
        spawn(update(*next), u"alerts settings: save"_s);
    }
}

void AlertsSettingsController::leadMinus() {
    if (!leadMinusEnabled()) {
        return;
    }
    if (auto next = changedCopy(m_settings, [](AlertSettings &s) { s.cardExpiryLeadMinutes -= 5; })) {
        spawn(update(*next), u"alerts settings: save"_s);
    }
}

void AlertsSettingsController::thresholdPlus() {
    if (editable()) {
        spawn(storeThreshold(thresholdUp(m_threshold)), u"alerts settings: threshold"_s);
    }
}

void AlertsSettingsController::thresholdMinus() {
    if (thresholdMinusEnabled()) {
        spawn(storeThreshold(thresholdDown(m_threshold)), u"alerts settings: threshold"_s);
    }
}

QCoro::Task<> AlertsSettingsController::storeThreshold(int value) {
    QPointer<AlertsSettingsController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        co_return;
    }
    // Negative values are clamped, e.g. -5 is stored as 0, which thresholdText shows as off.
    value = std::max(value, 0);
    const int before = m_threshold;
    m_threshold = value;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
        co_await preferences->setLowStockThreshold(value);
        if (container) {
            // Invalidating lowStockThresholdProvider makes its readers fetch the new value.
            container->invalidate(settings::lowStockThresholdProvider);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        // As in update, the rollback only happens if no later step replaced this value.
        if (m_threshold == value) {
            m_threshold = before;
            Q_EMIT changed();
        }
        showSnack(saveFailed + userErrorText(failure));
    }
}

void AlertsSettingsController::requestPermission() {
    if (!m_busy) {
        spawn(runRequestPermission(), u"alerts settings: permission request"_s);
    }
}

QCoro::Task<> AlertsSettingsController::runRequestPermission() {
    QPointer<AlertsSettingsController> self(this);
    if (!m_container) {
        co_return;
    }
    const std::shared_ptr<NotificationService> service = m_container->read(notificationServiceProvider);
    // Busy is set before awaiting and cleared afterwards while the controller lives, blocking
    // refresh, request and test meanwhile.
    m_busy = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        const bool granted = co_await service->requestPermission();
        if (self) {
            // Re-reads the status after the request so the pill and buttons match what the system
            // now reports.
            co_await runRefreshPermission();
        }
        if (self) {
            showSnack(granted ? u"تم السماح بالإشعارات"_s : u"لم يُمنح الإذن — يمكنك تفعيله من إعدادات النظام"_s);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_busy = false;
        Q_EMIT changed();
    }
    if (failure) {
        std::rethrow_exception(failure); // to the handler of uncaught errors, without a snack
    }
}

void AlertsSettingsController::sendTest() {
    if (testEnabled()) {
        spawn(runSendTest(), u"alerts settings: test"_s);
    }
}

QCoro::Task<> AlertsSettingsController::runSendTest() {
    QPointer<AlertsSettingsController> self(this);
    if (!m_container) {
        co_return;
    }
    const std::shared_ptr<NotificationService> service = m_container->read(notificationServiceProvider);
    m_busy = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        // A false init ends with a snack and no permission prompt.
        if (!co_await service->init()) {
            if (self) {
                showSnack(u"الإشعارات غير مدعومة على هذه المنصة"_s);
            }
        } else {
            NotificationPermission permission = co_await service->permissionStatus();
            // Asks only when not granted and stores the fresh status; only denied stops the test,
            // so unknown after asking still sends it.
            if (permission != NotificationPermission::granted) {
                co_await service->requestPermission();
                permission = co_await service->permissionStatus();
                if (self) {
                    m_permission = permission;
                    Q_EMIT changed();
                }
            }
            if (permission == NotificationPermission::denied) {
                if (self) {
                    showSnack(u"الإشعارات مرفوضة — فعّلها من إعدادات النظام ثم أعد المحاولة"_s);
                }
            } else {
                co_await AlertsEngine::sendTest(service);
                if (self) {
                    showSnack(u"أُرسل إشعار تجريبي"_s);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike runRequestPermission, errors here end as a snack and are not rethrown; busy is still
    // cleared below.
    if (failure && self) {
        showSnack(u"تعذر إرسال الإشعار: "_s + userErrorText(failure));
    }
    if (self) {
        m_busy = false;
        Q_EMIT changed();
    }
}

} // namespace tavix::notifications
