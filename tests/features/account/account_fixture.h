#pragma once

// The account screens' tests: a container with the fake cloud, the test clock and a snack bar
// host, so that the screens' messages can be read.

#include "snack_reader.h"
#include "support/container_fixture.h"
#include "support/fake_cloud.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace tavix::test {

class AccountTest : public ContainerTest, protected SnackReader {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        cloud = std::make_unique<FakeCloud>(*container);
        placeSnack(clock);
    }
    void TearDown() override {
        removeSnack();
        cloud.reset();
        ContainerTest::TearDown();
    }
    static std::exception_ptr accountError(const char *message, const char *code = "") {
        return std::make_exception_ptr(
            cloud::AccountException(QString::fromUtf8(message), QString::fromUtf8(code)));
    }

    std::unique_ptr<FakeCloud> cloud;
};

} // namespace tavix::test
