// The login mode and hotspot folder read from the simulated router, and the print studio's
// card type check and hint that follow the page the router serves.

#include "core/routers/active_router.h"
#include "core/settings/settings_store.h"
#include "engines/support/engine_test_support.h"
#include "features/hotspot_page/hotspot_dir.h"
#include "features/hotspot_page/hotspot_files.h"
#include "features/hotspot_page/router_login_mode.h"
#include "features/print_studio/print_studio_controller.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/demo/fake_mikrotik_client.h"
#include "router_sim.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"
#include "support/test_paths.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::hotspot_page;
using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

QString pageOf(HotspotLoginMode mode) {
    return renderLogin(HotspotPageSpec().copyWith({.loginMode = mode}));
}
const QString oldPage = u"<html><body>old page without a form</body></html>"_s;

class RouterLoginModeTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        sim.setLogin(u"admin"_s, u"secret"_s);
        ASSERT_TRUE(sim.listen());
        mikrotik::api::RouterOsApiConfig config;
        config.host = u"127.0.0.1"_s;
        config.user = u"admin"_s;
        config.password = u"secret"_s;
        config.port = sim.port();
        router = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
    }
    void TearDown() override {
        router->close();
        ContainerTest::TearDown();
    }

    void addFile(const QString &name, const QString &contents) {
        sim.addRow(u"/file"_s, {{u"name"_s, name}, {u"type"_s, u".html file"_s}, {u"contents"_s, contents}});
    }
    void serveFrom(const QString &folder) {
        sim.addRow(u"/ip/hotspot/profile"_s, {{u"name"_s, u"hsprof1"_s}, {u"html-directory"_s, folder}});
        sim.addRow(u"/ip/hotspot"_s,
                   {{u"name"_s, u"hotspot1"_s}, {u"profile"_s, u"hsprof1"_s}, {u"disabled"_s, u"false"_s}});
    }
    // The files read, in order.
    QStringList pagesRead() const {
        QStringList names;
        for (const QStringList &words : sim.received(u"/file/read"_s)) {
            for (const QString &word : words) {
                if (word.startsWith(u"=file="_s) && !names.contains(word.mid(6))) {
                    names << word.mid(6);
                }
            }
        }
        return names;
    }
    std::optional<HotspotLoginMode> readMode() { return test::waitFor(readRouterLoginMode(router)); }
    void useRouter() {
        container->overrideWithValue(mikrotik::mikrotikClientProvider,
                                     std::shared_ptr<mikrotik::MikroTikClient>(router));
        future(routers::activeRouterIdProvider);
        test::waitFor(read(settings::settingsStoreProvider)->set(u"router.host"_s, u"127.0.0.1"_s));
    }

    routersim::RouterSim sim;
    std::shared_ptr<mikrotik::api::RouterOsApiClient> router;
};

TEST_F(RouterLoginModeTest, ReadsAtMostThreePagesTheServedFolderFirst) {
    addFile(u"pages/login.html"_s, pageOf(HotspotLoginMode::separate));
    addFile(u"hotspot/login.html"_s, oldPage);
    addFile(u"aa/login.html"_s, oldPage);
    addFile(u"flash/hotspot/login.html"_s, oldPage);
    addFile(u"flash/hotspot/alogin.html"_s, pageOf(HotspotLoginMode::sameCode));
    EXPECT_EQ(readMode(), std::nullopt);
    EXPECT_EQ(pagesRead(),
              (QStringList{u"flash/hotspot/login.html"_s, u"hotspot/login.html"_s, u"aa/login.html"_s}));

    sim.clearReceived();
    serveFrom(u"/pages/"_s);
    EXPECT_EQ(readMode(), HotspotLoginMode::separate);
    EXPECT_EQ(pagesRead(), QStringList{u"pages/login.html"_s});
}

TEST_F(RouterLoginModeTest, AnOldPageOutsideTheServedFolderDoesNotDecide) {
    addFile(u"hotspot/login.html"_s, pageOf(HotspotLoginMode::sameCode));
    addFile(u"flash/hotspot/login.html"_s, pageOf(HotspotLoginMode::usernameOnly));
    sim.addRow(u"/file"_s, {{u"name"_s, u"flash"_s}, {u"type"_s, u"disk"_s}});
    serveFrom(u"flash/hotspot"_s);
    EXPECT_EQ(readMode(), HotspotLoginMode::usernameOnly);

    sim.script(u"/file/print"_s, routersim::Behaviour::trapWith(u"failure: busy"_s));
    EXPECT_THROW(readMode(), mikrotik::MikroTikException);
}

