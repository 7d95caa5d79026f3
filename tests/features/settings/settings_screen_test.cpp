// The settings page and the discovery sheet rendered offscreen: which parts show for a guest and
// an operator, the two widths, the dirty bar and the sheet's three states.

#include "settings_fixture.h"

#include "core/cloud/document_account_repository.h"
#include "core/cloud/sqlite_document_store.h"
#include "core/db/database.h"
#include "core/state/view_container.h"
#include "features/routers/discovery_sheet_controller.h"
#include "features/routers/routers_service.h"
#include "mndp_responder.h"
#include "support/test_paths.h"
#include "ui/theme/app_style.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTest>
#include <tavix/qml_imports.h>

using namespace tavix;
using namespace Qt::StringLiterals;

namespace {

class SettingsScreenTest : public test::SettingsTest {
protected:
    // With `inStack`, the page is the first page of the application's page stack.
    void show(int width = 1000, bool inStack = false) {
        theme::useAppStyle(QDir(test::binDir()).filePath(u"data"_s));
        state::setViewContainer(container.get());
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(width, 900);
        // Mirrored as the application's window mirrors every screen.
        frame = std::make_unique<QQmlComponent>(view->engine());
        if (inStack) {
            frame->setData("import QtQuick\nimport Tavix.Settings\nimport Tavix.Navigation\nItem { "
                           "LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true; NavigationStack { "
                           "objectName: \"stack\"; anchors.fill: parent; initialItem: SettingsScreen { "
                           "objectName: \"page\" } } }",
                           QUrl());
        } else {
            frame->setData("import QtQuick\nimport Tavix.Settings\nItem { LayoutMirroring.enabled: true; "
                           "LayoutMirroring.childrenInherit: true; SettingsScreen { objectName: \"page\"; anchors.fill: parent } }",
                           QUrl());
        }
        auto *root = qobject_cast<QQuickItem *>(frame->create());
        ASSERT_NE(root, nullptr) << frame->errorString().toStdString();
        view->setContent(QUrl(), frame.get(), root);
        page = root->findChild<QQuickItem *>(u"page"_s);
        ASSERT_NE(page, nullptr);
        view->show();
        ASSERT_TRUE(test::waitUntil([&] { return controller()->loaded(); }));
        // The routers tile above the form shows once the active router is read: wait for it and
        // lay the page out (a grabbed frame polishes every layout), so that what a test measures
        // is the settled page.
        ASSERT_TRUE(test::waitUntil([&] { return !container->read(routers::activeRouterProvider).isLoading(); }));
        view->grabWindow();
    }
    void TearDown() override {
        view.reset();
        frame.reset();
        state::setViewContainer(nullptr);
        SettingsTest::TearDown();
    }
    settings_screen::SettingsController *controller() {
        return QQmlProperty::read(page, u"controller"_s).value<settings_screen::SettingsController *>();
    }
    QQuickItem *item(const QString &name) { return view->rootObject()->findChild<QQuickItem *>(name); }
    bool visible(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }

