#include "core/cloud/account.h"

#include "core/utils/app_version.h"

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

QString friendlyError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AccountException &e) {
        return e.message();
    } catch (const TimeoutError &) {
        return u"انتهت مهلة الاتصال — تحقق من الإنترنت ثم أعد المحاولة"_s;
    } catch (const NetworkError &) {
        return u"لا يوجد اتصال بالإنترنت"_s;
    } catch (...) {
    }
    const QString text = describeException(error);
    if (text.contains(u"network"_s) || text.contains(u"Network"_s)) {
        return u"لا يوجد اتصال بالإنترنت"_s;
    }
    return u"حدث خطأ غير متوقع: "_s + text;
}

namespace {

class SignedOutAuthService final : public AuthService {
public:
    bool needsEmailVerification() const override { return false; }
    bool needsPasswordSetup() const override { return false; }
    bool isAnonymous() const override { return false; }
    std::optional<QString> currentEmail() const override { return std::nullopt; }
    std::optional<QString> currentDisplayName() const override { return std::nullopt; }
    QCoro::Task<> signOut() override { co_return; }
};

class UnavailableAccountRepository final : public AccountRepository {
public:
    QCoro::Task<> ensureProfile(QString, QString, QString, bool, QString) override {
        throw AccountException(u"خدمة الحسابات غير متاحة في هذه النسخة"_s);
        co_return;
    }
    QCoro::Task<> upgradeGuest(QString, QString, QString) override {
        throw AccountException(u"خدمة الحسابات غير متاحة في هذه النسخة"_s);
        co_return;
    }
};

} // namespace

std::shared_ptr<AuthService> buildAuthService(state::Ref &) { return std::make_shared<SignedOutAuthService>(); }

std::shared_ptr<AccountRepository> buildAccountRepository(state::Ref &) {
    return std::make_shared<UnavailableAccountRepository>();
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
