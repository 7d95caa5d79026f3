#pragma once

// A stand-in for the cloud account layer as the root gates read it (tests that use it link
// tavix_core_cloud): the signed-in user, the authentication service's answers, the profile
// stream, the configuration, the build number and the repository calls.

#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/document_account_repository.h"

#include <QCoroSignal>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

namespace tavix::test {

class FakeCloud {
public:
    struct Auth final : cloud::AuthService {
        bool emailToVerify = false;
        bool passwordToCreate = false;
        bool anonymous = false;
        std::optional<QString> email;
        std::optional<QString> displayName;
        QString provider;
        // What the next reloadAndCheckVerified and reauthenticate answer.
        bool verified = false;
        bool reauthenticated = true;
        // Operations that fail ("signIn", "registerUser", ...), each with its error; every call
        // is noted in owner->calls as "name(arguments)".
        std::map<QString, std::exception_ptr> failures;
        // Held operations wait until release() (for busy states and overlapping calls).
        QStringList held;
        FakeCloud *owner = nullptr;
        bool needsEmailVerification() const override { return emailToVerify; }
        bool needsPasswordSetup() const override { return passwordToCreate; }
        bool isAnonymous() const override { return anonymous; }
        std::optional<QString> currentEmail() const override { return email; }
        std::optional<QString> currentDisplayName() const override { return displayName; }
        std::shared_ptr<void> listenAuthState(AuthStateListener) override { return {}; }
        bool needsRecentLogin() const override { return false; }
        QString providerId() const override {
            return !provider.isEmpty() ? provider : anonymous ? QStringLiteral("anonymous") : QString();
        }
        QCoro::Task<QString> signIn(QString mail, QString password) override {
            const QStringList arguments{mail, password};
            co_await call(QStringLiteral("signIn"), arguments);
            co_return QStringLiteral("u1");
        }
        QCoro::Task<QString> registerUser(QString mail, QString password, QString name) override {
            const QStringList arguments{mail, password, name};
            co_await call(QStringLiteral("registerUser"), arguments);
            co_return QStringLiteral("u1");
        }
        QCoro::Task<QString> signInAnonymously() override {
            const QStringList arguments{};
            co_await call(QStringLiteral("signInAnonymously"), arguments);
            co_return QStringLiteral("g1");
        }
        QCoro::Task<> sendPasswordReset(QString mail) override {
            const QStringList arguments{mail};
            co_await call(QStringLiteral("sendPasswordReset"), arguments);
        }
        QCoro::Task<> linkWithEmail(QString mail, QString password, QString name) override {
            const QStringList arguments{mail, password, name};
            co_await call(QStringLiteral("linkWithEmail"), arguments);
        }
        QCoro::Task<> createPassword(QString password, QString mail) override {
            const QStringList arguments{password, mail};
            co_await call(QStringLiteral("createPassword"), arguments);
        }
        QCoro::Task<> sendEmailVerification() override {
            const QStringList arguments{};
            co_await call(QStringLiteral("sendEmailVerification"), arguments);
        }
        QCoro::Task<bool> reloadAndCheckVerified() override {
            const QStringList arguments{};
            co_await call(QStringLiteral("reloadAndCheckVerified"), arguments);
            co_return verified;
        }
        QCoro::Task<bool> reauthenticate(std::optional<QString>) override {
            const QStringList arguments{};
            co_await call(QStringLiteral("reauthenticate"), arguments);
            co_return reauthenticated;
        }
        QCoro::Task<> deleteCurrentUser() override { co_return; }
        QCoro::Task<> signOut() override {
            ++owner->signOuts;
            owner->signOut();
            co_return;
        }
        // Lets the held calls go on.
        void release() {
            held.clear();
            m_gate.setObjectName(m_gate.objectName() + QLatin1Char('.'));
        }

    private:
        QCoro::Task<> call(QString name, QStringList arguments) {
            owner->calls << name + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
            while (held.contains(name)) {
                co_await qCoro(&m_gate, &QObject::objectNameChanged);
            }
            auto failure = failures.find(name);
            if (failure != failures.end()) {
                std::rethrow_exception(failure->second);
            }
        }
        QObject m_gate;
    };

