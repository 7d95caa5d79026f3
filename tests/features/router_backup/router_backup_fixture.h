/*
 * Builds the world of the router backup tests: a simulated router listening both on its API port
 * and behind a REST server, reached by a real API or REST client chosen by the test parameter. The
 * client is wrapped in an emergency-lock guard and then in a client that logs each call, and
 * installed as the container's router client. The export platform is replaced by one that saves
 * into a per-test documents folder and records the names of shared files. advancing() drives tasks
 * that sleep on the test clock, and the other helpers read the backup folder, audit rows and the
 * sim's menus.
 */
#pragma once

// The simulated router behind the application-wide client (over the API or REST, on the test
// clock, behind the container's emergency lock), a documents folder of the test, and the router
// backup service of the container built on them.

#include "core/audit/audit_log.h"
#include "core/security/emergency_lock.h"
#include "core/security/lock_exceptions.h"
#include "engines/export/export_platform.h"
#include "engines/export/export_providers.h"
#include "features/router_backup/router_backup_providers.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/forwarding_client.h"
#include "infrastructure/mikrotik/client/lock_guarded_client.h"
#include "infrastructure/mikrotik/rest/router_os_rest_client.h"
#include "rest_server.h"
#include "router_sim.h"
#include "support/clock_wait.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace tavix::test {

// The host's dialogs: saving writes into a folder of the test (or is cancelled), sharing is
// counted and taken; the documents folder is the test's (none when `documents` is empty).
class BackupPlatform final : public exports::ExportPlatform {
public:
    QString documents;
    QString saveFolder;
    bool cancelSave = false;
    QStringList shared;

    // When cancelSave is set, the user's cancel is simulated with nullopt. Otherwise the folder is
    // created, the bytes are written under the suggested name, and a file URL is returned.
    QCoro::Task<std::optional<QString>> saveFile(QString, QString suggestedName, QByteArray bytes) override {
        if (cancelSave) {
            co_return std::nullopt;
        }
        QDir().mkpath(saveFolder);
        const QString path = QDir(saveFolder).filePath(suggestedName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        co_return QUrl::fromLocalFile(path).toString();
    }
    // Reports success without recording anything; only shareFiles records names.
    QCoro::Task<exports::ShareOutcome> sharePdf(QByteArray, QString, QString) override {
        co_return exports::ShareOutcome{exports::ShareOutcome::Status::shared, {}};
    }
    // Appends each file's name to `shared` in the order given, then reports success.
    QCoro::Task<exports::ShareOutcome> shareFiles(std::vector<exports::SharedFile> files, QString, QString) override {
        for (const exports::SharedFile &f : files) {
            shared << f.fileName;
        }
        co_return exports::ShareOutcome{exports::ShareOutcome::Status::shared, {}};
    }
    // Printing reports false and there is no downloads folder.
    QCoro::Task<bool> printPdf(QString, exports::PrintFormat, std::function<QByteArray(QSizeF)>) override {
        co_return false;
    }
    std::optional<QString> downloadsDir() override { return std::nullopt; }
    // An empty `documents` means the host has no documents folder.
    std::optional<QString> documentsDir() override {
        return documents.isEmpty() ? std::nullopt : std::optional<QString>(documents);
    }
};

// Counts the operations that reach the router ("name>" when one starts, "name<" when it ends).
class CountingClient final : public mikrotik::ForwardingMikroTikClient {
public:
    explicit CountingClient(std::shared_ptr<mikrotik::MikroTikClient> inner)
        : m_inner(std::move(inner)) {}
    // Answers from its own flag, not the inner client's, so a test can make the real client look
    // like the demo.
    bool isDemo() const override { return demo; }
    QString displayName() const override { return m_inner->displayName(); }
    void close() override { m_inner->close(); }

