#include "app/application.h"

#include "app/window_visibility.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/cloud_services.h"
#include "core/security/emergency_lock_controller.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/platform_plugins.h"
#include "core/utils/window_lifecycle.h"
#include "features/audit_log/recent_audit_source.h"
#include "features/dashboard/screen/home_layout_editor.h"
#include "features/hotspot_users/editor/card_editor.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "features/showcase/showcase_providers.h"
#include "ui/kit/kit_clock.h"
#include "ui/theme/theme.h"

#include <QQuickView>

namespace tavix::app {

namespace {
Application *currentApplication = nullptr;
}

Application::Application(host::HostContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_container(std::make_unique<state::ProviderContainer>()) {
    currentApplication = this;
    // Platform services reach the application only through the host's registry.
    m_container->overrideWithValue(pluginRegistryProvider,
                                   static_cast<const host::PluginRegistry *>(m_context.plugins));
    // A guest's card store answers from the demonstration data while the vault is empty.
    showcase::installShowcase(*m_container);
    security::EmergencyLockController::setContainer(m_container.get());
    // The users screen and the batch details screen open the card limits editor.
    hotspot::installCardEditor();
    // The router status poller reconciles the router's hotspot users with the vault.
    hotspot::installVaultSync(*m_container);
    // The administration panel opens the home layout editor.
    dashboard::installHomeLayoutEditor(*m_container);
    state::setViewContainer(m_container.get());
}

Application::~Application() {
    if (currentApplication == this) {
        currentApplication = nullptr;
    }
}

Application *Application::instance() { return currentApplication; }

QUrl Application::rootViewUrl() { return QUrl(QStringLiteral("qrc:/Tavix/App/TavixApp.qml")); }

QCoro::Task<> Application::start() {
    // No frame is drawn before the cloud start has finished or failed. Without cloud settings
    // the build runs on the local back end.
    cloud::useBuildCloudSettings();
    const bool cloudReady = co_await cloud::CloudBootstrap::init();
    m_container->overrideWithValue(cloud::firebaseReadyProvider, cloudReady);

    theme::Theme::bindThemeMode(*m_container);
    audit_log::useRecentAudit(*m_container);
    ui_kit::setUiClock(m_container->read(appClockProvider));

    QQuickView *view = m_context.view;
    // Work that pauses while the window is hidden (the router status poll) follows this one.
    m_container->overrideWithValue(windowLifecycleProvider,
                                   std::shared_ptr<WindowLifecycle>(std::make_shared<WindowVisibility>(view)));
    view->setSource(rootViewUrl());
    if (view->status() != QQuickView::Ready || !view->rootObject()) {
        QString reason = QStringLiteral("the root view could not be built");
        for (const QQmlError &error : view->errors()) {
            reason += QLatin1Char('\n') + error.toString();
        }
        m_context.fail(reason.toStdString());
        co_return;
    }
    m_context.rootReady();
}

} // namespace tavix::app
