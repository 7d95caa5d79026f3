#pragma once

// A fresh local database per test inside a provider container, with the test clock and a fake
// account (tests that use it link the core areas they exercise).

#include "core/db/app_database.h"
#include "support/database_fixture.h"
#include "support/fake_account.h"
#include "support/test_clock.h"

#include <QCoroSignal>

namespace tavix::test {

class ContainerTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        container = std::make_unique<state::ProviderContainer>();
        container->overrideWithValue(db::dbProvider, db());
        container->overrideWithValue(appClockProvider, std::shared_ptr<AppClock>(clock));
        account = std::make_unique<FakeAccount>(*container);
    }
    void TearDown() override {
        account.reset();
        container.reset();
        DatabaseTest::TearDown();
    }

    // Makes appDatabaseProvider wait until openAppDatabase() or failAppDatabase() (call before
    // its first read). Without this, only the handle (dbProvider) is there.
    void holdAppDatabase() {
        container->overrideWith(db::appDatabaseProvider,
                                [this](state::Ref &) -> QCoro::Task<std::shared_ptr<db::AppDatabase>> {
                                    while (!m_databaseOpen && !m_databaseFails) {
                                        co_await qCoro(&m_databaseGate, &QObject::objectNameChanged);
                                    }
                                    if (m_databaseFails) {
                                        throw StateError(QStringLiteral("disk I/O error"));
                                    }
                                    std::shared_ptr<db::AppDatabase> opened = app; // co_return would move it
                                    co_return opened;
                                });
    }
    void openAppDatabase() {
        m_databaseFails = false;
        m_databaseOpen = true;
        m_databaseGate.setObjectName(m_databaseGate.objectName() + QLatin1Char('.'));
    }
    void failAppDatabase() {
        m_databaseFails = true;
        m_databaseGate.setObjectName(m_databaseGate.objectName() + QLatin1Char('.'));
    }

    template <typename T> const T &read(const state::Provider<T> &provider) {
        return container->read(provider);
    }
    template <typename T> T future(const state::AsyncProvider<T> &provider) {
        return test::waitFor(container->future(provider));
    }

    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::unique_ptr<state::ProviderContainer> container;
    std::unique_ptr<FakeAccount> account;

private:
    QObject m_databaseGate;
    bool m_databaseOpen = false;
    bool m_databaseFails = false;
};

} // namespace tavix::test
