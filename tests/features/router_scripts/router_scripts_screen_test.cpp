/*
 * Drives `RouterScriptsController`, `SettingsCardController`, `ExpiryDiagnostics` and the QML
 * screen against an in-memory router. The tests check the texts, colours, buttons and stored
 * settings these produce. Before each test, the fixture makes every read of the client provider
 * return the same in-memory client, supplies a fixed router host and signs in as operator. It also
 * switches automatic installation off. Most actions start asynchronous work, so assertions go
 * through `settled`, which polls a condition for up to three seconds and returns false if time
 * runs out.
 */
#include "core/settings/app_preferences.h"
#include "core/settings/settings_store.h"
#include "core/utils/formatters.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "features/router_scripts/router_scripts_service.h"
#include "features/router_scripts/screen/auto_installer.h"
#include "features/router_scripts/screen/expiry_diagnostics.h"
#include "features/router_scripts/screen/router_scripts_controller.h"
#include "features/router_scripts/screen/settings_card_controller.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"
#include "support/visual_order.h"
#include "support/wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_scripts;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using mikrotik::RouterLogEntry;
using mikrotik::TtlRuleStatus;

namespace {

class Screen : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // The same shared client is returned every time, so changes a test makes to
        // `router->state` are seen by the screen without rebuilding anything.
        container->overrideWith(mikrotik::mikrotikClientProvider, [this](state::Ref &) { return router; });
        container->overrideWith(mikrotik::routerConfigProvider,
                                [](state::Ref &) -> QCoro::Task<mikrotik::RouterConnectionConfig> {
                                    mikrotik::RouterConnectionConfig config;
                                    config.host = u"10.0.0.1"_s;
                                    co_return config;
                                });
        account->signInAsOperator();
        // The screen starts the automatic installation when it opens; here it has nothing to do.
        test::waitFor(read(settings::settingsStoreProvider)->setBool(u"scripts.autoInstall"_s, false));
    }
    bool settled(const std::function<bool()> &condition) { return test::waitUntil(condition, 3s); }
    // Returns `nullopt` while nothing has been saved under the store's key, so a test can tell
    // "never saved" apart from saved defaults.
    std::optional<RouterScriptsSettings> stored() {
        const std::optional<QString> text =
            test::waitFor(read(settings::settingsStoreProvider)->get(RouterScriptsStore::settingsKey));
        if (!text) {
            return std::nullopt;
        }
        return RouterScriptsSettings::parse(text);
    }
    // Returns an empty map when no item has the key, so a later `value()` gives an invalid
    // `QVariant` that compares unequal to any expected text.
    QVariantMap itemNamed(RouterScriptsController &screen, const QString &key) {
        for (const QVariant &item : screen.items()) {
            if (item.toMap().value(u"key"_s) == key) {
                return item.toMap();
            }
        }
        return {};
    }
    // The router's wall clock this far from this computer's.
    void routerClockAhead(std::chrono::seconds drift, std::optional<bool> ntp = std::nullopt) {
        // The drift is added to the fixture clock's local time. Date and time are then formatted
        // in the router's fields; the next two fields are left empty and the NTP flag goes last.
        const QDateTime wall = clock->now().toLocalTime().addSecs(drift.count());
        router->state.clock = {wall.toString(u"yyyy-MM-dd"_s), wall.toString(u"HH:mm:ss"_s), QString(), QString(), ntp};
    }

    std::shared_ptr<mikrotik::test::InMemoryMikroTikClient> router =
        std::make_shared<mikrotik::test::InMemoryMikroTikClient>();
};

