#include "features/routers/data_source_chip.h"
#include "app/home/home_shell_controller.h"
#include "core/security/emergency_lock.h"
#include "core/state/view_container.h"
#include "domain/router_status/system_monitor.h"
#include "features/showcase/showcase_providers.h"
#include "support/container_fixture.h"
#include "support/wait.h"
#include "ui/navigation/home_tab.h"
#include "ui/theme/app_style.h"

#include <QDir>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>
#include <tavix/qml_imports.h>

using namespace tavix;
using namespace tavix::home;
using namespace tavix::navigation;
using tavix::routers::DataSourceChipController;
using namespace Qt::StringLiterals;

namespace {

class Shell : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        container->overrideWith(router_status::systemMonitorProvider, [this](state::Ref &) {
            router_status::SystemStatus status;
            status.isDemo = demo;
            return status;
        });
    }
    void setDemo(bool on) {
        demo = on;
        container->invalidate(router_status::systemMonitorProvider);
    }
    bool demo = false;
};

// Repeater delegates are items of the view, not QObject children of its root.
QQuickItem *itemNamed(QQuickItem *from, const QString &name) {
    if (from->objectName() == name) {
        return from;
    }
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = itemNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

QVariantList tabs(std::initializer_list<int> list) {
    QVariantList out;
    for (int i : list) {
        out.append(i);
    }
    return out;
}

} // namespace

TEST_F(Shell, TabsAreBuiltOnFirstVisitAndBackLeadsToTheFirst) {
    HomeShellController shell(*container);
    EXPECT_EQ(shell.currentTab(), 0);
    EXPECT_EQ(shell.visitedTabs(), tabs({0}));
    shell.selectTab(2);
    EXPECT_EQ(shell.visitedTabs(), tabs({0, 2}));
    EXPECT_FALSE(shell.back()); // refused, and the first tab is selected instead
    EXPECT_EQ(shell.currentTab(), 0);
    EXPECT_TRUE(shell.back());

    EXPECT_EQ(goHomeTab(*container, HomeTab::account), 3);
    EXPECT_EQ(shell.currentTab(), 3);
    EXPECT_EQ(shell.visitedTabs(), tabs({0, 2, 3}));

    // The selection outlives the shell; a new shell starts with only that tab built.
    HomeShellController next(*container);
    EXPECT_EQ(next.currentTab(), 3);
    EXPECT_EQ(next.visitedTabs(), tabs({3}));
}

TEST_F(Shell, TheBannersFollowTheLockTheDemoClientAndTheGuest) {
    HomeShellController shell(*container);
    EXPECT_FALSE(shell.anyBanner());
    setDemo(true);
    EXPECT_TRUE(shell.demoBanner());
    test::waitFor(read(security::emergencyLockProvider)->lock(u"صيانة"_s));
    EXPECT_TRUE(shell.emergencyBanner());
    EXPECT_TRUE(shell.demoBanner());
    // A guest sees the guest banner and never the demo one.
    account->signInAsGuest();
    EXPECT_TRUE(shell.guestBanner());
    EXPECT_FALSE(shell.demoBanner());
    shell.createAccount();
    EXPECT_EQ(account->prompts, 1);
    account->signInAsOperator();
    test::waitFor(read(security::emergencyLockProvider)->unlock());
    EXPECT_FALSE(shell.emergencyBanner());
    EXPECT_FALSE(shell.guestBanner());
    EXPECT_TRUE(shell.demoBanner());
}

TEST_F(Shell, TheGuestBannerShowsThePillWhileTheGuestSeesTheDemoData) {
    showcase::installShowcase(*container);
    HomeShellController shell(*container);
    EXPECT_FALSE(shell.showcasePill());
    account->signInAsGuest();
    ASSERT_TRUE(test::waitUntil([&] { return shell.showcasePill(); }));
    // An operator never sees the demonstration data, even with an empty vault.
    account->signInAsOperator();
    EXPECT_FALSE(shell.showcasePill());
}

TEST_F(Shell, TheDataSourceChipTellsWhereTheDataComesFrom) {
    struct Case {
        router_status::SystemStatus status;
        const char *kind;
        QString label;
    };
    router_status::SystemStatus loading;
    loading.settingsLoading = true;
    router_status::SystemStatus connecting;
    connecting.displayName = u"R1"_s;
    router_status::SystemStatus lost = connecting;
    lost.lastError = u"timeout"_s;
    lost.updatedAt = QDateTime::currentDateTime();
    router_status::SystemStatus connected = lost;
    connected.connected = true;
    connected.lastError.reset();
    router_status::SystemStatus identified = connected;
    identified.identity = u"Core"_s;
    identified.mode = u"REST"_s;
    const Case cases[] = {
        {loading, "loading", u"جارٍ تحميل إعدادات الراوتر…"_s},
        {connecting, "disconnected", u"جارٍ الاتصال بـ R1…"_s},
        {lost, "disconnected", u"غير متصل — R1"_s},
        {connected, "connected", u"متصل • R1"_s},
        {identified, "connected", u"متصل عبر REST • Core"_s},
    };
    DataSourceChipController chip(*container);
    for (const Case &c : cases) {
        container->setState(router_status::systemMonitorProvider, c.status);
        EXPECT_EQ(chip.kind(), QString::fromLatin1(c.kind));
        EXPECT_EQ(chip.label(), c.label);
    }
    setDemo(true);
    EXPECT_EQ(chip.kind(), u"demo"_s);
    EXPECT_EQ(chip.label(), u"وضع تجريبي — بيانات غير حقيقية"_s);
    EXPECT_EQ(chip.iconName(), u"science"_s);
}

TEST_F(Shell, TabsKeepTheirStateAcrossSwitches) {
    importQmlModules();
    theme::useAppStyle(QDir(test::binDir()).filePath(u"data"_s));
    state::setViewContainer(container.get());
    {
        QQuickView view;
        prepareQmlEngine(*view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(800, 600);
        view.setSource(QUrl(u"qrc:/Tavix/Home/HomeShell.qml"_s));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        auto loaderItem = [&](int i) {
            QQuickItem *loader = itemNamed(view.rootObject(), u"tab"_s + QString::number(i));
            return qobject_cast<QQuickItem *>(QQmlProperty::read(loader, u"item"_s).value<QObject *>());
        };
        QQuickItem *dashboard = loaderItem(0);
        ASSERT_NE(dashboard, nullptr);
        EXPECT_EQ(loaderItem(1), nullptr);
        EXPECT_EQ(loaderItem(3), nullptr);
        dashboard->setProperty("probe", 7); // the tab's own state

        goHomeTab(*container, HomeTab::studio);
        QQuickItem *studio = loaderItem(1);
        ASSERT_NE(studio, nullptr);
        EXPECT_FALSE(dashboard->isVisible());
        EXPECT_FALSE(dashboard->property("tabActive").toBool());
        goHomeTab(*container, HomeTab::home);
        EXPECT_EQ(loaderItem(0), dashboard);
        EXPECT_EQ(loaderItem(1), studio);
        EXPECT_EQ(dashboard->property("probe").toInt(), 7);
        EXPECT_TRUE(dashboard->property("tabActive").toBool());
    }
    state::setViewContainer(nullptr);
}
