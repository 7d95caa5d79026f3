/*
 * Checks that CloudBootstrap::init keeps a failure as the last error and runs a successful
 * initializer once across repeated calls with no error kept. It also checks that an initializer's
 * exception text becomes the last error. resetForTests clears the state between the parts.
 */
#include "core/cloud/cloud_bootstrap.h"
#include "core/utils/app_exception.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using tavix::cloud::CloudBootstrap;

TEST(CloudBootstrap, FailureIsKeptAndASecondStartReusesTheReadyClient) {
    CloudBootstrap::resetForTests();
    // With no initializer set after the reset, the first init is expected to fail and keep an
    // error.
    EXPECT_FALSE(tavix::test::waitFor(CloudBootstrap::init()));
    ASSERT_TRUE(CloudBootstrap::lastInitError().has_value());

    CloudBootstrap::resetForTests();
    int starts = 0;
    CloudBootstrap::setInitializer([&]() -> QCoro::Task<void> {
        ++starts;
        co_return;
    });
    EXPECT_TRUE(tavix::test::waitFor(CloudBootstrap::init()));
    EXPECT_TRUE(tavix::test::waitFor(CloudBootstrap::init()));
    // The second init reuses the ready client, so the counter stays at one.
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(CloudBootstrap::lastInitError().has_value());

    CloudBootstrap::resetForTests();
    CloudBootstrap::setInitializer([]() -> QCoro::Task<void> {
        throw tavix::AppException(QStringLiteral("bad api key"));
        co_return;
    });
    EXPECT_FALSE(tavix::test::waitFor(CloudBootstrap::init()));
    EXPECT_EQ(CloudBootstrap::lastInitError(), QStringLiteral("bad api key"));
    CloudBootstrap::resetForTests();
}
