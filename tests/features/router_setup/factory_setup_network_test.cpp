// The factory setup over real services in a network namespace of the test's own: vsftpd on
// port 21 and the simulated router on 8728 at the old address, whose /file list is what the
// FTP folder holds and whose reset is recorded; after the wipe, a second simulated router at the
// gateway, after a delay or never. The addresses sit on the namespace's loopback (a kernel
// without the dummy interface type runs this too). The application's own client provider
// builds the clients for the saved connection.

#include "core/cloud/account.h"
#include "core/cloud/document_account_repository.h"
#include "core/security/router_secrets.h"
#include "core/security/secret_store.h"
#include "core/settings/settings_store.h"
#include "features/router_setup/factory_setup.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "router_sim.h"
#include "support/clock_wait.h"
#include "support/container_fixture.h"
#include "support/network_namespace.h"
#include "support/vsftpd_server.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_setup;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress oldAddress(u"192.168.88.1"_s);
const QString gateway = u"10.10.10.1"_s;

// The simulated router whose storage is the FTP folder.
struct FtpRouter {
    FtpRouter(const QString &root, const QString &user, const QString &password)
        : root(root) {
        sim.setLogin(user, password);
        QObject::connect(&sim, &routersim::RouterSim::sentenceReceived, &sim, [this](const QStringList &words) {
            if (!words.isEmpty() && words.first().startsWith(u"/file/"_s)) {
                feed(words);
            }
        });
        sim.onCommand(u"/system/reset-configuration"_s, [this](const mikrotik::TextRow &attributes, const QStringList &) {
            resets << attributes;
            return QList<QStringList>{{u"!done"_s}};
        });
    }
    // Before a /file command: the rows are the folder's entries (the backups stay), and a
    // removal removes the file too.
    void feed(const QStringList &words) {
        QList<mikrotik::TextRow> &files = sim.menu(u"/file"_s);
        if (words.first() == u"/file/remove"_s) {
            for (const QString &word : words) {
                for (const mikrotik::TextRow &row : files) {
                    if (word == u"=.id="_s + row.value(u".id"_s) || word == u"=numbers="_s + row.value(u".id"_s)) {
                        QFile::remove(root + u'/' + row.value(u"name"_s));
                    }
                }
            }
            return;
        }
        files.removeIf([](const mikrotik::TextRow &row) { return row.value(u"type"_s) != u"backup"_s; });
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            sim.addRow(u"/file"_s, {{u"name"_s, QDir(root).relativeFilePath(info.filePath())},
                                    {u"type"_s, info.isDir() ? u"directory"_s : u".rsc file"_s},
                                    {u"size"_s, QString::number(info.isDir() ? 0 : info.size())}});
        }
    }

    QString root;
    routersim::RouterSim sim;
    QList<mikrotik::TextRow> resets;
};

