/*
 * Builds the gallery pages for the gate, home, app-lock and settings screens, each with a setup
 * callback that builds a fresh scene and, for some, an action run on the loaded QML root.
 * freshScene first tears down the previous scene with endShellScene, then makes a new provider
 * container whose database provider opens, hangs or fails on demand, with cloud, profile and
 * config providers fixed to a signed-in operator. It then registers the container as the view
 * container and with EmergencyLockController. Page setups adjust that container further: router
 * status, emergency lock, saved router settings, account copies or discovery options. Only one
 * scene exists at a time, held in a function-local static that openScene also hands to the other
 * page files.
 */
#include "gallery_pages.h"

#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/db/app_database.h"
#include "core/security/emergency_lock.h"
#include "core/security/emergency_lock_controller.h"
#include "core/settings/app_preferences.h"
#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "domain/router_status/system_monitor.h"
#include "features/app_lock/app_lock_controller.h"
#include "features/routers/cloud_router_sync.h"
#include "features/routers/discovery_options.h"
#include "features/settings/settings_controller.h"
#include "features/showcase/showcase_providers.h"
#include "mndp_responder.h"

#include <QDir>
#include <QQuickItem>
#include <QStandardPaths>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

// The container of the page being drawn, over a scratch database of its own.
struct Scene {
    // Owns the provider container of the current page; endShellScene unregisters it from the view
    // and the lock controller before destroying it, and destroys it before the database is closed.
    std::unique_ptr<state::ProviderContainer> container;
    // Set only for Database::open scenes and left null for the opening and failed states, which is
    // why endShellScene checks it before closing.
    std::shared_ptr<db::AppDatabase> database;
};

// A function-local static, so every call, including through openScene from other page files,
// reaches the same single scene.
Scene &scene() {
    static Scene current;
    return current;
}

