#include "core/cloud/account.h"

#include "core/cloud/auth_service.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_version.h"

using namespace Qt::StringLiterals;

namespace tavix::cloud {

bool blockGuest(state::ProviderContainer &container) {
    if (!container.read(isGuestProvider)) {
        return false;
    }
    if (const std::function<void()> &prompt = container.read(guestUpgradePromptProvider)) {
        prompt();
    }
    return true;
}

QString cloudNotReadyText() { return u"خدمة الحسابات غير مهيّأة — تأكد من الاتصال بالإنترنت وأعد فتح التطبيق"_s; }

std::shared_ptr<AuthService> buildAuthService(state::Ref &ref) {
    const std::shared_ptr<const CloudApp> app = CloudBootstrap::app();
    if (!ref.watch(firebaseReadyProvider) || !app) {
        throw AccountException(cloudNotReadyText());
    }
    return FirebaseAuthService::create(app->createIdentity(ref), ref.watch(appClockProvider));
}

std::optional<int> parseBuildNumber(const QString &text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < 1) {
        return std::nullopt;
    }
    return number;
}

QCoro::Task<std::optional<int>> buildAppBuildNumber(state::Ref &) {
    co_return parseBuildNumber(QString::number(AppVersion::current().buildNumber));
}

} // namespace tavix::cloud
