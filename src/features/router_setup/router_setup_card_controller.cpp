/*
 * Drives the dashboard setup card from the router setup status provider and runs the setup service
 * when started. attach subscribes to status changes and re-emits changed(); shown, pillText and
 * pillWarning read the status again on each call. runSetup marks the card running, copies each
 * step line from the service into m_step, then invalidates the status and scripts settings on
 * success and shows a snack either way. The shared m_alive flag, cleared in the destructor, guards
 * every write to the controller after an await.
 */
#include "features/router_setup/router_setup_card_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "features/router_setup/router_setup_service.h"
#include "infrastructure/mikrotik/router_text.h"
#include "ui/kit/snack.h"

using namespace Qt::StringLiterals;

namespace tavix::router_setup {

RouterSetupCardController::RouterSetupCardController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

RouterSetupCardController::RouterSetupCardController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

RouterSetupCardController::~RouterSetupCardController() {
    *m_alive = false;
}

void RouterSetupCardController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // The subscription lives in m_subscriptions for the controller's lifetime; the read that
    // follows asks the provider for the status at once rather than on first property access.
    m_subscriptions.push_back(container->listen(routerSetupStatusProvider, [this] { Q_EMIT changed(); }));
    container->read(routerSetupStatusProvider);
}

bool RouterSetupCardController::shown() const {
    // The card stays shown while running or without a container, and hides only when a loaded
    // status reports complete, so a loading or errored status keeps it visible.
    if (m_running || !m_container) {
        return true;
    }
    const state::AsyncValue<RouterSetupStatus> &status = m_container->read(routerSetupStatusProvider);
    return !(status.hasData() && status.value()->complete());
}

QString RouterSetupCardController::pillText() const {
    if (m_running || !m_container) {
        return {};
    }
    const state::AsyncValue<RouterSetupStatus> &status = m_container->read(routerSetupStatusProvider);
    // No pill while the status is loading, errored or marked failed.
    if (!status.hasData() || status.value()->failed) {
        return {};
    }
    return status.value()->label();
}

bool RouterSetupCardController::pillWarning() const {
    if (!m_container) {
        return false;
    }
    const state::AsyncValue<RouterSetupStatus> &status = m_container->read(routerSetupStatusProvider);
    return status.hasData() && !status.value()->complete();
}

QString RouterSetupCardController::dialogText() {
    return u"سيضيف التطبيق إلى راوترك كل ما يلزم لعمل الكروت بلا خلل:\n\n"_s
           u"• عدّاد انتهاء الكروت ومحرك الصلاحية (يفصل الكارت في وقته مهما كانت طريقة الاحتساب).\n"_s
           u"• حارس السعة وسكربت التنظيف والمجدولات اللازمة.\n"_s
           u"• خمسة بروفايلات جاهزة: 1M · 2M · 4M · 8M · FULL — تعدّلها كما تشاء بعدها.\n\n"_s
           // The installation replaces the application's own older scripts and schedulers.
           u"لا يُحذف من إعداداتك إلا سكربتات التطبيق ومجدولاته، والموجود مسبقاً يبقى كما هو."_s;
}

bool RouterSetupCardController::tap() {
    if (m_running || !m_container) {
        return false;
    }
    return !cloud::blockGuest(*m_container);
}

void RouterSetupCardController::start() {
    spawn(runSetup(), u"router setup card: run"_s);
}

QCoro::Task<> RouterSetupCardController::runSetup() {
    if (m_running || !m_container) {
        co_return;
    }
    // Both are copied before the await because the controller may be destroyed while service->run
    // is pending.
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    m_running = true;
    m_step = u"جارٍ التجهيز…"_s;
    Q_EMIT changed();
    const std::shared_ptr<RouterSetupService> service = container->read(routerSetupServiceProvider);
    // The listener may fire after destruction; it writes m_step only while alive is still true.
    StepListener onStep = [this, alive](const QString &line) {
        if (*alive) {
            m_step = line;
            Q_EMIT changed();
        }
    };
    std::optional<RouterSetupResult> result;
    std::exception_ptr failure;
    // Any exception is kept and later turned into the error snack text, so a failed run does not
    // escape the task.
    try {
        result = co_await service->run(onStep);
    } catch (...) {
        failure = std::current_exception();
    }
    // The QPointer copy is null if the container was destroyed during the run, and the
    // invalidations are then skipped.
    if (container) {
        if (result) {
            container->invalidate(routerSetupStatusProvider);
            container->invalidate(router_scripts::routerScriptsSettingsProvider);
        }
    }
    // The snack goes through the app-wide instance, so it shows even when the controller is gone.
    if (result) {
        ui_kit::AppSnack::instance().show(u"تمت برمجة الراوتر — "_s + result->summary(), ui_kit::SnackKind::Success);
    } else {
        ui_kit::AppSnack::instance().show(u"تعذّرت برمجة الراوتر: "_s + mikrotik::routerErrorText(failure),
                                          ui_kit::SnackKind::Error);
    }
    // Without this check a destroyed controller's members would be written; when alive, clearing
    // m_running and m_step restores idleSubtitle.
    if (*alive) {
        m_running = false;
        m_step.clear();
        Q_EMIT changed();
    }
}

} // namespace tavix::router_setup