TEST_F(RouterLoginModeTest, FolderFallbacksWhenTheRouterCannotBeRead) {
    sim.addRow(u"/file"_s, {{u"name"_s, u"flash"_s}, {u"type"_s, u"disk"_s}});
    serveFrom(u"pages"_s);
    const auto detect = [&](const QString &manual, const QString &remembered) {
        return test::waitFor(detectHotspotDir(router, manual, remembered));
    };
    EXPECT_EQ(detect({}, u"old"_s), (HotspotDirDecision{u"pages"_s, HotspotDirSource::profile, false, {}}))
        << "the remembered folder counts only when the files cannot be read";

    sim.script(u"/ip/hotspot/print"_s, routersim::Behaviour::trapWith(u"no such command"_s).once());
    EXPECT_EQ(detect({}, {}), (HotspotDirDecision{u"flash/hotspot"_s, HotspotDirSource::none, false, {}}));

    sim.script(u"/file/print"_s, routersim::Behaviour::trapWith(u"failure: busy"_s));
    EXPECT_EQ(detect(u"/Mine/"_s, u"old"_s),
              (HotspotDirDecision{u"Mine"_s, HotspotDirSource::manual, true, {}}));
    EXPECT_EQ(detect({}, u"\\old\\"_s),
              (HotspotDirDecision{u"old"_s, HotspotDirSource::remembered, true, {}}));
    EXPECT_EQ(detect({}, {}), (HotspotDirDecision{u"hotspot"_s, HotspotDirSource::common, true, {}}));
}

TEST_F(RouterLoginModeTest, ProviderGivesNoModeWithoutAHostOrOnFailure) {
    addFile(u"hotspot/login.html"_s, pageOf(HotspotLoginMode::usernameOnly));
    container->overrideWithValue(mikrotik::mikrotikClientProvider,
                                 std::shared_ptr<mikrotik::MikroTikClient>(router));
    future(routers::activeRouterIdProvider);
    EXPECT_EQ(future(routerLoginModeProvider), std::nullopt) << "no host";

    test::waitFor(read(settings::settingsStoreProvider)->set(u"router.host"_s, u"127.0.0.1"_s));
    container->invalidate(mikrotik::routerConfigProvider);
    EXPECT_EQ(future(routerLoginModeProvider), HotspotLoginMode::usernameOnly);

    sim.script(u"/file/print"_s, routersim::Behaviour::trapWith(u"failure: busy"_s));
    container->invalidate(routerLoginModeProvider);
    EXPECT_EQ(future(routerLoginModeProvider), std::nullopt);
}

TEST_F(RouterLoginModeTest, ProviderGivesNoModeForTheDemoRouter) {
    container->overrideWithValue(mikrotik::mikrotikClientProvider,
                                 std::shared_ptr<mikrotik::MikroTikClient>(
                                     std::make_shared<mikrotik::demo::FakeMikroTikClient>(clock)));
    future(routers::activeRouterIdProvider);
    test::waitFor(read(settings::settingsStoreProvider)->set(u"router.host"_s, u"127.0.0.1"_s));
    container->invalidate(mikrotik::routerConfigProvider);
    EXPECT_EQ(future(routerLoginModeProvider), std::nullopt);
}

TEST_F(RouterLoginModeTest, StudioWarnsForCardsTheRoutersPageCannotTake) {
    test::usePackagedDataDirectory();
    addFile(u"hotspot/login.html"_s, pageOf(HotspotLoginMode::usernameOnly));
    useRouter();
    std::shared_ptr<studio::PrintStudioController> studio = read(studio::printStudioProvider);
    test::waitFor(studio->initialized());
    {
        test::ScreenView view(*container);
        view.load("qrc:/Tavix/PrintStudio/PrintStudioScreen.qml");
        const auto hint = [&] {
            return view.shows("loginPageHint") ? view.find("loginPageHint")->property("text").toString()
                                               : QString();
        };
        ASSERT_TRUE(test::waitUntil([&] { return !hint().isEmpty(); }, seconds(20)));
        EXPECT_EQ(hint(), u"صفحة الدخول على الراوتر: «اسم مستخدم فقط» — ضُبط نوع الكارت تلقائياً"_s);
        EXPECT_EQ(studio->state().params.codeMode, batch::CardCodeMode::usernameOnly) << "follows the page";

        const QString sameCodeConflict =
            codeModeConflict(HotspotLoginMode::usernameOnly, batch::CardCodeMode::sameCode).value();
        ASSERT_TRUE(QMetaObject::invokeMethod(view.find<QObject>("codeModeTile1"), "tap"));
        ASSERT_TRUE(test::waitUntil([&] { return hint() == sameCodeConflict; }));
        ASSERT_TRUE(QMetaObject::invokeMethod(view.find<QObject>("codeModeTile0"), "tap"));
        ASSERT_TRUE(test::waitUntil([&] { return !hint().contains(u"لن تعمل"_s); }));
    }
    studio.reset();
}

} // namespace