    QStringList calls;
    bool demo = false;
    // Counts starts only, so a call that threw is still counted once.
    int count(const QString &name) const { return int(calls.count(name + QLatin1Char('>'))); }

protected:
    // Logs "name>", runs the step against the inner client, and logs "name<" even when the step
    // throws, then rethrows the same error. A failing call therefore shows as "x>" followed by
    // "x<".
    QCoro::Task<> forward(Call call, Step step) override {
        // Calls without info are logged as "?".
        const QString name = call.info ? call.info->name : QStringLiteral("?");
        calls << name + QLatin1Char('>');
        std::exception_ptr failure;
        try {
            co_await step(*m_inner);
        } catch (...) {
            failure = std::current_exception();
        }
        calls << name + QLatin1Char('<');
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

private:
    std::shared_ptr<mikrotik::MikroTikClient> m_inner;
};

inline std::shared_ptr<mikrotik::MikroTikClient> simClient(routersim::RouterSim &sim, routersim::RestServer &rest,
                                                           bool viaRest, std::shared_ptr<AppClock> clock) {
    if (viaRest) {
        mikrotik::rest::RouterOsRestConfig config;
        config.host = QStringLiteral("127.0.0.1:") + QString::number(rest.port());
        config.user = QStringLiteral("admin");
        config.password = QStringLiteral("secret");
        config.clock = std::move(clock);
        return std::make_shared<mikrotik::rest::RouterOsRestClient>(config);
    }
    mikrotik::api::RouterOsApiConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.user = QStringLiteral("admin");
    config.password = QStringLiteral("secret");
    config.port = sim.port();
    config.clock = std::move(clock);
    return std::make_shared<mikrotik::api::RouterOsApiClient>(config);
}

// The parameter picks the transport: true for REST, false for the API.
class RouterBackupTest : public ContainerTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The database file is named after the test, whose name has the transport after a "/".
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The part before the "/" becomes a folder under the scratch directory, created before the
        // base SetUp makes the database file inside it.
        if (name.contains(QLatin1Char('/'))) {
            QDir().mkpath(test::scratchDir() + QLatin1Char('/') + name.section(QLatin1Char('/'), 0, 0));
        }
        ContainerTest::SetUp();
        sim.setLogin(QStringLiteral("admin"), QStringLiteral("secret"));
        // Both listeners start whatever the transport, so either client can connect.
        ASSERT_TRUE(sim.listen());
        ASSERT_TRUE(rest.listen());
        // One folder per test, with "/" replaced so it stays a single level. It is emptied first
        // so files from an earlier run don't count.
        documents = test::scratchDir() + QStringLiteral("/Documents-") +
                    QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                        .replace(QLatin1Char('/'), QLatin1Char('-'));
        QDir(documents).removeRecursively();
        platform->documents = documents;
        platform->saveFolder = documents + QStringLiteral("/saved");
        container->overrideWithValue(exports::exportPlatformProvider,
                                     std::shared_ptr<exports::ExportPlatform>(platform));
        inner = simClient(sim, rest, viaRest(), clock);
        // The order is counting, then lock guard, then the real client. Calls the lock refuses
        // still pass through the counter and are logged. The lock is read from the container on
        // each call.
        counting = std::make_shared<CountingClient>(std::make_shared<mikrotik::LockGuardedMikroTikClient>(
            inner, [this] { return read(security::emergencyLockProvider); }));
        // Every read of the router client returns this same counting instance.
        container->overrideWith(mikrotik::mikrotikClientProvider,
                                [this](state::Ref &) -> std::shared_ptr<mikrotik::MikroTikClient> { return counting; });
        account->signInAsOperator();
        // The lock must be ready before a test runs so its state is known.
        test::waitFor(read(security::emergencyLockProvider)->waitReady());
    }
    void TearDown() override {
        // The real client's connection is closed before the container goes.
        inner->close();
        ContainerTest::TearDown();
    }
    // Virtual so a subclass can fix the transport instead of taking the parameter.
    virtual bool viaRest() const { return GetParam(); }

    std::shared_ptr<router_backup::RouterBackupService> service() {
        return read(router_backup::routerBackupServiceProvider);
    }
    // Waits for a task that sleeps on the test clock: whenever the clock's next timer is a
    // short pause (a second at most), the clock jumps to it. The clients' request time-outs run on
    // the same clock and are longer, so a request is never timed out by the test's haste.
    template <typename T> T advancing(QCoro::Task<T> task) {
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const std::optional<std::chrono::milliseconds> next = clock->untilNextTimer();
            // A timer with interval 0 fires on every pass of the event loop. A pending pause of
            // 500 ms makes the clock jump 500 ms, a pending 5 s time-out is left alone, and a 0 ms
            // pause still moves the clock by 1 ms. The wait is passed a 40-second limit.
            if (next && *next <= std::chrono::seconds(1)) {
                clock->advance(std::max(*next, std::chrono::milliseconds(1)));
            }
        });
        ticker.start();
        return test::waitFor(std::move(task), std::chrono::seconds(40));
    }
    QString backupFolder() const { return documents + QStringLiteral("/router_backups"); }
    QStringList folderFiles() const {
        // Hidden files are included, sorted by name.
        return QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList auditRows() {
        // Only router actions, in the order they were logged.
        return rows(QStringLiteral("SELECT entity_type, entity_id, details_json FROM audit_log WHERE action = "
                                   "'admin.router_action' ORDER BY id"));
    }
    QStringList names(const QString &path) {
        QStringList out;
        // The name of each row in the sim's menu at that path, in order; a row without one gives
        // an empty string.
        for (const mikrotik::TextRow &row : sim.menu(path)) {
            out << row.value(QStringLiteral("name"));
        }
        return out;
    }

    routersim::RouterSim sim;
    routersim::RestServer rest{sim};
    std::shared_ptr<BackupPlatform> platform = std::make_shared<BackupPlatform>();
    std::shared_ptr<mikrotik::MikroTikClient> inner;
    std::shared_ptr<CountingClient> counting;
    QString documents;
};

} // namespace tavix::test