TEST_F(Screen, TheClockCardAtEachDrift) {
    RouterScriptsController screen(*container);
    // The cases trace the boundary and the units. 600 s still counts as matching while 601 s does
    // not, and 601 s shows as 10 minutes. 119 minutes stays in minutes, 125 minutes shows as 2
    // hours, and −3 h shows as 3 hours whatever the sign.
    const struct {
        std::chrono::seconds drift;
        std::optional<bool> ntp;
        QString amount; // empty: the clock matches
    } cases[] = {
        {600s, std::nullopt, {}},     {601s, std::nullopt, u"10 دقيقة"_s}, {-3h, true, u"3 ساعة"_s},
        {119min, true, u"119 دقيقة"_s}, {125min, true, u"2 ساعة"_s},
    };
    for (const auto &c : cases) {
        routerClockAhead(c.drift, c.ntp);
        screen.refresh();
        // After `refresh` the text starts with a fixed prefix until the new clock read completes,
        // so the check waits until that prefix is gone.
        ASSERT_TRUE(settled([&] { return !screen.clockText().startsWith(u"جارٍ"_s); }));
        // The expected text embeds the router's clock label through `isolated`, in the same way
        // the screen builds it.
        const QString label = isolated(router->state.clock.label());
        if (c.amount.isEmpty()) {
            EXPECT_EQ(screen.clockText(), u"ساعة الراوتر مطابقة ("_s + label + u')');
            EXPECT_EQ(screen.clockColor(), QColor(0xFF3E8A6B));
        } else {
            EXPECT_EQ(screen.clockText(), u"ساعة الراوتر خاطئة: "_s + label + u" — فرق "_s + c.amount +
                                              u". لن يُولَّد كرت حتى تُضبط: "_s +
                                              isolated(u"System\u00A0▸\u00A0Clock"_s) + u" ثم فعّل "_s +
                                              isolated(u"NTP\u00A0Client"_s) + u'.')
                << c.drift.count();
            EXPECT_EQ(screen.clockColor(), QColor(0xFFB4554D));
        }
    }
    // With no drift but NTP off, the clock is not called wrong. The card instead shows a different
    // text, whose ending is checked below.
    routerClockAhead(0s, false);
    screen.refresh();
    ASSERT_TRUE(settled([&] { return screen.clockText().endsWith(u"بعد إعادة التشغيل"_s); }));
    // Only the next clock read throws. The card then switches to a third colour and a fixed text.
    router->failNext(u"getSystemClock"_s, std::make_exception_ptr(mikrotik::MikroTikException(u"x"_s)));
    screen.refresh();
    ASSERT_TRUE(settled([&] { return screen.clockColor() == QColor(0xFFB4802F); }));
    EXPECT_EQ(screen.clockText(), u"تعذّرت قراءة ساعة الراوتر — لا يُولَّد كرت قبل التأكد منها"_s);
}

// Lines that mix Arabic words with the router's Latin values and numbers read in their order on
// a right-to-left line.
TEST_F(Screen, MixedLinesReadInOrder) {
    // A profile with speed, device count and the VuvaZuv login script gives the summary and the
    // report line Latin pieces to check.
    mikrotik::HotspotProfileInfo profile;
    profile.name = u"24"_s;
    profile.rateLimit = u"2M/2M"_s;
    profile.sharedUsers = 1;
    profile.onLogin = mikrotik::VuvazuvScripts::onLogin();
    router->state.profiles << profile;
    routerClockAhead(1h);
    // The one-hour drift plus an explicit GMT offset puts the clock card into its wrong-clock
    // text.
    router->state.clock.gmtOffset = u"+00:00"_s;
    RouterScriptsController screen(*container);
    ASSERT_TRUE(settled([&] { return screen.clockText().startsWith(u"ساعة الراوتر خاطئة"_s); }));
    // The diagnostics are built directly over the same router and clock, outside the controller.
    ExpiryDiagnostics diagnostics(router, clock);
    const QString report = test::waitFor(diagnostics.report(std::nullopt, {}));
    QString reportLine;
    // Keeps the last report line that mentions both the login script and the profile name `24`.
    for (const QString &line : report.split(u'\n')) {
        if (line.contains(u"سكربت الدخول"_s) && line.contains(u"24"_s)) {
            reportLine = line;
        }
    }
    const struct {
        const char *what;
        QString line;
        QStringList pieces;
    } lines[] = {
        {"profile summary", profile.summary(), {u"سرعة"_s, u"2M/2M"_s, u"•"_s, u"1"_s, u"جهاز"_s}},
        {"clock card",
         screen.clockText(),
         {u"خاطئة:"_s, router->state.clock.label(), u"فرق"_s, u"تُضبط:"_s, u"System\u00A0▸\u00A0Clock"_s,
          u"ثم فعّل"_s, u"NTP\u00A0Client"_s}},
        {"report line", reportLine, {u"سكربت الدخول"_s, u"24"_s, u"مثبت"_s}},
        {"help card",
         RouterScriptsController::writesLines().at(2),
         {u"المجدولان"_s, u"Vuvazuv_Time"_s, u"و"_s, u"Vuvazuv_Data"_s}},
    };
    // Each line must show its pieces in the listed order when rendered right to left. On failure,
    // the message prints the line as it would be shown left to right.
    for (const auto &l : lines) {
        EXPECT_TRUE(test::readsInOrder(l.line, l.pieces))
            << l.what << ": " << test::shownLeftToRight(l.line).toStdString();
    }
}

