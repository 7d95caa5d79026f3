#pragma once

// The account screens' tests: a container with the fake cloud, the test clock and a snack bar
// host, so that the screens' messages can be read.

#include "app/ui_kit/kit_clock.h"
#include "app/ui_kit/snack.h"
#include "support/container_fixture.h"
#include "support/fake_cloud.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace tavix::test {

class AccountTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        cloud = std::make_unique<FakeCloud>(*container);
        ui_kit::setUiClock(clock);
        snack().attachHost();
        snack().hide();
    }
    void TearDown() override {
        snack().hide();
        snack().detachHost();
        ui_kit::setUiClock(AppClock::system());
        cloud.reset();
        ContainerTest::TearDown();
    }
    static ui_kit::AppSnack &snack() { return ui_kit::AppSnack::instance(); }
    // The snack bar's text, prefixed "error: " for a failure.
    static QString shown() {
        if (!snack().visible()) {
            return {};
        }
        return (snack().kind() == ui_kit::SnackKind::Error ? QStringLiteral("error: ") : QString()) +
               snack().message();
    }
    static std::exception_ptr accountError(const char *message, const char *code = "") {
        return std::make_exception_ptr(
            cloud::AccountException(QString::fromUtf8(message), QString::fromUtf8(code)));
    }

    std::unique_ptr<FakeCloud> cloud;
};

} // namespace tavix::test
