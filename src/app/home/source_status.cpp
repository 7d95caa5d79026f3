/*
 * Builds the router status text and the two providers behind it. The demo flag comes from the
 * application-wide router client. The initial status sets only that flag; every other field keeps
 * its default until the poller replaces the state.
 */
#include "app/home/source_status.h"

#include "infrastructure/mikrotik/client/client_providers.h"

using namespace Qt::StringLiterals;

namespace tavix::home {

QString SystemStatus::sourceLabel() const {
    // Cases are checked in order: demo, settings loading, not connected (with or without a last
    // error), then connected, naming the identity or, when that is empty, the router name.
    if (demo) {
        return u"وضع تجريبي — بيانات غير حقيقية"_s;
    }
    if (settingsLoading) {
        return u"جارٍ تحميل إعدادات الراوتر…"_s;
    }
    if (!connected) {
        return lastError ? u"غير متصل — "_s + routerName : u"جارٍ الاتصال بـ "_s + routerName + u"…"_s;
    }
    const QString name = identity.isEmpty() ? routerName : identity;
    if (!connectionMode.isEmpty()) {
        return u"متصل عبر "_s + connectionMode + u" • "_s + name;
    }
    return u"متصل • "_s + name;
}

bool buildIsDemoClient(state::Ref &ref) {
    const std::shared_ptr<mikrotik::MikroTikClient> client = ref.watch(mikrotik::mikrotikClientProvider);
    // A null client reads as not demo.
    return client && client->isDemo();
}

SystemStatus buildSystemStatus(state::Ref &ref) {
    SystemStatus status;
    status.demo = ref.watch(isDemoClientProvider);
    return status;
}

} // namespace tavix::home