// Each call returns a new file in a per-process temporary folder, so no scene reuses an earlier
// page's data; for example the third open scene of process 4242 gets
// tavix-gallery-4242/scene-3.db. The counter is static and never reset during the run.
QString scratchDatabase() {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(u"tavix-gallery-"_s + QString::number(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    static int count = 0;
    return QDir(folder).filePath(u"scene-"_s + QString::number(++count) + u".db"_s);
}

// Chooses how the overridden database provider behaves: opening keeps it pending, failed makes it
// throw, and open hands back a real scratch database.
enum class Database { opening, failed, open };

} // namespace

// Clears both global container registrations first so nothing can reach the container while it is
// destroyed, then closes the database and blocks until the close completes. With no current scene,
// resetting an empty container pointer does nothing and the database branch is skipped.
void endShellScene() {
    state::setViewContainer(nullptr);
    security::EmergencyLockController::setContainer(nullptr);
    Scene &current = scene();
    current.container.reset();
    if (current.database) {
        QCoro::waitFor(current.database->close());
        current.database.reset();
    }
}

namespace {

// A fresh container in the given database state, signed in as an operator with onboarding done.
state::ProviderContainer &freshScene(Database database, bool cloudReady = true) {
    // The previous scene must be fully torn down first, since the static Scene is overwritten
    // below.
    endShellScene();
    Scene &current = scene();
    current.container = std::make_unique<state::ProviderContainer>();
    state::ProviderContainer &c = *current.container;
    if (database == Database::open) {
        // Blocks until the scratch file is open, so the provider override below can return it
        // without waiting.
        current.database = QCoro::waitFor(db::AppDatabase::openAt(scratchDatabase()));
    }
    // Copied into the lambda by value, so the override holds its own reference; it is null for the
    // opening and failed states.
    std::shared_ptr<db::AppDatabase> opened = current.database;
    c.overrideWith(db::appDatabaseProvider,
                   [database, opened](state::Ref &) -> QCoro::Task<std::shared_ptr<db::AppDatabase>> {
                       if (database == Database::opening) {
                           // An hour-long sleep keeps the provider pending for the whole capture,
                           // so the root gate stays on its loading state as the splash page needs.
                           co_await AppClock::system()->sleep(std::chrono::hours(1));
                       }
                       if (database == Database::failed) {
                           // The provider fails with this StateError, which the db-error page
                           // displays through the root gate.
                           throw StateError(u"unable to open database file: /home/user/.local/share/Tavix/TavixPro/tavixdesk.db"_s);
                       }
                       co_return opened;
                   });
    // Only the cloud-setup page passes false here.
    c.overrideWithValue(cloud::firebaseReadyProvider, cloudReady);
    // The uid u1 matches the owner that accountCopies saves routers for.
    c.overrideWithValue(cloud::authUidProvider, cloud::UidStream::data(u"u1"_s));
    c.overrideWithValue(cloud::myProfileStreamProvider, cloud::ProfileStream::data(cloud::AccountProfile{}));
    cloud::AppConfig config;
    // The app_lock feature is on by default; app-lock-settings replaces the whole config to show
    // it off.
    config.features[u"app_lock"_s] = true;
    config.loaded = true;
    c.overrideWithValue(cloud::appConfigProvider, config);
    showcase::installShowcase(c);
    if (database == Database::open) {
        // Only done with a real database, because the preferences are stored there; marking
        // onboarding done lets the root gate pass beyond onboarding.
        QCoro::waitFor(c.read(settings::appPreferencesProvider)->setOnboardingDone());
    }
    // Registered last, after every override, so screens that read the view container see the
    // finished setup.
    state::setViewContainer(&c);
    security::EmergencyLockController::setContainer(&c);
    return c;
}

} // namespace

// Used by the other page files to get an open-database scene.
state::ProviderContainer &openScene(bool cloudReady) { return freshScene(Database::open, cloudReady); }

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
// The frame's properties: the screen URL to load inside it and an empty snack message.
QVariantMap screen(const char *url) { return {{u"screen"_s, QUrl(QString::fromLatin1(url))}, {u"snack"_s, QString()}}; }

// Pages on root go through the gates; pages on shell load the home shell directly.
const char *const root = "qrc:/Tavix/Gates/Root.qml";
const char *const shell = "qrc:/Tavix/Home/HomeShell.qml";

// The router status as the poller would publish it; the poller itself does not run here.
void showStatus(state::ProviderContainer &c, router_status::SystemStatus status) {
    // Replaces the monitor provider with a fixed value, so the page shows exactly this status.
    c.overrideWithValue(router_status::systemMonitorProvider, std::move(status));
}

// A connected demo status; the other fields keep their defaults.
router_status::SystemStatus demoStatus() {
    router_status::SystemStatus status;
    status.isDemo = true;
    status.connected = true;
    return status;
}

// Three combinations are used: (false, false) gives connecting, with no update time and no error;
// (true, true) gives connected, with identity, API mode and 14 known active users; (false, true)
// gives offline, with an update time and a timeout message. An unpolled but connected status is
// never requested.
router_status::SystemStatus routerStatus(bool connected, bool polled) {
    router_status::SystemStatus status;
    status.displayName = u"192.168.88.1"_s;
    status.connected = connected;
    if (polled) {
        status.updatedAt = QDateTime::currentDateTime();
    }
    if (connected) {
        status.identity = u"Cafe-Router"_s;
        status.mode = u"API"_s;
        status.activeUsers = 14;
        status.activeKnown = true;
    } else if (polled) {
        status.lastError = u"انتهت مهلة الاتصال بالراوتر"_s;
    }
    return status;
}

void lockEmergency(state::ProviderContainer &c) {
    // Blocks until the emergency lock, with its reason text, has been applied, before the page is
    // drawn.
    QCoro::waitFor(c.read(security::emergencyLockProvider)->lock(u"صيانة"_s));
}

// The settings page of router r1, connected over TLS to a saved host.
void configuredRouter(state::ProviderContainer &c) {
    // Each key is written and awaited in turn, so the settings screen reads a complete router
    // configuration for r1.
    std::shared_ptr<settings::SettingsStore> store = c.read(settings::settingsStoreProvider);
    for (const auto &[key, value] : std::vector<std::pair<QString, QString>>{
             {u"router.host"_s, u"192.168.88.1"_s}, {u"router.user"_s, u"admin"_s}, {u"router.tls"_s, u"1"_s},
             {u"router.connectionMode"_s, u"api"_s}, {u"network.name"_s, u"واي فاي الحي"_s},
             {u"network.phone"_s, u"0100 123 4567"_s}}) {
        QCoro::waitFor(store->set(key, value));
    }
}

// MNDP answers on loopback for the discovery sheet: a named router and one without an identity.
void answerDiscovery(state::ProviderContainer &c, bool answer, std::chrono::milliseconds listen) {
    using routersim::MndpResponder;
    // Static so the responder outlives setup and keeps answering while the page is drawn;
    // assigning a new one destroys the previous page's responder.
    static std::unique_ptr<MndpResponder> responder;
    responder = std::make_unique<MndpResponder>(
        answer ? QList<QByteArray>{MndpResponder::announcement("Office-Gateway", 0xc0a85801, "hAP ac2", "7.15.3 (stable)"),
                                   MndpResponder::announcement({}, 0xc0a8580a, "RB750Gr3", "7.15.3 (stable)")}
               : QList<QByteArray>{});
    mikrotik::net::DiscoveryOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    // Port 0 lets the system choose any free local port.
    options.bindPort = 0;
    options.target = QHostAddress::LocalHost;
    // Requests go to the responder's own port on loopback, so no real network is probed.
    options.targetPort = responder->port();
    options.requestGap = std::chrono::milliseconds(20);
    // The listen time picks the sheet's state: an hour keeps it searching, 100 ms ends with no
    // answers, 200 ms ends after the two answers arrive.
    options.listenTime = listen;
    // An empty candidate list leaves the loopback responder as the only target.
    options.probeCandidates = QStringList{};
    c.overrideWithValue(routers::discoveryOptionsProvider, options);
}

// Finds the settings screen by object name; returns null when the page has not created it, and
// every action below then does nothing.
QQuickItem *settingsScreen(QQuickItem *root) { return root->findChild<QQuickItem *>(u"settingsScreen"_s); }

// Edits two fields through the screen's controller so the page shows unsaved changes; 70000 lies
// outside the 0 to 65535 port range.
void makeDirty(QQuickItem *root) {
    if (QQuickItem *page = settingsScreen(root)) {
        auto *controller = page->property("controller").value<settings_screen::SettingsController *>();
        controller->setNetworkName(u"واي فاي الحي — الفرع"_s);
        controller->setApiPort(u"70000"_s);
    }
}

void openDiscovery(QQuickItem *root) {
    if (QQuickItem *page = settingsScreen(root)) {
        QVariant sheet;
        // Calls the QML function that opens the sheet; the returned sheet value is not used.
        QMetaObject::invokeMethod(page, "openDiscovery", Q_RETURN_ARG(QVariant, sheet));
    }
}

void openAccountRouters(QQuickItem *root) {
    if (QQuickItem *page = settingsScreen(root)) {
        QVariant sheet;
        QMetaObject::invokeMethod(page, "openAccountRouters", Q_RETURN_ARG(QVariant, sheet));
    }
}

void askConsent(QQuickItem *root) {
    if (QQuickItem *page = settingsScreen(root)) {
        auto *controller = page->property("controller").value<settings_screen::SettingsController *>();
        // Emits the signal directly so the consent prompt appears without going through the flow
        // that would normally raise it.
        Q_EMIT controller->consentRequested();
    }
}

// Two connections kept in the account, one over TLS.
void accountCopies(state::ProviderContainer &c, bool consent) {
    // The stored preference follows consent; with consent false no copies are saved, which gives
    // the empty account-routers page.
    QCoro::waitFor(c.read(settings::appPreferencesProvider)->setCloudRouterSync(consent));
    std::shared_ptr<cloud::AccountRepository> repository = c.read(cloud::accountRepositoryProvider);
    cloud::CloudRouterProfile office;
    office.id = u"r1"_s;
    office.name = u"راوتر المكتب"_s;
    office.address = u"192.168.88.1"_s;
    office.username = u"admin"_s;
    office.useTls = true;
    office.apiPort = 8729;
    office.updatedAt = QDateTime(QDate(2026, 3, 14), QTime(18, 30), Qt::UTC);
    // Starts as a copy of office and keeps its update time, changing only the fields below.
    cloud::CloudRouterProfile shop = office;
    shop.id = u"r2"_s;
    shop.name = u"محل الشارع الرئيسي"_s;
    shop.address = u"10.10.0.1:8728"_s;
    shop.username = u"cards"_s;
    shop.useTls = false;
    // Port 0 with the port written in the address, unlike office's explicit TLS port.
    shop.apiPort = 0;
    if (consent) {
        QCoro::waitFor(repository->saveMyRouter(u"u1"_s, office));
        QCoro::waitFor(repository->saveMyRouter(u"u1"_s, shop));
    }
}

const char *const settingsPage = "qrc:/Tavix/Settings/SettingsScreen.qml";

// Every page rebuilds its scene from scratch; the optional action then runs on the loaded root to
// dirty the form, open a sheet or raise the consent prompt.
std::vector<Page> settingsPages() {
    return {
        {u"settings-guest"_s, frame(), screen(settingsPage), 1400,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             cloud::AccountProfile profile;
             profile.guest = true;
             // Replaces the signed-in operator's profile with a guest one after the scene is
             // built.
             c.setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>(profile));
         }},
        {u"settings"_s, frame(), screen(settingsPage), 2300, [] { configuredRouter(freshScene(Database::open)); }},
        {u"settings-dirty"_s, frame(), screen(settingsPage), 1100, [] { configuredRouter(freshScene(Database::open)); },
         makeDirty},
        {u"settings-narrow"_s, frame(), screen(settingsPage), 1300, [] { freshScene(Database::open); }, {}, 700},
        {u"discovery-searching"_s, frame(), screen(settingsPage), 900,
         [] { answerDiscovery(freshScene(Database::open), false, std::chrono::hours(1)); }, openDiscovery},
        {u"discovery-empty"_s, frame(), screen(settingsPage), 900,
         [] { answerDiscovery(freshScene(Database::open), false, std::chrono::milliseconds(100)); }, openDiscovery},
        {u"discovery-found"_s, frame(), screen(settingsPage), 900,
         [] { answerDiscovery(freshScene(Database::open), true, std::chrono::milliseconds(200)); }, openDiscovery},
        {u"account-routers"_s, frame(), screen(settingsPage), 900,
         [] { accountCopies(freshScene(Database::open), true); }, openAccountRouters},
        {u"account-routers-empty"_s, frame(), screen(settingsPage), 900,
         [] { accountCopies(freshScene(Database::open), false); }, openAccountRouters},
        {u"settings-consent"_s, frame(), screen(settingsPage), 900,
         [] { configuredRouter(freshScene(Database::open)); }, askConsent},
    };
}

} // namespace

