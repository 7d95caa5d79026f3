#include "core/cloud/account.h"

#include "core/cloud/auth_service.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_version.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

std::optional<AccountProfile> buildMyProfile(state::Ref &ref) {
    const ProfileStream &stream = ref.watch(myProfileStreamProvider);
    return stream.hasData() ? *stream.value() : std::nullopt;
}

bool buildIsGuest(state::Ref &ref) {
    const std::optional<AccountProfile> &profile = ref.watch(myProfileProvider);
    return profile && profile->guest;
}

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

UidStream buildAuthUid(state::Ref &ref) {
    std::shared_ptr<AuthService> auth;
    try {
        auth = ref.watch(authServiceProvider);
    } catch (...) {
        return UidStream::failure(std::current_exception());
    }
    // The service calls the listener at once when it knows the state already; later changes
    // replace this provider's value.
    struct Subscribing {
        bool building = true;
        std::optional<UidStream> first;
    };
    auto subscribing = std::make_shared<Subscribing>();
    QPointer<state::ProviderContainer> container(&ref.container());
    std::shared_ptr<void> handle = auth->listenAuthState([subscribing, container](std::optional<QString> uid) {
        if (subscribing->building) {
            subscribing->first = UidStream::data(uid);
        } else if (container) {
            container->setState(authUidProvider, UidStream::data(uid));
        }
    });
    subscribing->building = false;
    ref.onDispose([handle]() mutable { handle.reset(); });
    return subscribing->first.value_or(UidStream::loading());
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
