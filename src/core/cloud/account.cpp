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

namespace {

const QString unavailableText = u"خدمة الحسابات غير متاحة في هذه النسخة"_s;

class SignedOutAuthService final : public AuthService {
public:
    std::shared_ptr<void> listenAuthState(AuthStateListener listener) override {
        listener(std::nullopt);
        return {};
    }
    bool needsEmailVerification() const override { return false; }
    bool needsPasswordSetup() const override { return false; }
    bool needsRecentLogin() const override { return true; }
    bool isAnonymous() const override { return false; }
    QString providerId() const override { return {}; }
    std::optional<QString> currentEmail() const override { return std::nullopt; }
    std::optional<QString> currentDisplayName() const override { return std::nullopt; }
    QCoro::Task<QString> signIn(QString, QString) override {
        throw AccountException(unavailableText);
        co_return QString();
    }
    QCoro::Task<QString> registerUser(QString, QString, QString) override {
        throw AccountException(unavailableText);
        co_return QString();
    }
    QCoro::Task<QString> signInAnonymously() override {
        throw AccountException(unavailableText);
        co_return QString();
    }
    QCoro::Task<> sendPasswordReset(QString) override {
        throw AccountException(unavailableText);
        co_return;
    }
    QCoro::Task<> linkWithEmail(QString, QString, QString) override {
        throw AccountException(unavailableText);
        co_return;
    }
    QCoro::Task<> createPassword(QString, QString) override {
        throw AccountException(unavailableText);
        co_return;
    }
    QCoro::Task<> sendEmailVerification() override { co_return; }
    QCoro::Task<bool> reloadAndCheckVerified() override { co_return false; }
    QCoro::Task<bool> reauthenticate(std::optional<QString>) override {
        throw AccountException(unavailableText);
        co_return false;
    }
    QCoro::Task<> deleteCurrentUser() override {
        throw AccountException(unavailableText);
        co_return;
    }
    QCoro::Task<> signOut() override { co_return; }
};

class UnavailableAccountRepository final : public AccountRepository {
public:
    QCoro::Task<> ensureProfile(QString, QString, QString, bool, QString) override {
        throw AccountException(unavailableText);
        co_return;
    }
    QCoro::Task<> upgradeGuest(QString, QString, QString) override {
        throw AccountException(unavailableText);
        co_return;
    }
};

} // namespace

std::shared_ptr<AuthService> buildAuthService(state::Ref &) {
    return std::make_shared<SignedOutAuthService>();
}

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