    std::unique_ptr<QQuickView> view;
    std::unique_ptr<QQmlComponent> frame;
    QQuickItem *page = nullptr;
};

TEST_F(SettingsScreenTest, AnOperatorWithoutAHostGetsTheSearchAndAGuestOnlyTheDemoPill) {
    show();
    EXPECT_TRUE(visible(u"discoveryButton"_s));
    EXPECT_TRUE(visible(u"hostSearch"_s));
    EXPECT_FALSE(visible(u"guestPill"_s));
    EXPECT_TRUE(visible(u"apiPortField"_s));
    EXPECT_FALSE(visible(u"restWarning"_s));
    EXPECT_FALSE(visible(u"dirtyBar"_s));
    EXPECT_TRUE(visible(u"accountRoutersButton"_s));
    // The application section: sharing always, rating only while its switch is on.
    EXPECT_TRUE(visible(u"shareAppTile"_s));
    EXPECT_FALSE(visible(u"rateAppTile"_s));
    controller()->setNetworkName(u"شبكة"_s);
    EXPECT_TRUE(visible(u"dirtyBar"_s));
    // Typing an address keeps the search and the form where they are.
    const qreal userTop = item(u"userField"_s)->mapToScene(QPointF()).y();
    QQuickItem *host = item(u"hostField"_s);
    host->forceActiveFocus();
    for (const char key : {'1', '9', '2', '.', '1', '6', '8'}) {
        QTest::keyClick(view.get(), key);
    }
    EXPECT_EQ(controller()->host(), u"192.168"_s);
    EXPECT_TRUE(visible(u"discoveryButton"_s));
    EXPECT_EQ(item(u"userField"_s)->mapToScene(QPointF()).y(), userTop);

    view.reset();
    frame.reset();
    account->signInAsGuest();
    show();
    EXPECT_TRUE(visible(u"guestPill"_s));
    EXPECT_FALSE(visible(u"discoveryButton"_s));
    EXPECT_FALSE(visible(u"hostSearch"_s));
    EXPECT_FALSE(visible(u"accountRoutersButton"_s));
    EXPECT_TRUE(item(u"hostField"_s)->property("readOnly").toBool());
    EXPECT_FALSE(item(u"connectButton"_s)->property("enabled").toBool());
}

TEST_F(SettingsScreenTest, TheHealthCardShowsForAMemberWithASavedRouterWhileItsSwitchIsOn) {
    auto switchOn = [&](bool on) {
        cloud::AppConfig config;
        config.loaded = true;
        config.features.insert(u"router_health_check"_s, on);
        container->setState(cloud::appConfigProvider, config);
    };
    switchOn(true);
    show();
    EXPECT_FALSE(visible(u"routerHealthCard"_s)); // no router address saved

    view.reset();
    frame.reset();
    store(u"router.host"_s, u"10.0.0.9"_s);
    show();
    EXPECT_TRUE(visible(u"routerHealthCard"_s));
    // Between the router's section and the profiles and scripts.
    auto y = [&](const QString &name) { return item(name)->mapToScene(QPointF()).y(); };
    EXPECT_TRUE(test::waitUntil([&] {
        return y(u"connectButton"_s) < y(u"routerHealthCard"_s) && y(u"routerHealthCard"_s) < y(u"profilesAndScripts"_s);
    })) << y(u"connectButton"_s) << " " << y(u"routerHealthCard"_s) << " " << y(u"profilesAndScripts"_s);
    switchOn(false);
    EXPECT_FALSE(visible(u"routerHealthCard"_s));
    switchOn(true);
    EXPECT_TRUE(visible(u"routerHealthCard"_s));
    container->setState(cloud::appConfigProvider, cloud::AppConfig{}); // not loaded
    EXPECT_FALSE(visible(u"routerHealthCard"_s));
    switchOn(true);
    account->signInAsGuest();
    EXPECT_FALSE(visible(u"routerHealthCard"_s));
}

TEST_F(SettingsScreenTest, TheConnectionFieldsShareOneRowFrom820Pixels) {
    store(u"router.connectionMode"_s, u"rest"_s);
    show(900);
    auto y = [&](const QString &name) { return item(name)->mapToScene(QPointF()).y(); };
    EXPECT_EQ(y(u"hostField"_s), y(u"userField"_s));
    EXPECT_EQ(y(u"userField"_s), y(u"passwordField"_s));
    EXPECT_TRUE(visible(u"restWarning"_s));
    EXPECT_FALSE(visible(u"apiPortField"_s));
    // Right to left: the host stands right of the user.
    EXPECT_GT(item(u"hostField"_s)->mapToScene(QPointF()).x(), item(u"userField"_s)->mapToScene(QPointF()).x());

    view->resize(700, 900);
    ASSERT_TRUE(test::waitUntil([&] { return y(u"hostField"_s) < y(u"userField"_s); }));
    EXPECT_EQ(y(u"userField"_s), y(u"passwordField"_s));
}

TEST_F(SettingsScreenTest, TheDiscoverySheetSearchesListsAndHandsBackTheAddress) {
    // Announcements of a named router and of one without an identity.
    routersim::MndpResponder responder({routersim::MndpResponder::announcement("office", 0xc0a85801, {}, "7.15.3"),
                                        routersim::MndpResponder::announcement({}, 0xc0a85802, {}, "7.15.3")});
    discovery.targetPort = responder.port();
    show();
    QVariant opened;
    ASSERT_TRUE(QMetaObject::invokeMethod(page, "openDiscovery", Q_RETURN_ARG(QVariant, opened)));
    QObject *sheet = opened.value<QObject *>();
    ASSERT_NE(sheet, nullptr);
    QObject *search = sheet->property("discovery").value<QObject *>();
    EXPECT_TRUE(search->property("searching").toBool());
    ASSERT_TRUE(test::waitUntil([&] { return !search->property("searching").toBool(); }));
    const QVariantList routers = search->property("routers").toList();
    ASSERT_EQ(routers.size(), 2);
    EXPECT_EQ(routers[0].toMap()[u"title"_s], u"office"_s);
    EXPECT_EQ(routers[0].toMap()[u"subtitle"_s], u"192.168.88.1 · RouterOS 7.15.3"_s);
    EXPECT_EQ(routers[1].toMap()[u"title"_s], u"192.168.88.2"_s); // no identity: its address

    QMetaObject::invokeMethod(sheet, "picked", Q_ARG(QString, u"192.168.88.1"_s));
    EXPECT_EQ(controller()->host(), u"192.168.88.1"_s);
}

TEST_F(SettingsScreenTest, TheAccountSheetFillsTheFormAndTheSaveAsksBeforeUploading) {
    auto cloudDb = test::waitFor(db::Database::open(test::scratchDir() + u"/cloud-local.db"_s));
    auto documents = std::make_shared<cloud::SqliteDocumentStore>(cloudDb);
    auto repository = cloud::makeAccountRepository(documents, clock, cloud::AccountStoreKind::local);
    container->overrideWithValue(cloud::accountRepositoryProvider, repository);
    container->setState(cloud::authUidProvider, cloud::UidStream::data(u"u1"_s));
    cloud::CloudRouterProfile office;
    office.id = u"r1"_s;
    office.name = u"المكتب"_s;
    office.address = u"192.168.88.1"_s;
    office.username = u"tech"_s;
    test::waitFor(repository->saveMyRouter(u"u1"_s, office));
    show();

    QVariant opened;
    ASSERT_TRUE(QMetaObject::invokeMethod(page, "openAccountRouters", Q_RETURN_ARG(QVariant, opened)));
    QObject *sheet = opened.value<QObject *>();
    ASSERT_NE(sheet, nullptr);
    QObject *copies = sheet->property("account").value<QObject *>();
    ASSERT_TRUE(test::waitUntil([&] { return copies->property("routers").toList().size() == 1; }));
    QVariantMap picked;
    ASSERT_TRUE(QMetaObject::invokeMethod(copies, "copyAt", Q_RETURN_ARG(QVariantMap, picked), Q_ARG(int, 0)));
    QMetaObject::invokeMethod(sheet, "imported", Q_ARG(QVariant, QVariant(picked)));
    EXPECT_EQ(controller()->host(), u"192.168.88.1"_s);
    EXPECT_EQ(controller()->user(), u"tech"_s);

    controller()->save();
    QObject *dialog = view->rootObject()->findChild<QObject *>(u"consentDialog"_s);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return dialog->property("visible").toBool(); }));
    EXPECT_EQ(stored(u"router.host"_s), u"-"_s); // nothing written while it asks
    QObject *yes = view->rootObject()->findChild<QObject *>(u"consentYes"_s);
    ASSERT_NE(yes, nullptr);
    QMetaObject::invokeMethod(yes, "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return stored(u"router.host"_s) == u"192.168.88.1"_s; }));
    EXPECT_EQ(stored(u"cloud.routerSync"_s), u"1"_s);
}