TEST_F(Screen, EachItemGetsTheButtonsOfItsStateAndAGuestOnlyGetsThePrompt) {
    // The rule is installed and enabled, so its card has no install button and offers a toggle.
    // The validity engine is not installed, so it gets a tonal install button, an error tone and
    // no toggle.
    router->state.ttl = TtlRuleStatus{true, true, u"*T"_s, {u"bridge"_s}};
    RouterScriptsController screen(*container);
    ASSERT_TRUE(settled([&] { return !screen.items().isEmpty(); }));
    QVariantMap ttl = itemNamed(screen, u"ttlRule"_s);
    EXPECT_EQ(ttl.value(u"installKind"_s), u"none"_s);
    EXPECT_EQ(ttl.value(u"toggleText"_s), u"تعطيل"_s);
    const QVariantMap time = itemNamed(screen, u"validityEngine"_s);
    EXPECT_EQ(time.value(u"installKind"_s), u"tonal"_s);
    EXPECT_EQ(time.value(u"installText"_s), u"تثبيت"_s);
    EXPECT_EQ(time.value(u"tone"_s), u"error"_s);
    EXPECT_EQ(time.value(u"toggleText"_s), QString());

    // The key is marked busy at once, before the router call completes. The item's toggle text
    // flips only after the reload.
    screen.toggle(u"ttlRule"_s);
    EXPECT_TRUE(screen.busyKeys().contains(u"ttlRule"_s));
    ASSERT_TRUE(settled([&] {
        return screen.busyKeys().isEmpty() && itemNamed(screen, u"ttlRule"_s).value(u"toggleText"_s) == u"تفعيل"_s;
    }));
    EXPECT_EQ(itemNamed(screen, u"ttlRule"_s).value(u"installKind"_s), u"none"_s);

    // Once installed, the validity engine's button turns into a text button with a different
    // label.
    screen.install(u"validityEngine"_s);
    ASSERT_TRUE(settled([&] {
        return screen.busyKeys().isEmpty() &&
               itemNamed(screen, u"validityEngine"_s).value(u"installText"_s) == u"تثبيت/تحديث"_s;
    }));
    EXPECT_EQ(itemNamed(screen, u"validityEngine"_s).value(u"installKind"_s), u"text"_s);

    // Clearing the TTL status makes the next refresh report the rule as not installed, which
    // restores the tonal install button and removes the toggle.
    router->state.ttl = {};
    screen.refresh();
    ASSERT_TRUE(settled([&] { return itemNamed(screen, u"ttlRule"_s).value(u"installKind"_s) == u"tonal"_s; }));
    EXPECT_EQ(itemNamed(screen, u"ttlRule"_s).value(u"toggleText"_s), QString());

    // As guest, the items still load and the demo notice shows. Each of the three actions below
    // raises one sign-in prompt instead of running, and none marks anything busy.
    account->signInAsGuest();
    const int calls = router->count(u"setTtlRule"_s);
    ASSERT_TRUE(settled([&] { return !screen.items().isEmpty(); }));
    EXPECT_TRUE(screen.demoNotice());
    screen.install(u"ttlRule"_s);
    screen.setAutoInstall(false);
    screen.retryAutoInstall();
    EXPECT_EQ(account->prompts, 3);
    EXPECT_TRUE(screen.busyKeys().isEmpty());
    // The always-false condition just lets the event loop run for 50 ms, so any stray router call
    // would have time to show in the count.
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(router->count(u"setTtlRule"_s), calls);
}