class FactoryNetwork : public test::ContainerTest {
protected:
    void SetUp() override {
        // First, so that every thread and program the test starts is inside.
        if (!network.entered()) {
            GTEST_SKIP() << network.reason().toStdString();
        }
        // The old router's address; the gateway has no route until the router comes back there.
        ASSERT_TRUE(network.addAddress(u"lo"_s, u"192.168.88.1/24"_s)) << network.lastError().toStdString();
        ContainerTest::SetUp();
        ftp = std::make_unique<test::VsftpdServer>(oldAddress, 21);
        ASSERT_TRUE(ftp->ready()) << "vsftpd did not start on 192.168.88.1:21";
        before = std::make_unique<FtpRouter>(ftp->root(), ftp->user(), ftp->password());
        ASSERT_TRUE(before->sim.listenOn(oldAddress, 8728));
        after = std::make_unique<FtpRouter>(ftp->root(), ftp->user(), u"NewSecret#1"_s);

        container->overrideWithValue(cloud::authUidProvider,
                                     cloud::UidStream::data(std::optional<QString>(u"uid-1"_s)));
        account->signInAsOperator();
        container->overrideWithValue(security::secretStoreProvider,
                                     std::shared_ptr<security::SecretStore>(std::make_shared<security::InMemorySecretStore>()));
        container->overrideWithValue(cloud::accountRepositoryProvider,
                                     std::shared_ptr<cloud::AccountRepository>(std::make_shared<SavingAccount>(clock)));
        set(u"router.host"_s, u"192.168.88.1"_s);
        set(u"router.user"_s, ftp->user());
        set(u"router.connectionMode"_s, u"api"_s);
        test::waitFor(container->read(security::routerSecretsProvider)->writePassword(ftp->password()));
    }
    void TearDown() override {
        after.reset();
        before.reset();
        ftp.reset();
        if (container) {
            ContainerTest::TearDown();
        }
    }
    void set(const QString &key, const QString &value) {
        test::waitFor(container->read(settings::settingsStoreProvider)->set(key, value));
    }
    static FactorySetupSpec spec() {
        FactorySetupSpec s;
        s.identity = u"Tavix-Net"_s;
        s.newPassword = u"NewSecret#1"_s;
        s.ssid = u"Cafe"_s;
        return s;
    }
    // The router comes back at the gateway once the test clock has moved on by `delay`.
    void comeBackAfter(std::chrono::seconds delay) {
        comeBack = clock->createTimer();
        comeBack->setSingleShot(true);
        QObject::connect(comeBack.get(), &ClockTimer::timeout, [this] {
            EXPECT_TRUE(network.addAddress(u"lo"_s, gateway + u"/16"_s)) << network.lastError().toStdString();
            EXPECT_TRUE(after->sim.listenOn(QHostAddress(gateway), 8728));
        });
        comeBack->start(delay);
    }
    QString savedHost() {
        QProcess sqlite;
        sqlite.start(u"sqlite3"_s, {db()->path(), u"SELECT value FROM router_settings WHERE key = 'router.host'"_s});
        EXPECT_TRUE(sqlite.waitForFinished(10000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }

    struct SavingAccount : cloud::DocumentAccountRepository {
        explicit SavingAccount(std::shared_ptr<AppClock> clock)
            : DocumentAccountRepository(nullptr, std::move(clock), cloud::AccountStoreKind::local) {}
        QCoro::Task<> saveRouterSecret(QString, cloud::RouterSecret) override { co_return; }
    };

    test::NetworkNamespace network;
    std::unique_ptr<test::VsftpdServer> ftp;
    std::unique_ptr<FtpRouter> before;
    std::unique_ptr<FtpRouter> after;
    std::unique_ptr<ClockTimer> comeBack;
};

TEST_F(FactoryNetwork, TheRouterIsWipedAndFoundAgainAtItsNewAddress) {
    std::shared_ptr<FactorySetup> setup = container->read(factorySetupProvider);
    QStringList steps;
    StepListener onStep = [&steps](const QString &line) { steps << line; };
    const QString backup = test::waitFor(setup->start(spec(), onStep), std::chrono::seconds(60));
    EXPECT_TRUE(backup.startsWith(u"tavix-before-setup-"_s));
    ASSERT_EQ(before->resets.size(), 1);
    EXPECT_EQ(before->resets[0].value(u"run-after-reset"_s), u"tavix-setup.rsc"_s);
    EXPECT_EQ(before->resets[0].value(u"keep-users"_s), u"yes"_s);
    EXPECT_EQ(before->resets[0].value(u"no-defaults"_s), u"yes"_s);
    ASSERT_TRUE(QFile::exists(ftp->path(u"tavix-setup.rsc"_s)));

    comeBackAfter(std::chrono::seconds(120));
    steps.clear();
    // A test second every 100 ms: the real client connects and logs in in real time.
    const RouterSetupResult result = test::waitForAdvancing(setup->finish(spec(), onStep), *clock,
                                                            std::chrono::seconds(1), std::chrono::seconds(120),
                                                            std::chrono::milliseconds(100));
    EXPECT_TRUE(steps.join(u'\n').contains(u"ما زال التطبيق يحاول الاتصال بالراوتر على 10.10.10.1"_s));
    EXPECT_EQ(steps.last(), u"تمّت البرمجة"_s);
    EXPECT_EQ(result.profiles.size(), 5);
    EXPECT_EQ(result.startCardCode.size(), 6);
    EXPECT_FALSE(QFile::exists(ftp->path(u"tavix-setup.rsc"_s)));
    EXPECT_EQ(savedHost(), gateway);
}

TEST_F(FactoryNetwork, ARouterThatNeverComesBackLeavesTheOldConnection) {
    std::shared_ptr<FactorySetup> setup = container->read(factorySetupProvider);
    int tries = 0;
    StepListener onStep = [&tries](const QString &line) {
        if (line.startsWith(u"ما زال"_s)) {
            ++tries;
        }
    };
    try {
        test::waitForAdvancing(setup->finish(spec(), onStep), *clock, std::chrono::seconds(1),
                               std::chrono::seconds(120), std::chrono::milliseconds(25));
        ADD_FAILURE() << "no failure";
    } catch (const FactorySetupException &e) {
        EXPECT_TRUE(e.message().startsWith(u"لم يرجع الراوتر على 10.10.10.1 خلال 5 دقائق ("_s)) << e.message().toStdString();
    }
    // Unreachable answers at once, so the tries come every pause.
    EXPECT_GE(tries, 20);
    EXPECT_EQ(savedHost(), u"192.168.88.1"_s);
    // And the old router answers again through the rebuilt client.
    test::waitFor(container->future(mikrotik::routerConfigProvider));
    EXPECT_NO_THROW(test::waitFor(container->read(mikrotik::mikrotikClientProvider)->getSystemResource(),
                                  std::chrono::seconds(20)));
}

} // namespace