TEST(DiscoverySheetController, AProbedRouterCarriesTheApiMarkerAndAClosedSheetDropsItsSearch) {
    state::ProviderContainer container;
    QTcpServer api;
    ASSERT_TRUE(api.listen(QHostAddress::LocalHost));
    mikrotik::net::DiscoveryOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    options.bindPort = 0;
    options.target = QHostAddress::LocalHost;
    options.targetPort = 9;
    options.requestGap = std::chrono::milliseconds(10);
    options.listenTime = std::chrono::milliseconds(100);
    options.probePort = api.serverPort();
    options.probeCandidates = QStringList{u"127.0.0.1"_s};
    container.overrideWithValue(routers::discoveryOptionsProvider, options);

    routers::DiscoverySheetController sheet(container);
    test::waitFor(sheet.runSearch());
    ASSERT_EQ(sheet.routers().size(), 1);
    EXPECT_EQ(sheet.routers()[0].toMap()[u"title"_s], u"127.0.0.1"_s);
    EXPECT_EQ(sheet.routers()[0].toMap()[u"subtitle"_s], u"127.0.0.1 · خدمة api مفتوحة"_s);

    // Closing the sheet while it searches: the search ends without touching it.
    auto closing = std::make_unique<routers::DiscoverySheetController>(container);
    QCoro::Task<> running = closing->runSearch();
    EXPECT_TRUE(closing->searching());
    closing.reset();
    test::waitFor(std::move(running));
}