TEST_F(Screen, TheAutoInstallCardAndTheLogsCard) {
    RouterScriptsController screen(*container);
    // No matching log lines exist yet, and automatic installation is off from the fixture.
    ASSERT_TRUE(settled([&] {
        return screen.logsSummary() == u"لا توجد أسطر tavix / vuvazuv في السجل"_s && !screen.autoInstallOn();
    }));
    EXPECT_EQ(screen.autoLine(), QString());

    // The installer gives up on a router that refuses the scripts; the retry runs it whatever.
    test::waitFor(read(settings::settingsStoreProvider)->setBool(u"scripts.autoInstall"_s, true));
    // The provider is invalidated so it re-reads the setting that was just stored.
    container->invalidate(settings::autoInstallRouterScriptsProvider);
    ASSERT_TRUE(settled([&] { return screen.autoInstallOn(); }));
    // On this bare router the run installs nothing, and the card reports that.
    EXPECT_EQ(screen.autoLine(), u"لم يحتج الراوتر إلى تثبيت تلقائي في هذه الجلسة."_s);
    // A 403 from the scheduler listing makes the installer show the permission text and stop
    // retrying this router on its own.
    router->failNext(u"listSchedulers"_s,
                     std::make_exception_ptr(mikrotik::MikroTikException(u"not enough permissions"_s, 403)));
    screen.retryAutoInstall();
    ASSERT_TRUE(settled([&] { return !screen.autoErrorText().isEmpty(); }));
    EXPECT_EQ(screen.autoErrorText(),
              RouterScriptsAutoInstaller::permissionText + u" — أوقفنا المحاولة التلقائية لهذا الراوتر"_s);
    // The manual retry is issued only after the failed run has finished.
    ASSERT_TRUE(settled([&] { return !read(routerScriptsAutoInstallProvider)->isBusy(); }));
    screen.retryAutoInstall();
    // The successful retry clears the error. The expected line is built from the installer's
    // report: its line count, its time and its lines joined.
    ASSERT_TRUE(settled([&] { return screen.autoErrorText().isEmpty(); }));
    const auto report = read(routerScriptsAutoInstallProvider)->status().report;
    ASSERT_TRUE(report);
    EXPECT_EQ(screen.autoLine(), u"ثُبّت تلقائياً "_s + QString::number(report->lines.size()) + u" عنصراً في "_s +
                                     isolated(fmtDateTime(report->time)) + u": "_s +
                                     report->lines.join(u"، "_s));

    // Twenty entries at 10:00 through 10:19, the minute padded to two digits.
    for (int i = 0; i < 20; ++i) {
        router->state.logs << RouterLogEntry{u"10:%1"_s.arg(i, 2, 10, QChar(u'0')), u"script,info"_s,
                                             u"tavix-validity: run "_s + QString::number(i)};
    }
    screen.reloadLogs();
    // All twenty are shown newest first, so index 0 is run 19. The summary names 10:19 as the
    // latest time.
    ASSERT_TRUE(settled([&] { return screen.logLines().size() == 20; }));
    EXPECT_EQ(screen.logsSummary(),
              u"آخر 20 حدثاً من سكربتات كروت على الراوتر (أحدثها 10:19). لا تحتاج قراءتها إلا عند تتبّع مشكلة."_s);
    EXPECT_EQ(screen.logLines()[0].toMap().value(u"message"_s), u"tavix-validity: run 19"_s);
}

