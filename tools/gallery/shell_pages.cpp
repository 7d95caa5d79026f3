#include "gallery_pages.h"

#include "app/home/source_status.h"
#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/db/app_database.h"
#include "core/security/emergency_lock.h"
#include "core/settings/app_preferences.h"
#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "features/app_lock/app_lock_controller.h"

#include <QDir>
#include <QStandardPaths>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

// The container of the page being drawn, over a scratch database of its own.
struct Scene {
    std::unique_ptr<state::ProviderContainer> container;
    std::shared_ptr<db::AppDatabase> database;
};

Scene &scene() {
    static Scene current;
    return current;
}

QString scratchDatabase() {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(u"tavix-gallery-"_s + QString::number(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    static int count = 0;
    return QDir(folder).filePath(u"scene-"_s + QString::number(++count) + u".db"_s);
}

enum class Database { opening, failed, open };

} // namespace

void endShellScene() {
    state::setViewContainer(nullptr);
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
    endShellScene();
    Scene &current = scene();
    current.container = std::make_unique<state::ProviderContainer>();
    state::ProviderContainer &c = *current.container;
    if (database == Database::open) {
        current.database = QCoro::waitFor(db::AppDatabase::openAt(scratchDatabase()));
    }
    std::shared_ptr<db::AppDatabase> opened = current.database;
    c.overrideWith(db::appDatabaseProvider,
                   [database, opened](state::Ref &) -> QCoro::Task<std::shared_ptr<db::AppDatabase>> {
                       if (database == Database::opening) {
                           co_await AppClock::system()->sleep(std::chrono::hours(1));
                       }
                       if (database == Database::failed) {
                           throw StateError(u"unable to open database file: /home/user/.local/share/Tavix/TavixPro/tavixdesk.db"_s);
                       }
                       co_return opened;
                   });
    c.overrideWithValue(cloud::firebaseReadyProvider, cloudReady);
    c.overrideWithValue(cloud::authUidProvider, cloud::UidStream::data(u"u1"_s));
    c.overrideWithValue(cloud::myProfileStreamProvider, cloud::ProfileStream::data(cloud::AccountProfile{}));
    cloud::AppConfig config;
    config.features[u"app_lock"_s] = true;
    config.loaded = true;
    c.overrideWithValue(cloud::appConfigProvider, config);
    if (database == Database::open) {
        QCoro::waitFor(c.read(settings::appPreferencesProvider)->setOnboardingDone());
    }
    state::setViewContainer(&c);
    return c;
}

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap screen(const char *url) { return {{u"screen"_s, QUrl(QString::fromLatin1(url))}, {u"snack"_s, QString()}}; }

const char *const root = "qrc:/Tavix/Gates/Root.qml";
const char *const shell = "qrc:/Tavix/Home/HomeShell.qml";

void lockEmergency(state::ProviderContainer &c) {
    QCoro::waitFor(c.read(security::emergencyLockProvider)->lock(u"صيانة"_s));
}

} // namespace

std::vector<Page> shellPages() {
    return {
        {u"splash"_s, frame(), screen(root), 720, [] { freshScene(Database::opening); }},
        {u"db-error"_s, frame(), screen(root), 720, [] { freshScene(Database::failed); }},
        {u"cloud-setup"_s, frame(), screen(root), 720, [] { freshScene(Database::open, false); }},
        {u"update-required"_s, frame(), screen(root), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             cloud::AppConfig config;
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
             c.setState(cloud::myProfileStreamProvider, cloud::ProfileStream::data(profile));
         }},
        {u"profile-problem"_s, frame(), screen(root), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             c.setState(cloud::myProfileStreamProvider,
                        cloud::ProfileStream::failure(std::make_exception_ptr(std::runtime_error(
                            "[cloud_firestore/permission-denied] PERMISSION_DENIED: Missing or insufficient permissions."))));
         }},
        {u"home"_s, frame(), screen(root), 720, [] { freshScene(Database::open); }},
        {u"home-emergency"_s, frame(), screen(shell), 720, [] { lockEmergency(freshScene(Database::open)); }},
        {u"home-demo"_s, frame(), screen(shell), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             c.overrideWithValue(home::isDemoClientProvider, true);
         }},
        {u"home-emergency-demo"_s, frame(), screen(shell), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             c.overrideWithValue(home::isDemoClientProvider, true);
             lockEmergency(c);
         }},
        {u"home-guest"_s, frame(), screen(shell), 720,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             c.overrideWithValue(home::isDemoClientProvider, true);
             cloud::AccountProfile profile;
             profile.guest = true;
             c.setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>(profile));
         }},
        {u"lock-screen"_s, frame(), screen("qrc:/Tavix/AppLock/LockScreen.qml"), 720,
         [] { freshScene(Database::open); }},
        {u"app-lock-settings"_s, frame(), screen("qrc:/Tavix/AppLock/AppLockSettingsScreen.qml"), 900,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             cloud::AppConfig switchedOff;
             switchedOff.loaded = true;
             c.setState(cloud::appConfigProvider, switchedOff);
         }},
        {u"app-lock-settings-pin"_s, frame(), screen("qrc:/Tavix/AppLock/AppLockSettingsScreen.qml"), 900,
         [] {
             state::ProviderContainer &c = freshScene(Database::open);
             std::shared_ptr<app_lock::AppLockController> lock = c.read(app_lock::appLockControllerProvider);
             QCoro::waitFor(lock->setPin(u"1234"_s));
         }},
    };
}

} // namespace tavix::gallery