TEST_F(SettingsScreenTest, TheAlertsEntryOpensTheAlertsScreenAndAThresholdChangedThereKeepsThePageClean) {
    show(1000, /*inStack=*/true);
    EXPECT_EQ(controller()->lowStock(), u"20"_s);
    QQuickItem *entry = item(u"alertsEntry"_s);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(QQmlProperty::read(entry, u"text"_s).toString(), u"إشعارات الجهاز"_s);
    QMetaObject::invokeMethod(entry, "clicked");
    QQuickItem *alerts = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (alerts = item(u"alertsSettingsScreen"_s)) != nullptr; }));
    auto *screen = QQmlProperty::read(alerts, u"controller"_s).value<QObject *>();
    ASSERT_TRUE(test::waitUntil([&] { return QQmlProperty::read(screen, u"loaded"_s).toBool(); }));
    QMetaObject::invokeMethod(screen, "thresholdPlus");
    ASSERT_TRUE(test::waitUntil([&] { return stored(u"alerts.low_stock_threshold"_s) == u"25"_s; }));
    QMetaObject::invokeMethod(alerts, "close");
    ASSERT_TRUE(test::waitUntil([&] { return controller()->lowStock() == u"25"_s; }, std::chrono::milliseconds(3000)));
    EXPECT_FALSE(controller()->dirty());

    // A page with unsaved edits keeps them unsaved, and takes the new threshold.
    controller()->setNetworkName(u"شبكتي"_s);
    ASSERT_TRUE(controller()->dirty());
    QMetaObject::invokeMethod(entry, "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return (alerts = item(u"alertsSettingsScreen"_s)) != nullptr; }));
    screen = QQmlProperty::read(alerts, u"controller"_s).value<QObject *>();
    ASSERT_TRUE(test::waitUntil([&] { return QQmlProperty::read(screen, u"loaded"_s).toBool(); }));
    QMetaObject::invokeMethod(screen, "thresholdMinus");
    ASSERT_TRUE(test::waitUntil([&] { return stored(u"alerts.low_stock_threshold"_s) == u"20"_s; }));
    QMetaObject::invokeMethod(alerts, "close");
    ASSERT_TRUE(test::waitUntil([&] { return controller()->lowStock() == u"20"_s; }, std::chrono::milliseconds(3000)));
    EXPECT_TRUE(controller()->dirty());
}

} // namespace
