// The factory setup screen in each of its phases, played by a stand-in procedure, with its two
// dialogs, and the one-tap setup card over a simulated router, idle and running.

#include "gallery_pages.h"

#include "core/state/provider_container.h"
#include "features/router_setup/factory_setup.h"
#include "features/router_setup/factory_setup_screen_controller.h"
#include "features/router_setup/router_setup_card_controller.h"
#include "router_sim.h"

#include <QCoroSignal>
#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

using router_setup::FactorySetupScreenController;

// Runs a nested event loop for `ms` milliseconds and returns when the single-shot timer quits it,
// so queued signals, timers, coroutine resumptions and QML bindings get processed before the page
// is captured.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A factory setup that answers at once, or waits for ever in its second half.
class PlayedSetup : public router_setup::FactorySetup {
public:
    using FactorySetup::FactorySetup;
    // Feeds the second field of the WanStatus that precheck returns, negated, so setting it to
    // true is the only change between the no-cable page and the others.
    bool noCable = false;
    // When set, start reports all five steps and then throws FactorySetupResetUncertain instead of
    // returning the backup name, which gives the failed phase.
    bool resetUnanswered = false;
    // When set, finish reports its first two steps and then never completes, which holds the
    // screen in its waiting phase.
    bool waitForever = false;
    // Nothing renames this object, so awaiting its objectNameChanged signal in finish never
    // resumes; it lives exactly as long as the setup that owns it.
    QObject never;

    // Completes at once with a fixed status, so submitting goes straight to the precheck's outcome
    // without any network wait.
    QCoro::Task<std::optional<mikrotik::WanStatus>> precheck() override {
        co_return mikrotik::WanStatus{true, !noCable, u"bound"_s, u"192.0.2.7"_s};
    }
    // The spec is ignored; every step reaches onStep in order, in one pass, before the task either
    // throws or returns.
    QCoro::Task<QString> start(router_setup::FactorySetupSpec, router_setup::StepListener onStep) override {
        for (const QString &line : {u"قراءة جهازك على الشبكة"_s, u"نسخة احتياطية من برمجة الراوتر الحالية"_s,
                                    u"رفع ملف البرمجة إلى الراوتر"_s, u"حفظ كلمة مرور الراوتر الجديدة في حسابك"_s,
                                    u"مسح الراوتر وبدء البرمجة"_s}) {
            onStep(line);
        }
        if (resetUnanswered) {
            // Thrown inside the coroutine, the exception reaches whoever awaits the task, carrying
            // the message and the same backup name that the success path returns.
            throw router_setup::FactorySetupResetUncertain(
                u"لم يصل رد على أمر المسح (انتهت مهلة الاتصال بالراوتر) — قد يكون الراوتر يُعاد ضبطه الآن. اضغط «إعادة المحاولة» للاتصال به على عنوانه الجديد."_s,
                u"flash/tavix-before-setup-20261217-0430"_s);
        }
        co_return u"flash/tavix-before-setup-20261217-0430"_s;
    }
    // Reports two waiting steps, may suspend for ever, then reports five more steps and returns a
    // fixed result with scripts, profiles and a start card code.
    QCoro::Task<router_setup::RouterSetupResult> finish(router_setup::FactorySetupSpec,
                                                        router_setup::StepListener onStep) override {
        onStep(u"انتظار إقلاع الراوتر على 10.10.10.1 — اتصل بشبكة «Cafe»"_s);
        onStep(u"ما زال التطبيق يحاول الاتصال بالراوتر على 10.10.10.1 (محاولة 1) — تأكّد أن هاتفك متصل بشبكة «Cafe» وسجّل الدخول بكرت مثل 482913. متبقٍّ ~5 دقيقة."_s);
        if (waitForever) {
            // qCoro turns the signal into an awaitable, and since nothing ever emits it, the task
            // stays pending while its first two steps remain on screen.
            co_await qCoro(&never, &QObject::objectNameChanged);
        }
        for (const QString &line : {u"الراوتر يعمل — إكمال البروفايلات والسكربتات"_s, u"تثبيت السكربتات والعدّادات"_s,
                                    u"فُعّل NTP (time.google.com,pool.ntp.org)"_s, u"إنشاء كرت تشغيل تلقائي (3 ساعات)…"_s,
                                    u"تمّت البرمجة"_s}) {
            onStep(line);
        }
        router_setup::RouterSetupResult result;
        result.scripts = {u"أُضيف عدّاد الزمن (Vuvazuv_Time)"_s, u"أُضيف عدّاد البيانات (Vuvazuv_Data)"_s,
                          u"فُعّل NTP (time.google.com,pool.ntp.org)"_s};
        result.profiles = {u"1M"_s, u"2M"_s, u"4M"_s, u"8M"_s, u"FULL"_s};
        result.startCardCode = u"K7MXQ2"_s;
        co_return result;
    }
    // The fixed lines mix passed and failed checks, so the done page shows both kinds of marks.
    QCoro::Task<QStringList> postcheck() override {
        co_return QStringList{u"✓ الإنترنت يعمل (192.0.2.7)"_s, u"✓ عدّاد الزمن يعمل"_s, u"✓ عدّاد البيانات يعمل"_s,
                              u"✗ بروفايلات بلا ختم: default"_s, u"✓ بروفايلات الهوتسبوت: 6"_s};
    }
};