// The gate pages load the root so the gates choose what to show, the home pages load the shell
// directly, and the settings pages are appended at the end.
std::vector<Page> shellPages() {
    std::vector<Page> pages{
        {u"splash"_s, frame(), screen(root), 720, [] { freshScene(Database::opening); }},
        {u"db-error"_s, frame(), screen(root), 720, [] { freshScene(Database::failed); }},
        {u"cloud-setup"_s, frame(), screen(root), 720, [] { freshScene(Database::open, false); }},
        {u"update-required"_s, frame(), screen(root), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             cloud::AppConfig config;
             // A minimum version of 9999 for the update-required gate, with a support phone to
             // show beside it.
             config.minAppVersion = 9999;
             config.supportPhone = u"0100 123 4567"_s;
             config.loaded = true;
             c.setState(cloud::appConfigProvider, config);
         }},
        {u"suspended"_s, frame(), screen(root), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             cloud::AccountProfile profile;
             profile.disabled = true;
             // A disabled profile arrives on the profile stream for the suspended gate.
             c.setState(cloud::myProfileStreamProvider, cloud::ProfileStream::data(profile));
         }},
        {u"profile-problem"_s, frame(), screen(root), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             // The profile stream fails with a permission error, giving the profile-problem gate.
             c.setState(cloud::myProfileStreamProvider,
                        cloud::ProfileStream::failure(std::make_exception_ptr(std::runtime_error(
                            "[cloud_firestore/permission-denied] PERMISSION_DENIED: Missing or insufficient permissions."))));
         }},
        {u"home"_s, frame(), screen(root), 720, [] { freshScene(Database::open); }},
        {u"home-connecting"_s, frame(), screen(shell), 720,
         [] { showStatus(freshScene(Database::open), routerStatus(false, false)); }},
        {u"home-connected"_s, frame(), screen(shell), 720,
         [] { showStatus(freshScene(Database::open), routerStatus(true, true)); }},
        {u"home-offline"_s, frame(), screen(shell), 720,
         [] { showStatus(freshScene(Database::open), routerStatus(false, true)); }},
        {u"home-emergency"_s, frame(), screen(shell), 720, [] { lockEmergency(freshScene(Database::open)); }},
        {u"home-demo"_s, frame(), screen(shell), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             showStatus(c, demoStatus());
         }},
        {u"home-emergency-demo"_s, frame(), screen(shell), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             showStatus(c, demoStatus());
             lockEmergency(c);
         }},
        {u"home-guest"_s, frame(), screen(shell), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             showStatus(c, demoStatus());
             cloud::AccountProfile profile;
             profile.guest = true;
             c.setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>(profile));
         }},
        {u"lock-screen"_s, frame(), screen("qrc:/Tavix/AppLock/LockScreen.qml"), 720,
         [] { freshScene(Database::open); }},
        {u"app-lock-settings"_s, frame(), screen("qrc:/Tavix/AppLock/AppLockSettingsScreen.qml"), 900,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             // Only loaded is set, so the app_lock feature is absent from this config.
             cloud::AppConfig switchedOff;
             switchedOff.loaded = true;
             c.setState(cloud::appConfigProvider, switchedOff);
         }},
        {u"app-lock-settings-pin"_s, frame(), screen("qrc:/Tavix/AppLock/AppLockSettingsScreen.qml"), 900,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             std::shared_ptr<app_lock::AppLockController> lock = c.read(app_lock::appLockControllerProvider);
             // Sets a PIN before the page loads, so the settings screen shows the PIN-enabled
             // state.
             QCoro::waitFor(lock->setPin(u"1234"_s));
         }},
    };
    // settingsPages returns a temporary vector, so its pages are moved rather than copied.
    for (Page &page : settingsPages()) {
        pages.push_back(std::move(page));
    }
    return pages;
}

} // namespace tavix::gallery
