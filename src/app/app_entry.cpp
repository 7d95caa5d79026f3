// The entry point of data/app.so, called by the host with its window and plug-ins.

#include "app/application.h"
#include "app/error_hooks.h"
#include "core/db/database_factory.h"
#include "core/utils/tasks.h"
#include "ui/theme/app_style.h"

#include <QQmlEngine>
#include <QQuickView>

#include <exception>

#include <tavix/qml_imports.h>

extern "C" Q_DECL_EXPORT int tavixAppMain(const tavix::host::HostContext *context) {
    using namespace tavix;
    if (!context || !context->view) {
        return 1;
    }
    importQmlModules();
    prepareQmlEngine(*context->view->engine());
    theme::useAppStyle(QString::fromStdString(context->dataDirectory));
    app::installErrorHooks(*context->view->engine());
    try {
        db::configureDatabaseFactory();
    } catch (...) {
        reportUncaughtError(std::current_exception(), QStringLiteral("configureDatabaseFactory"));
        return 1;
    }
    // Lives as long as the window's engine, which the host destroys before it returns.
    auto *application = new app::Application(*context, context->view->engine());
    spawn(application->start(), QStringLiteral("application start-up"));
    return 0;
}
