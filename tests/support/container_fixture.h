#pragma once

// A fresh local database per test inside a provider container, with the test clock and a fake
// account (tests that use it link the core areas they exercise).

#include "core/db/app_database.h"
#include "support/database_fixture.h"
#include "support/fake_account.h"
#include "support/test_clock.h"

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

    template <typename T> const T &read(const state::Provider<T> &provider) {
        return container->read(provider);
    }
    template <typename T> T future(const state::AsyncProvider<T> &provider) {
        return test::waitFor(container->future(provider));
    }

    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::unique_ptr<state::ProviderContainer> container;
    std::unique_ptr<FakeAccount> account;
};

} // namespace tavix::test