    // Every store call fails: the repository's other operations are not what these tests see.
    struct NoStore final : cloud::DocumentStore {
        QCoro::Task<cloud::DocumentSnapshot> get(QString) override {
            throw cloud::AccountException(QStringLiteral("no store"), QStringLiteral("unavailable"));
            co_return {};
        }
        QCoro::Task<QList<cloud::DocumentSnapshot>> query(cloud::DocumentQuery) override {
            throw cloud::AccountException(QStringLiteral("no store"), QStringLiteral("unavailable"));
            co_return {};
        }
        QCoro::Task<> commit(QList<cloud::DocumentWrite>) override {
            throw cloud::AccountException(QStringLiteral("no store"), QStringLiteral("unavailable"));
            co_return;
        }
    };

    struct Repository final : cloud::DocumentAccountRepository {
        Repository()
            : DocumentAccountRepository(std::make_shared<NoStore>(), AppClock::system(),
                                        cloud::AccountStoreKind::cloud) {}
        FakeCloud *owner = nullptr;
        QCoro::Task<> ensureProfile(QString uid, QString email, QString displayName, bool guest,
                                    QString phone) override {
            owner->calls << QStringLiteral("ensureProfile(%1,%2,%3,%4,%5)")
                                .arg(uid, email, displayName,
                                     guest ? QStringLiteral("guest") : QStringLiteral("user"), phone);
            if (owner->failEnsure) {
                throw cloud::AccountException(QStringLiteral("تعذر إنشاء الملف"),
                                              QStringLiteral("unavailable"));
            }
            // The document now exists: the next read of the profile finds it.
            owner->profile = cloud::ProfileStream::data(cloud::AccountProfile{});
            co_return;
        }
        QCoro::Task<> upgradeGuest(QString uid, QString email, QString displayName) override {
            owner->calls << QStringLiteral("upgradeGuest(%1,%2,%3)").arg(uid, email, displayName);
            co_return;
        }
    };

    // Before the container's first read of any of these providers.
    explicit FakeCloud(state::ProviderContainer &container)
        : m_container(container) {
        auth->owner = this;
        repository->owner = this;
        container.overrideWithValue(cloud::firebaseReadyProvider, true);
        container.overrideWithValue(cloud::authServiceProvider, std::shared_ptr<cloud::AuthService>(auth));
        container.overrideWithValue(cloud::accountRepositoryProvider,
                                    std::shared_ptr<cloud::AccountRepository>(repository));
        // Discarding a stream reads the current value again, as the account layer would.
        container.overrideWith(cloud::authUidProvider, [this](state::Ref &) {
            ++uidSubscriptions;
            return uid;
        });
        container.overrideWith(cloud::myProfileStreamProvider, [this](state::Ref &) {
            ++profileReads;
            return profile;
        });
        container.overrideWith(
            cloud::appBuildNumberProvider,
            [this](state::Ref &) -> QCoro::Task<std::optional<int>> { co_return buildNumber; });
    }

    void signIn(const QString &id, cloud::AccountProfile account = {}) {
        profile = cloud::ProfileStream::data(account);
        m_container.setState(cloud::myProfileStreamProvider, profile);
        setUid(cloud::UidStream::data(id));
    }
    void signOut() {
        profile = cloud::ProfileStream::data(std::nullopt);
        setUid(cloud::UidStream::data(std::nullopt));
        m_container.setState(cloud::myProfileStreamProvider, profile);
    }
    void setUid(cloud::UidStream value) {
        uid = value;
        m_container.setState(cloud::authUidProvider, uid);
    }
    void setProfile(cloud::ProfileStream value) {
        profile = value;
        m_container.setState(cloud::myProfileStreamProvider, profile);
    }
    // A configuration that has arrived.
    void setConfig(int minAppVersion, QString supportPhone = {}, QVariantMap features = {}) {
        cloud::AppConfig config;
        config.minAppVersion = minAppVersion;
        config.supportPhone = std::move(supportPhone);
        config.features = std::move(features);
        config.loaded = true;
        m_container.setState(cloud::appConfigProvider, config);
    }

    std::shared_ptr<Auth> auth = std::make_shared<Auth>();
    std::shared_ptr<Repository> repository = std::make_shared<Repository>();
    cloud::UidStream uid = cloud::UidStream::loading();
    cloud::ProfileStream profile = cloud::ProfileStream::loading();
    std::optional<int> buildNumber = 66;
    bool failEnsure = false;
    int signOuts = 0;
    int uidSubscriptions = 0;
    int profileReads = 0;
    QStringList calls;

private:
    state::ProviderContainer &m_container;
};

} // namespace tavix::test
