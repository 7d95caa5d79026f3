#pragma once

// A router before and after its factory setup: the old one at 127.0.0.1 (held in memory, its
// /file list fed from the folder a vsftpd on loopback serves, its reset recorded), and the one
// that comes back at the new gateway after a delay, or never. The client provider gives the
// one whose address the saved connection names, as the application's provider does.

#include "core/cloud/document_account_repository.h"
#include "core/security/router_secrets.h"
#include "core/security/secret_store.h"
#include "core/settings/settings_store.h"
#include "features/router_setup/factory_setup.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/clock_wait.h"
#include "support/container_fixture.h"
#include "support/vsftpd_server.h"

#include <QCoroSignal>
#include <QDir>
#include <QDirIterator>

namespace tavix::test {

// The router whose files are what its FTP service holds.
class FtpBackedRouter : public mikrotik::test::InMemoryMikroTikClient {
public:
    explicit FtpBackedRouter(QString root)
        : m_root(std::move(root)) {}
    // Lists every file of the folder with size 0.
    bool listsEmpty = false;
    QCoro::Task<QList<mikrotik::RouterFileInfo>> listFiles() override {
        state.files.removeIf([](const File &f) { return f.type != QStringLiteral("backup"); });
        QDirIterator it(m_root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            QFile file(info.filePath());
            QByteArray content;
            if (info.isFile() && !listsEmpty && file.open(QIODevice::ReadOnly)) {
                content = file.readAll();
            }
            state.files << File{QDir(m_root).relativeFilePath(info.filePath()),
                                info.isDir() ? QStringLiteral("directory") : QStringLiteral(".rsc file"), content};
        }
        return InMemoryMikroTikClient::listFiles();
    }
    QCoro::Task<> removeFile(QString name) override {
        QFile::remove(m_root + u'/' + name);
        return InMemoryMikroTikClient::removeFile(name);
    }

private:
    QString m_root;
};

// The router at its new address: silent (every request hangs) until the clock reaches
// `answersFrom`, or for ever when that is none.
class BootingRouter : public FtpBackedRouter {
public:
    BootingRouter(QString root, std::shared_ptr<AppClock> clock, QObject *release)
        : FtpBackedRouter(std::move(root))
        , m_clock(std::move(clock))
        , m_release(release) {}
    std::optional<QDateTime> answersFrom;
    // Or: silent for this many tries, then it answers.
    std::optional<int> silentTries;
    QList<QDateTime> attempts;

