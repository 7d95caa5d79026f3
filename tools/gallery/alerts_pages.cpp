// The alerts settings screen (as set up, muted, for a guest, with the permission denied, and its
// time picker) and the home layout editor (both tabs and the rename dialog).

#include "core/cloud/account.h"
#include "core/cloud/account_repository.h"
#include "core/cloud/app_config.h"
#include "core/cloud/document_account_repository.h"
#include "core/cloud/sqlite_document_store.h"
#include "core/db/app_database.h"
#include "core/settings/app_preferences.h"
#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"
#include "features/notifications/alert_settings.h"
#include "features/notifications/notification_service.h"
#include "gallery_pages.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap screen(const QString &url) { return {{u"screen"_s, QUrl(url)}, {u"snack"_s, QString()}}; }
const QString alertsScreen = u"qrc:/Tavix/Notifications/AlertsSettingsScreen.qml"_s;
const QString editorScreen = u"qrc:/Tavix/Dashboard/HomeLayoutEditorScreen.qml"_s;

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The platform's answers without a notification server.
class SceneNotifications final : public notifications::NotificationService {
public:
    explicit SceneNotifications(notifications::NotificationPermission permission) : m_permission(permission) {}
    QCoro::Task<bool> init() override { co_return true; }
    QCoro::Task<> show(int, QString, QString, notifications::AlertChannel) override { co_return; }
    QCoro::Task<> scheduleOnce(QDateTime, int, QString, QString, notifications::AlertChannel) override { co_return; }
    QCoro::Task<> cancel(int) override { co_return; }
    QCoro::Task<notifications::NotificationPermission> permissionStatus() override { co_return m_permission; }
    QCoro::Task<bool> requestPermission() override { co_return false; }

private:
    notifications::NotificationPermission m_permission;
};

void alertsScene(bool muted, bool guest, notifications::NotificationPermission permission) {
    state::ProviderContainer &c = openScene();
    cloud::AppConfig config = c.read(cloud::appConfigProvider);
    config.features[u"card_expiry_alert"_s] = true;
    c.setState(cloud::appConfigProvider, config);
    c.overrideWithValue(notifications::notificationServiceProvider,
                        std::shared_ptr<notifications::NotificationService>(std::make_shared<SceneNotifications>(permission)));
    notifications::AlertSettings settings;
    settings.muteAll = muted;
    settings.routerStatus = settings.lowStock = settings.dailySummary = settings.cardExpiry = true;
    settings.summaryHour = 21;
    settings.summaryMinute = 30;
    settings.cardExpiryLeadMinutes = 15;
    QCoro::waitFor(c.read(notifications::alertSettingsRepositoryProvider)->save(settings));
    QCoro::waitFor(c.read(settings::appPreferencesProvider)->setLowStockThreshold(10));
    if (guest) {
        cloud::AccountProfile profile;
        profile.guest = true;
        c.setState(cloud::myProfileStreamProvider, cloud::ProfileStream::data(profile));
    }
}

void settleAlerts(QQuickItem *) { pause(900); }

void openTimePicker(QQuickItem *root) {
    pause(600);
    if (QQuickItem *page = itemInTree(root, u"alertsSettingsScreen"_s)) {
        QMetaObject::invokeMethod(page, "pickTime");
    }
    pause(600);
}

// The global layout stored with an order, a hidden section, a hidden tile and a custom title.
void layoutScene() {
    state::ProviderContainer &c = openScene();
    const std::shared_ptr<db::AppDatabase> database = QCoro::waitFor(c.future(db::appDatabaseProvider));
    auto store = std::make_shared<cloud::SqliteDocumentStore>(database->db());
    auto repository = cloud::makeAccountRepository(store, AppClock::system(), cloud::AccountStoreKind::local);
    cloud::HomeLayout layout;
    layout.sections = {u"connection"_s, u"users"_s, u"quick"_s, u"stats"_s};
    layout.hiddenSections = {u"support"_s};
    layout.hiddenQuick = {u"antenna"_s};
    layout.labels = {{u"q.vault"_s, u"خزنة الكروت"_s}};
    QCoro::waitFor(repository->saveHomeLayout(layout, std::nullopt));
    c.overrideWithValue(cloud::accountRepositoryProvider, repository);
}

QQuickItem *editorOf(QQuickItem *root) { return itemInTree(root, u"homeLayoutEditorScreen"_s); }

void quickTab(QQuickItem *root) {
    pause(600);
    if (QQuickItem *tabs = itemInTree(root, u"layoutTabs"_s)) {
        tabs->setProperty("currentIndex", 1);
    }
    pause(500);
}

void renameDialog(QQuickItem *root) {
    quickTab(root);
    if (QQuickItem *page = editorOf(root)) {
        const QVariantMap row{{u"id"_s, u"vault"_s}, {u"customTitle"_s, u"خزنة الكروت"_s}, {u"defaultTitle"_s, u"المخزن"_s}};
        QMetaObject::invokeMethod(page, "openRename", Q_ARG(QVariant, 1), Q_ARG(QVariant, row));
    }
    pause(600);
}

} // namespace

std::vector<Page> alertsPages() {
    using notifications::NotificationPermission;
    return {
        {u"alerts-settings"_s, frame(), screen(alertsScreen), 1500,
         [] { alertsScene(false, false, NotificationPermission::granted); }, settleAlerts},
        {u"alerts-settings-muted"_s, frame(), screen(alertsScreen), 1500,
         [] { alertsScene(true, false, NotificationPermission::granted); }, settleAlerts},
        {u"alerts-settings-guest"_s, frame(), screen(alertsScreen), 1500,
         [] { alertsScene(false, true, NotificationPermission::unknown); }, settleAlerts},
        {u"alerts-settings-denied"_s, frame(), screen(alertsScreen), 1500,
         [] { alertsScene(false, false, NotificationPermission::denied); }, settleAlerts},
        {u"alerts-time-picker"_s, frame(), screen(alertsScreen), 1000,
         [] { alertsScene(false, false, NotificationPermission::granted); }, openTimePicker},
        {u"layout-editor-sections"_s, frame(), screen(editorScreen), 1000, layoutScene,
         [](QQuickItem *) { pause(900); }},
        {u"layout-editor-quick"_s, frame(), screen(editorScreen), 1100, layoutScene, quickTab},
        {u"layout-editor-rename"_s, frame(), screen(editorScreen), 900, layoutScene, renameDialog},
    };
}

} // namespace tavix::gallery
