/*
 * Backs the settings page: load reads the active router's stored settings and the app preferences
 * into a SettingsForm, and dirty() compares snapshot() against savedSnapshot to find unsaved
 * edits. persist validates host and port, may ask for cloud-sync consent, then hands a copy of the
 * form to writeSettings. attach subscribes to providers so the page refreshes on guest, app lock,
 * POS, config and active-router changes, reloads when another router becomes active, and takes
 * over the low-stock threshold after the alerts screen closes. Coroutines recheck QPointer self or
 * the shared m_alive flag after each await, and load uses a generation counter so only the newest
 * load lands.
 */
#include "features/settings/settings_controller.h"


#include "core/cloud/account.h"
#include "core/routers/active_router.h"
#include "core/security/router_secrets.h"
#include "core/security/secret_store.h"
#include "core/settings/app_preferences.h"
#include "core/settings/settings_store.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "features/app_lock/app_lock_controller.h"
#include "features/notifications/alert_settings.h"
#include "features/pos/pos_controller.h"
#include "features/routers/cloud_router_sync.h"
#include "features/routers/cloud_routers_sheet_controller.h"
#include "features/routers/routers_service.h"
#include "infrastructure/mikrotik/client/router_connection.h"
#include "ui/kit/snack.h"
#include "ui/theme/theme_mode.h"

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::settings_screen {

namespace {

// Only a missing key gets the fallback; a stored empty value is returned as is, so an empty
// router.user stays empty rather than becoming admin.
QString valueOr(const std::map<QString, QString> &all, const QString &key, const QString &fallback = {}) {
    const auto it = all.find(key);
    return it == all.end() ? fallback : it->second;
}

// Every snack on this page stays 4000 ms.
void snack(const QString &text, ui_kit::SnackKind kind) {
    ui_kit::AppSnack::instance().show(text, kind, 4000);
}

} // namespace

// viewContainer() may be null; attach then subscribes to nothing, and the getters return their
// defaults.
SettingsController::SettingsController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

SettingsController::SettingsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

// m_alive is shared with pending coroutines, so a load or threshold takeover still running drops
// its result instead of touching a dead object.
SettingsController::~SettingsController() {
    *m_alive = false;
}

void SettingsController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    m_subscriptions.push_back(container->listen(cloud::isGuestProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(routers::activeRouterIdProvider, [this] { onActiveRouter(); }));
    m_subscriptions.push_back(container->listen(app_lock::appLockEnabledProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(pos::posModeEnabledProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(routers::activeRouterProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(notifications::alertsScreenClosedProvider, [this] {
        spawn(takeOverThreshold(), u"settings screen: alerts threshold"_s);
    }));
    container->read(routers::activeRouterProvider);
    spawn(load(), u"settings screen: load"_s);
}

QCoro::Task<> SettingsController::takeOverThreshold() {
    // The shared flag is copied because this can resume after destruction.
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_container) {
        co_return;
    }
    const std::shared_ptr<settings::AppPreferences> preferences = m_container->read(settings::appPreferencesProvider);
    const int threshold = co_await preferences->lowStockThreshold();
    // Ignored until the first load completes, since load reads the threshold itself and would
    // overwrite it.
    if (!*alive || !m_container || !m_loaded) {
        co_return;
    }
    const QString value = QString::number(threshold);
    if (m_form.lowStock == value) {
        co_return;
    }
    // A clean page gets its snapshot refreshed so the threshold set elsewhere does not mark it
    // dirty; on a page with unsaved edits, the new value simply joins them.
    const bool clean = m_form.snapshot() == m_form.savedSnapshot;
    m_form.lowStock = value;
    if (clean) {
        m_form.savedSnapshot = m_form.snapshot();
    }
    Q_EMIT changed();
}

bool SettingsController::alive() const {
    return *m_alive && m_container;
}

bool SettingsController::guest() const {
    return m_container && m_container->read(cloud::isGuestProvider);
}

bool SettingsController::showHealthCard() const {
    // The health card needs a non-guest user, a saved host, a loaded app config and the
    // router_health_check feature.
    if (!m_container || guest() || m_form.savedHost.trimmed().isEmpty()) {
        return false;
    }
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    return config.loaded && config.feature(u"router_health_check"_s);
}

QString SettingsController::routerTileText() const {
    if (!m_container || guest()) {
        return {};
    }
    const auto &active = m_container->read(routers::activeRouterProvider);
    // Empty until the async provider has produced a value and a router exists.
    if (!active.value() || !active.value()->has_value()) {
        return {};
    }
    return u"تعديل إعدادات: "_s + (*active.value())->name;
}

bool SettingsController::dirty() const {
    // Never dirty before the first load or for a guest.
    return m_loaded && !guest() && m_form.snapshot() != m_form.savedSnapshot;
}

void SettingsController::setField(QString &field, const QString &value) {
    if (field == value) {
        return;
    }
    field = value;
    // Any real edit cancels the auto-saved state set after a connection test.
    m_autoSaved = false;
    Q_EMIT changed();
}

void SettingsController::setHost(const QString &value) {
    // The host error is cleared only on an actual change.
    if (m_form.host != value) {
        m_hostError.clear();
    }
    setField(m_form.host, value);
}

void SettingsController::setPasswordVisible(bool visible) {
    if (m_passwordVisible != visible) {
        m_passwordVisible = visible;
        Q_EMIT changed();
    }
}

int SettingsController::timeModeIndex() const {
    switch (m_form.defaultTimeMode) {
    case CardTimeMode::Usage:
        return 0;
    case CardTimeMode::Continuous:
        return 1;
    case CardTimeMode::Profile:
        return 2;
    case CardTimeMode::UsageWindow:
        // UsageWindow has no option on this page, so -1 selects none.
        break;
    }
    return -1;
}

void SettingsController::setTimeModeIndex(int index) {
    static const CardTimeMode modes[] = {CardTimeMode::Usage, CardTimeMode::Continuous, CardTimeMode::Profile};
    // Indexes 0 to 2 map to Usage, Continuous and Profile, so UsageWindow cannot be chosen here;
    // out-of-range indexes are ignored.
    if (index < 0 || index > 2 || m_form.defaultTimeMode == modes[index]) {
        return;
    }
    m_form.defaultTimeMode = modes[index];
    m_autoSaved = false;
    Q_EMIT changed();
}

QString SettingsController::timeModeHint() const {
    return card_time_mode::hint(m_form.defaultTimeMode) +
           u". السعة تُحتسب دائماً بالاستهلاك الفعلي. يمكن تغييرها لكل دفعة في الاستوديو، ويُحفظ آخر اختيار هناك كافتراضي."_s;
}

int SettingsController::themeIndex() const {
    if (!m_container) {
        // Without a container the System option (index 2) is shown.
        return 2;
    }
    switch (m_container->read(theme::themeModeProvider)->mode()) {
    case theme::ThemeMode::Light:
        return 0;
    case theme::ThemeMode::Dark:
        return 1;
    case theme::ThemeMode::System:
        break;
    }
    return 2;
}

void SettingsController::setThemeIndex(int index) {
    if (!m_container || index < 0 || index > 2) {
        return;
    }
    static const theme::ThemeMode modes[] = {theme::ThemeMode::Light, theme::ThemeMode::Dark,
                                             theme::ThemeMode::System};
    std::shared_ptr<theme::ThemeModeController> theme = m_container->read(theme::themeModeProvider);
    // The coroutine lambda takes controller and mode as parameters rather than captures, so they
    // live in its frame after the temporary lambda is gone. The theme applies at once and is not
    // part of the form.
    spawn([](std::shared_ptr<theme::ThemeModeController> controller, theme::ThemeMode mode) -> QCoro::Task<> {
        co_await controller->set(mode);
    }(theme, modes[index]),
          u"settings screen: theme"_s);
    Q_EMIT changed();
}

QString SettingsController::connectionMode() const {
    return mikrotik::RouterConnectionModes::storedText(m_form.connectionMode);
}

QString SettingsController::apiPortNote() const {
    // Shows the default port for an empty field: 8729 with TLS, 8728 without.
    return m_form.tls ? u"فارغ = 8729 (api-ssl)."_s : u"فارغ = 8728."_s;
}

QString SettingsController::apiPortError() const {
    return m_form.apiPortInvalid() ? u"منفذ غير صالح (1 - 65535)"_s : QString();
}

bool SettingsController::showAppLockEntry() const {
    return m_container && m_container->read(app_lock::appLockEnabledProvider);
}

bool SettingsController::showPosEntry() const {
    return m_container && m_container->read(pos::posModeEnabledProvider);
}

void SettingsController::useDiscoveredAddress(const QString &address) {
    // setHost clears the error only on change; here it is cleared and changed() sent even for the
    // same address.
    setHost(address);
    m_hostError.clear();
    Q_EMIT changed();
}

void SettingsController::onActiveRouter() {
    // m_routerIdAtLoad is unset until the first load finishes, so earlier switches are left to
    // that load.
    if (!m_container || !m_routerIdAtLoad) {
        return;
    }
    const auto &active = m_container->read(routers::activeRouterIdProvider);
    if (!active.hasData() || *active.value() == *m_routerIdAtLoad) {
        return;
    }
    // Another router became active: the page shows that router's values, unsaved edits dropped.
    m_routerIdAtLoad = *active.value();
    m_form = SettingsForm();
    m_loaded = false;
    m_loadError.clear();
    m_hostError.clear();
    m_autoSaved = false;
    m_statusText.reset();
    Q_EMIT changed();
    // The new load bumps the generation, so a load still running for the previous router is
    // discarded.
    spawn(load(), u"settings screen: reload"_s);
}

QCoro::Task<> SettingsController::load() {
    QPointer<SettingsController> self(this);
    std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    // A newer load increments m_loadGeneration, which makes this one drop its result at the check
    // below.
    const quint64 generation = ++m_loadGeneration;
    if (!container) {
        co_return;
    }
    SettingsForm form;
    std::optional<QString> routerId;
    QString error;
    QString keyringNotice;
    try {
        std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
        std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
        const bool guest = container->read(cloud::isGuestProvider);
        routerId = co_await store->routerId();
        const std::map<QString, QString> all = co_await store->all();
        form.host = valueOr(all, u"router.host"_s);
        form.user = valueOr(all, u"router.user"_s, u"admin"_s);
        // TLS is on only for a stored "1"; any other value means off.
        form.tls = valueOr(all, u"router.tls"_s) == u"1"_s;
        const auto mode = all.find(u"router.connectionMode"_s);
        form.connectionMode =
            SettingsForm::modeFromStored(mode == all.end() ? std::nullopt : std::optional<QString>(mode->second));
        // A stored port is kept only when it parses; otherwise the field shows empty, meaning the
        // default.
        const std::optional<int> port = mikrotik::parsePort(valueOr(all, u"router.apiPort"_s));
        form.apiPort = port ? QString::number(*port) : QString();
        form.networkName = valueOr(all, u"network.name"_s);
        form.phone = valueOr(all, u"network.phone"_s);
        form.currency = valueOr(all, u"finance.currency"_s, u"ج"_s);
        form.cardPrefix = valueOr(all, u"ids.card_prefix"_s, u"MO"_s);
        form.operatorName = valueOr(all, u"audit.actor"_s, u"admin"_s);
        form.savedHost = form.host;
        form.loadedRestPin = valueOr(all, u"router.certSha256"_s);
        form.loadedApiPin = valueOr(all, u"router.apiCertSha256"_s);
        form.savedSignature = form.signature(form.savedHost.trimmed());
        const int threshold = co_await preferences->lowStockThreshold();
        form.lowStock = QString::number(threshold);
        const int days = co_await preferences->expiredDeleteDays();
        form.deleteDays = QString::number(days);
        form.defaultTimeMode = co_await preferences->defaultTimeMode();
        // A guest sees no host and a default user, and the stored password is never read.
        if (guest) {
            form.host.clear();
            form.savedHost.clear();
            form.user = u"admin"_s;
        } else {
            form.password = co_await container->read(security::routerSecretsProvider)->readPassword();
        }
        keyringNotice = co_await security::keyringNoticeOf(container->read(security::secretStoreProvider));
    } catch (...) {
        // Any failure keeps what was read so far plus the defaults; the load still completes, so
        // the page stays usable and shows the error.
        error = u"تعذر قراءة بعض الإعدادات: "_s + userErrorText(std::current_exception());
    }
    // The result is dropped when the controller is gone or a newer load has started.
    if (!*alive || !self || generation != m_loadGeneration) {
        co_return;
    }
    m_form = form;
    m_form.savedSnapshot = m_form.snapshot();
    // Set only by the first load; onActiveRouter updates it for later reloads.
    if (!m_routerIdAtLoad) {
        m_routerIdAtLoad = routerId;
    }
    m_loadError = error;
    m_keyringNotice = keyringNotice;
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<bool> SettingsController::persist() {
    QPointer<SettingsController> self(this);
    // m_saving makes a second save return false while a write is running.
    if (m_saving || !m_container) {
        co_return false;
    }
    if (cloud::blockGuest(*m_container)) {
        co_return false;
    }
    if (m_form.takeApiPortFromHost()) {
        Q_EMIT changed();
    }
    QString error;
    const std::optional<QString> host = m_form.normalizedHost(&error);
    // An invalid host is shown both under the field and as a snack, and nothing is written.
    if (!host) {
        m_hostError = error;
        Q_EMIT changed();
        snack(error.isEmpty() ? u"عنوان الراوتر غير صالح"_s : error, ui_kit::SnackKind::Error);
        co_return false;
    }
    m_hostError.clear();
    if (m_form.apiPortInvalid()) {
        snack(u"منفذ API غير صالح (1 - 65535)"_s, ui_kit::SnackKind::Error);
        co_return false;
    }
    std::shared_ptr<routers::CloudRouterSync> sync = m_container->read(routers::cloudRouterSyncProvider);
    bool ask = false;
    try {
        // An unreadable answer counts as no need to ask.
        ask = co_await sync->needsConsent();
    } catch (...) {
        // An unreadable answer is asked again on the next save.
    }
    if (!self || !m_container) {
        co_return false;
    }
    if (ask) {
        const int answer = co_await askConsent();
        if (!self || !m_container) {
            co_return false;
        }
        // Answers 1 and 2 store consent, 2 as granted; any other answer stores nothing, and the
        // save still goes ahead.
        if (answer == 1 || answer == 2) {
            try {
                co_await sync->setConsent(answer == 2);
            } catch (...) {
                // Not stored: the question comes again with the next save.
            }
            if (!self || !m_container) {
                co_return false;
            }
        }
    }
    m_saving = true;
    // The normalized host replaces the typed one before the write, so the page shows what is
    // stored.
    m_form.host = *host;
    Q_EMIT changed();
    try {
        QString routerName;
        try {
            // A failure leaves the router name empty, which pushCloud then passes on.
            const std::optional<routers::RouterEntry> active =
                co_await m_container->future(routers::activeRouterProvider);
            routerName = active ? active->name : QString();
        } catch (...) {
        }
        std::function<void()> pushCloud = [sync, routerName] { sync->pushActive(routerName); };
        QCoro::Task<> writing =
            writeSettings(*m_container, std::make_shared<const SettingsForm>(m_form), *host, pushCloud);
        co_await std::move(writing);
    } catch (...) {
        const QString text = u"تعذر الحفظ: "_s + userErrorText(std::current_exception());
        if (self) {
            snack(text, ui_kit::SnackKind::Error);
            m_saving = false;
            Q_EMIT changed();
        }
        co_return false;
    }
    if (!self) {
        co_return true;
    }
    // Recording the saved values makes dirty() false.
    m_form.savedHost = *host;
    m_form.savedSignature = m_form.signature(*host);
    m_form.savedSnapshot = m_form.snapshot();
    m_saving = false;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> SettingsController::saveAndClose() {
    QPointer<SettingsController> self(this);
    // The page closes only after a successful save.
    const bool saved = co_await persist();
    if (saved && self) {
        snack(u"تم الحفظ"_s, ui_kit::SnackKind::Success);
        Q_EMIT closeRequested();
    }
}

void SettingsController::save() {
    spawn(saveAndClose(), u"settings screen: save"_s);
}

void SettingsController::requestClose() {
    // A dirty page asks first through leaveRequested; answerLeave receives the reply.
    if (dirty()) {
        Q_EMIT leaveRequested();
    } else {
        Q_EMIT closeRequested();
    }
}

void SettingsController::answerLeave(int answer) {
    if (answer == 1) {
        // Answer 1 discards by marking the form clean and closing; the edits are not written.
        // Answer 2 saves and closes; any other answer stays on the page.
        m_form.savedSnapshot = m_form.snapshot();
        Q_EMIT changed();
        Q_EMIT closeRequested();
    } else if (answer == 2) {
        save();
    }
}

QCoro::Task<int> SettingsController::askConsent() {
    m_askingConsent = true;
    m_consentAnswer.reset();
    Q_EMIT consentRequested();
    // A handler connected directly may answer during the emit above; the signal would then already
    // be gone, so the stored answer is returned instead of waiting forever.
    if (m_consentAnswer) {
        co_return *m_consentAnswer;
    }
    const int answer = co_await qCoro(this, &SettingsController::consentAnswered);
    co_return answer;
}

void SettingsController::answerConsent(int answer) {
    // Ignored when no question is pending, so a late or repeated answer is dropped.
    if (!m_askingConsent) {
        return;
    }
    m_askingConsent = false;
    m_consentAnswer = answer;
    Q_EMIT consentAnswered(answer);
}

void SettingsController::importCloudRouter(const QVariantMap &copy) {
    importFromAccount(routers::cloudCopyFromMap(copy));
}

void SettingsController::importFromAccount(const cloud::CloudRouterProfile &copy) {
    if (guest()) {
        return;
    }
    m_form.host = copy.address;
    m_form.user = copy.username;
    m_form.tls = copy.useTls;
    // An API port below 1 leaves the field empty, meaning the default port.
    m_form.apiPort = copy.apiPort >= 1 ? QString::number(copy.apiPort) : QString();
    m_form.connectionMode = mikrotik::RouterConnectionModes::parse(copy.connectionMode);
    // The password is cleared, so the user must type one before saving.
    m_form.password.clear();
    m_hostError.clear();
    m_autoSaved = false;
    Q_EMIT changed();
    snack(u"استُوردت بيانات الاتصال — أدخل كلمة مرور الراوتر ثم احفظ"_s, ui_kit::SnackKind::Info);
}

void SettingsController::setStatus(std::optional<QString> text, bool success) {
    // Every status update notifies the view.
    m_statusText = std::move(text);
    m_statusSuccess = success;
    Q_EMIT changed();
}

} // namespace tavix::settings_screen