    QCoro::Task<mikrotik::RouterResource> getSystemResource() override {
        attempts << m_clock->now();
        const bool answers = silentTries ? attempts.size() > *silentTries : answersFrom && m_clock->now() >= *answersFrom;
        if (!answers) {
            // Held until the test ends: a router that does not answer.
            QPointer<QObject> release = m_release;
            co_await qCoro(release.data(), &QObject::destroyed);
            throw mikrotik::MikroTikException(QStringLiteral("انقطع الاتصال"));
        }
        mikrotik::RouterResource resource = co_await InMemoryMikroTikClient::getSystemResource();
        co_return resource;
    }

private:
    std::shared_ptr<AppClock> m_clock;
    QPointer<QObject> m_release;
};

// Saves router secrets in memory; a save fails when told to.
class RecordingAccount : public cloud::DocumentAccountRepository {
public:
    explicit RecordingAccount(std::shared_ptr<AppClock> clock)
        : DocumentAccountRepository(nullptr, std::move(clock), cloud::AccountStoreKind::local) {}
    QList<std::pair<QString, cloud::RouterSecret>> saved;
    std::exception_ptr failure;
    QCoro::Task<> saveRouterSecret(QString uid, cloud::RouterSecret secret) override {
        if (failure) {
            std::rethrow_exception(failure);
        }
        saved.append({uid, secret});
        co_return;
    }
};

class FactorySetupTest : public ContainerTest {
protected:
    static inline const QString gateway = QStringLiteral("10.10.10.1");

    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(ftp.ready()) << "vsftpd did not start";
        container->overrideWithValue(cloud::authUidProvider,
                                     cloud::UidStream::data(std::optional<QString>(QStringLiteral("uid-1"))));
        account->signInAsOperator();
        container->overrideWithValue(security::secretStoreProvider,
                                     std::shared_ptr<security::SecretStore>(secrets));
        container->overrideWithValue(cloud::accountRepositoryProvider,
                                     std::shared_ptr<cloud::AccountRepository>(cloudAccount));
        container->overrideWith(mikrotik::mikrotikClientProvider,
                                [this](state::Ref &ref) -> std::shared_ptr<mikrotik::MikroTikClient> {
                                    const auto &config = ref.watch(mikrotik::routerConfigProvider);
                                    const bool moved = config.value() && config.value()->host == gateway;
                                    if (moved) {
                                        return newRouter;
                                    }
                                    return oldRouter;
                                });
        oldRouter->state.wan.insert(QStringLiteral("ether1"), {true, true, QStringLiteral("bound"), QStringLiteral("192.0.2.7")});
        oldRouter->state.adminMac = QStringLiteral("AA:BB:CC:00:11:22");
        // The router's login is the FTP login.
        settings("router.host", QStringLiteral("127.0.0.1"));
        settings("router.user", ftp.user());
        settings("router.tls", QStringLiteral("1"));
        settings("router.apiPort", QStringLiteral("18729"));
        settings("router.connectionMode", QStringLiteral("api"));
        settings("router.certSha256", QStringLiteral("ab"));
        settings("router.detectedMode", QStringLiteral("api@127.0.0.1"));
        test::waitFor(read(security::routerSecretsProvider)->writePassword(ftp.password()));
        setup()->ftpPort = ftp.port();
        setup()->ftpTimeout = 5;
    }
    void TearDown() override {
        delete release; // lets the silent router's requests end
        release = nullptr;
        QCoreApplication::processEvents();
        ContainerTest::TearDown();
    }
    void settings(const char *key, const QString &value) {
        test::waitFor(read(settings::settingsStoreProvider)->set(QString::fromLatin1(key), value));
    }
    std::shared_ptr<router_setup::FactorySetup> setup() { return read(router_setup::factorySetupProvider); }
    static router_setup::FactorySetupSpec spec() {
        router_setup::FactorySetupSpec s;
        s.identity = QStringLiteral("Tavix-Net");
        s.newPassword = QStringLiteral("NewSecret#1");
        s.ssid = QStringLiteral("Cafe");
        s.recoveryCodes = {QStringLiteral("482913")};
        return s;
    }
    QString start(QStringList &steps, router_setup::FactorySetupSpec s = spec()) {
        router_setup::StepListener onStep = [&steps](const QString &line) { steps << line; };
        return test::waitFor(setup()->start(s, onStep), std::chrono::seconds(30));
    }
    // The steps of finish, and the test time each came at.
    router_setup::RouterSetupResult finish(QStringList &steps, router_setup::FactorySetupSpec s = spec()) {
        router_setup::StepListener onStep = [&steps, this](const QString &line) {
            steps << line;
            stepTimes << clock->now();
        };
        // A step every 2 ms: the settings the switch writes are read back on the database's
        // worker long before the router is first tried.
        return waitForAdvancing(setup()->finish(s, onStep), *clock, std::chrono::seconds(1),
                                std::chrono::seconds(60), std::chrono::milliseconds(2));
    }

    using FactorySetup = router_setup::FactorySetup;
    QList<QDateTime> stepTimes;
    VsftpdServer ftp;
    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::shared_ptr<RecordingAccount> cloudAccount = std::make_shared<RecordingAccount>(clock);
    std::shared_ptr<FtpBackedRouter> oldRouter = std::make_shared<FtpBackedRouter>(ftp.root());
    QObject *release = new QObject;
    std::shared_ptr<BootingRouter> newRouter = std::make_shared<BootingRouter>(ftp.root(), clock, release);
};

} // namespace tavix::test
