#include "core/cloud/cloud_bootstrap.h"

#include "core/cloud/account.h"
#include "core/utils/app_exception.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {
struct BootstrapState {
    bool initialized = false;
    std::optional<QString> lastError;
    CloudBootstrap::Initializer initializer;
    std::shared_ptr<const CloudApp> app;
};

BootstrapState &bootstrapState() {
    static BootstrapState state;
    return state;
}

QCoro::Task<void> notConfigured() {
    throw AppException(QStringLiteral("no cloud project is configured"));
    co_return;
}
} // namespace

QCoro::Task<bool> CloudBootstrap::init() {
    BootstrapState &state = bootstrapState();
    if (state.initialized) {
        co_return true;
    }
    try {
        Initializer initializer = state.initializer ? state.initializer : Initializer(notConfigured);
        co_await initializer();
        state.initialized = true;
        co_return true;
    } catch (...) {
        const QString text = describeException(std::current_exception());
        state.lastError = text;
        const QByteArray line = (QStringLiteral("Firebase init failed: ") + text + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        co_return false;
    }
}

std::optional<QString> CloudBootstrap::lastInitError() { return bootstrapState().lastError; }

QString CloudBootstrap::initErrorText() {
    return lastInitError().value_or(
        u"لم تُسجَّل رسالة خطأ — غالباً لم يُضبط TAVIX_CLOUD_PROJECT_ID أو TAVIX_CLOUD_API_KEY عند بناء التطبيق."_s);
}

std::shared_ptr<const CloudApp> CloudBootstrap::app() { return bootstrapState().app; }

void CloudBootstrap::setApp(std::shared_ptr<const CloudApp> app) { bootstrapState().app = std::move(app); }

void CloudBootstrap::setInitializer(Initializer initializer) {
    bootstrapState().initializer = std::move(initializer);
}

std::shared_ptr<DocumentStore> buildDocumentStore(state::Ref &ref) {
    const std::shared_ptr<const CloudApp> app = CloudBootstrap::app();
    if (!ref.watch(firebaseReadyProvider) || !app) {
        throw AccountException(cloudNotReadyText());
    }
    return app->createDocumentStore(ref);
}

void CloudBootstrap::resetForTests() { bootstrapState() = BootstrapState{}; }

} // namespace tavix::cloud