TEST_F(Screen, TheSettingsCardSavesEachChange) {
    SettingsCardController card(*container);
    // A fresh card starts from defaults: source `comment`, data guard off, and nothing stored.
    ASSERT_TRUE(settled([&] { return card.loaded() && !card.autoLine().isEmpty(); }));
    EXPECT_EQ(card.source(), u"comment"_s);
    EXPECT_FALSE(card.dataGuardEnabled());
    EXPECT_FALSE(stored());
    int saves = 0;
    QObject::connect(&card, &SettingsCardController::saved, [&] { ++saves; });

    // Choosing the source already shown still saves, which makes `stored()` non-null, and clears
    // the auto line.
    card.chooseSource(u"comment"_s);
    ASSERT_TRUE(settled([&] { return card.autoLine().isEmpty(); }));
    EXPECT_EQ(stored()->vuvazuvValiditySource, VuvazuvValiditySource::comment);
    // Turning data guard on fills in a default margin of 5 and an interval of `1m`.
    card.setDataGuardEnabled(true);
    ASSERT_TRUE(settled([&] { return card.dataGuardEnabled(); }));
    EXPECT_EQ(card.marginText(), u"5"_s);
    EXPECT_EQ(card.intervalText(), u"1m"_s);

    // Each submission, by button or by the margin field, emits `saved` exactly once. Text that is
    // not a valid margin, such as `abc` or `-3`, leaves the stored value at the last good one, 12.
    const auto margin = [&](const QString &typed, bool button, int expected) {
        card.setMarginText(typed);
        const int before = saves;
        button ? card.saveFields() : card.submitMargin();
        EXPECT_TRUE(settled([&] { return saves == before + 1; })) << typed.toStdString();
        EXPECT_EQ(stored()->dataGuardGraceMb, expected) << typed.toStdString();
    };
    margin(u"12"_s, false, 12);
    margin(u"abc"_s, false, 12);
    margin(u"-3"_s, true, 12);

    // An interval without a unit, such as `90`, sets an error. Submitting it saves nothing.
    card.setIntervalText(u"90"_s);
    EXPECT_EQ(card.intervalError(), u"مثل 1m أو 30s"_s);
    const int before = saves;
    card.submitInterval();
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(saves, before);
    // Saving with the interval error still showing stores the new margin of 7 and keeps the
    // interval at `1m`.
    card.setMarginText(u"7"_s);
    card.saveFields();
    ASSERT_TRUE(settled([&] { return stored()->dataGuardGraceMb == 7; }));
    EXPECT_EQ(stored()->dataGuardInterval, u"1m"_s);
    card.setIntervalText(u"30s"_s);
    EXPECT_EQ(card.intervalError(), QString());

    int asked = 0;
    QObject::connect(&card, &SettingsCardController::replaceConfirmationRequested, [&] { ++asked; });
    // Turning comment replacement on only asks for confirmation. The stored flag changes only
    // after `confirmReplaceComment`.
    card.setReplaceComment(true);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(stored()->dataGuardReplaceComment); // nothing until confirmed
    card.confirmReplaceComment();
    ASSERT_TRUE(settled([&] { return card.replaceComment(); }));
    // Turning data guard off keeps the other stored fields as they were.
    card.setDataGuardEnabled(false);
    ASSERT_TRUE(settled([&] { return !card.dataGuardEnabled(); }));
    EXPECT_TRUE(stored()->dataGuardReplaceComment);
    EXPECT_EQ(stored()->dataGuardGraceMb, 7);

    // As guest, both setters raise a sign-in prompt and neither asks for confirmation.
    account->signInAsGuest();
    card.setExpiredNote(true);
    card.setReplaceComment(true);
    EXPECT_EQ(account->prompts, 2);
    EXPECT_EQ(asked, 1);
}

class ScreenInView : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        // Loads the real screen at a fixed 1100×1400 size. The view is reset before the fixture's
        // teardown.
        view = std::make_unique<test::ScreenView>(*container);
        view->load("qrc:/Tavix/RouterScripts/Screen/RouterScriptsScreen.qml", QSize(1100, 1400));
    }
    void TearDown() override {
        view.reset();
        Screen::TearDown();
    }
    // The controller is the one the QML root exposes as its `controller` property, not one built
    // by the test.
    RouterScriptsController &controller() {
        return *qobject_cast<RouterScriptsController *>(
            view->view->rootObject()->property("controller").value<QObject *>());
    }
    std::unique_ptr<test::ScreenView> view;
};

