#include "ui/kit/kit_clock.h"

namespace tavix::ui_kit {

namespace {
std::shared_ptr<AppClock> &current() {
    static std::shared_ptr<AppClock> clock = AppClock::system();
    return clock;
}
} // namespace

const std::shared_ptr<AppClock> &uiClock() {
    return current();
}

void setUiClock(std::shared_ptr<AppClock> clock) {
    current() = clock ? std::move(clock) : AppClock::system();
}

} // namespace tavix::ui_kit