// A function-local static keeps the current played setup alive after playedScene returns; each new
// scene replaces it, dropping this reference to the previous one.
std::shared_ptr<PlayedSetup> &played() {
    static std::shared_ptr<PlayedSetup> setup;
    return setup;
}

// A fresh scene whose factory setup is played; `shape` decides how.
void playedScene(const std::function<void(PlayedSetup &)> &shape) {
    state::ProviderContainer &c = openScene();
    // The setup is built from the scene's container through the inherited FactorySetup
    // constructor.
    played() = std::make_shared<PlayedSetup>(c);
    // The flags are shaped before the override, so they are already set when the screen first
    // reads the provider.
    shape(*played());
    // From now on the provider yields this instance, converted to the base pointer type, and it
    // shares ownership with played().
    c.overrideWithValue(router_setup::factorySetupProvider, std::shared_ptr<router_setup::FactorySetup>(played()));
}

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap screen() {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/RouterSetup/FactorySetupScreen.qml"_s)}, {u"snack"_s, QString()}};
}

// Returns null when the factory setup screen is not in the tree yet, and every caller then skips
// its actions.
FactorySetupScreenController *controllerOf(QQuickItem *root) {
    QQuickItem *page = itemInTree(root, u"factorySetupScreen"_s);
    return page ? page->property("setup").value<FactorySetupScreenController *>() : nullptr;
}

// The form as a user fills it.
FactorySetupScreenController *filled(QQuickItem *root) {
    // Fills identity, network name, channel, password and a matching confirmation, then returns
    // the controller, or null if no screen was found.
    FactorySetupScreenController *setup = controllerOf(root);
    if (setup) {
        setup->setIdentity(u"شبكة الحي"_s);
        setup->setSsid(u"Cafe"_s);
        setup->setChannel(6);
        setup->setPassword(u"NewSecret#1"_s);
        setup->setConfirmation(u"NewSecret#1"_s);
    }
    return setup;
}

void submitted(QQuickItem *root) {
    if (FactorySetupScreenController *setup = filled(root)) {
        // The 600 ms pause after submit gives the immediate precheck time to resolve and its
        // dialog time to appear.
        setup->submit();
        pause(600);
    }
}

void ran(QQuickItem *root) {
    if (FactorySetupScreenController *setup = filled(root)) {
        // confirmWipe is called directly after filling, without submit, and the pause lets start
        // and finish report their steps; the shape flags decide whether the run throws, hangs or
        // finishes.
        setup->confirmWipe();
        pause(600);
    }
}

} // namespace

std::vector<Page> routerSetupPages() {
    // The card pages load this preview as their frame and pass an empty screen map.
    const QUrl card(u"qrc:/Tavix/Gallery/RouterSetupCardPreview.qml"_s);
    return {
        {u"factory-setup-form"_s, frame(), screen(), 1250, [] { playedScene([](PlayedSetup &) {}); },
         [](QQuickItem *root) {
             FactorySetupScreenController *setup = filled(root);
             if (setup) {
                 // Drops the last character of the password so it no longer matches the
                 // confirmation "NewSecret#1", and the awaited check leaves the form showing its
                 // validation.
                 setup->setPassword(u"NewSecret#"_s);
                 QCoro::waitFor(setup->check());
             }
         }},
        {u"factory-setup-no-cable"_s, frame(), screen(), 900,
         [] { playedScene([](PlayedSetup &s) { s.noCable = true; }); }, submitted},
        {u"factory-setup-confirm"_s, frame(), screen(), 900, [] { playedScene([](PlayedSetup &) {}); },
         [](QQuickItem *root) {
             submitted(root);
             // Types the same identity that filled() set, so the confirmation dialog's typed-name
             // field matches.
             if (QObject *typed = root->findChild<QObject *>(u"typedName"_s)) {
                 typed->setProperty("text", u"شبكة الحي"_s);
             }
             pause(300);
         }},
        {u"factory-setup-waiting"_s, frame(), screen(), 900,
         [] { playedScene([](PlayedSetup &s) { s.waitForever = true; }); }, ran},
        {u"factory-setup-done"_s, frame(), screen(), 1500, [] { playedScene([](PlayedSetup &) {}); }, ran},
        {u"factory-setup-failed"_s, frame(), screen(), 900,
         [] { playedScene([](PlayedSetup &s) { s.resetUnanswered = true; }); }, ran},
        {u"router-setup-card"_s, card, {}, 220, [] { simulatedScene([](routersim::RouterSim &) {}); },
         [](QQuickItem *) { pause(1500); }, 720},
        {u"router-setup-card-running"_s, card, {}, 220,
         [] {
             simulatedScene([](routersim::RouterSim &sim) {
                 // Profile creation never answers, so once the card is started it stays in its
                 // running state.
                 sim.script(u"/ip/hotspot/user/profile/add"_s, routersim::Behaviour::stallForever());
             });
         },
         [](QQuickItem *root) {
             // The first pause lets the card build and load before its controller is looked up;
             // the second keeps the run visible while profile creation hangs.
             pause(1200);
             QQuickItem *item = itemInTree(root, u"routerSetupCard"_s);
             auto *setup = item ? item->property("controller").value<router_setup::RouterSetupCardController *>()
                                : nullptr;
             if (setup) {
                 setup->start();
             }
             pause(2500);
         },
         720},
    };
}

} // namespace tavix::gallery