// The cards stay while the rest of the screen reads the router again, so the first press on the
// rule's install button installs it.
TEST_F(ScreenInView, OnePressOnTheTtlCardInstallsTheRule) {
    // The cards are the repeater's delegates: found through the visual tree.
    const std::function<QQuickItem *(QQuickItem *)> findTtl = [&](QQuickItem *item) -> QQuickItem * {
        // A depth-first search for the delegate whose `item` row has key `ttlRule`. It returns
        // `nullptr` when no card matches.
        if (item->objectName() == u"itemCard"_s) {
            const auto *row = item->property("item").value<QObject *>();
            if (row && row->property("key") == u"ttlRule"_s) {
                return item;
            }
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findTtl(child)) {
                return found;
            }
        }
        return nullptr;
    };
    const auto ttlCard = [&] { return findTtl(view->view->rootObject()); };
    ASSERT_TRUE(settled([&] { return ttlCard() != nullptr; }));
    // A `QPointer` becomes null if the card is destroyed, so the later check proves the card
    // survived the reload.
    QPointer<QQuickItem> card = ttlCard();
    routerClockAhead(1h);
    controller().refresh();
    ASSERT_TRUE(settled([&] { return controller().clockText().startsWith(u"ساعة الراوتر خاطئة"_s); }))
        << controller().clockText().toStdString();
    // Waits until the items reload has finished, then lets the event loop run, before comparing
    // the card object.
    ASSERT_TRUE(settled([&] { return !container->read(managedItemsProvider).isLoading(); }));
    test::waitUntil([] { return false; }, 50ms);
    ASSERT_TRUE(card);
    EXPECT_EQ(ttlCard(), card.data());

    auto *install = card->findChild<QQuickItem *>(u"installButton"_s);
    ASSERT_TRUE(install);
    EXPECT_EQ(install->property("text"), u"تثبيت"_s);
    // Invoking `clicked` emits the button's signal the way a press would.
    QMetaObject::invokeMethod(install, "clicked");
    // Exactly one `setTtlRule` call is made, and the same card object is still in place after the
    // following reload.
    ASSERT_TRUE(settled([&] { return router->count(u"setTtlRule"_s) == 1; }));
    ASSERT_TRUE(settled([&] { return controller().busyKeys().isEmpty(); }));
    ASSERT_TRUE(settled([&] { return !container->read(managedItemsProvider).isLoading(); }));
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(ttlCard(), card.data());
    EXPECT_EQ(router->count(u"setTtlRule"_s), 1);
}

TEST_F(ScreenInView, TheReportOpensInADialogAndCopiesToTheClipboard) {
    // The identity set here must appear in the report's name line.
    router->state.identity = u"Office"_s;
    ASSERT_TRUE(settled([&] { return !controller().items().isEmpty(); }));
    EXPECT_TRUE(view->shows("clockCard"));
    EXPECT_TRUE(view->shows("autoInstallCard"));
    EXPECT_TRUE(view->shows("settingsCard"));
    EXPECT_TRUE(view->shows("logsCard"));
    // The demo notice stays hidden for an operator.
    EXPECT_FALSE(view->shows("demoNotice"));

    // `diagnose` opens the dialog asynchronously, so the report text item is searched for until it
    // appears.
    controller().diagnose();
    QQuickItem *text = nullptr;
    ASSERT_TRUE(settled([&] {
        text = view->find("reportText");
        return text != nullptr;
    }));
    const QString report = text->property("text").toString();
    EXPECT_TRUE(report.startsWith(u"تقرير تشخيص فصل الكروت — Tavix Pro \n"_s));
    EXPECT_TRUE(report.contains(u"الاسم: Office\n"_s));
    QQuickItem *copy = view->find("copyReport");
    ASSERT_TRUE(copy);
    // The copy button puts exactly the shown report on the clipboard and leaves the dialog open.
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
    EXPECT_TRUE(view->shows("reportText")); // still open
}

} // namespace
