#pragma once

// The window's snack bar for the account screens' tests: placed on the test clock for the
// test's length, and read back as "error: <text>" for a failure, "<text>" otherwise.

#include "ui/kit/kit_clock.h"
#include "ui/kit/snack.h"

#include <memory>

namespace tavix::test {

struct SnackReader {
    static ui_kit::AppSnack &snack() { return ui_kit::AppSnack::instance(); }
    static QString shown() {
        if (!snack().visible()) {
            return {};
        }
        return (snack().kind() == ui_kit::SnackKind::Error ? QStringLiteral("error: ") : QString()) +
               snack().message();
    }
    static void placeSnack(std::shared_ptr<AppClock> clock) {
        ui_kit::setUiClock(std::move(clock));
        snack().attachHost();
        snack().hide();
    }
    static void removeSnack() {
        snack().hide();
        snack().detachHost();
        ui_kit::setUiClock(AppClock::system());
    }
};

} // namespace tavix::test
