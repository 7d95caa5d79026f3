#pragma once

#include "core/utils/app_clock.h"

#include <memory>

namespace tavix::ui_kit {

// The clock the kit's timed controls (snack bar, relative times) run on: the application's
// clock once start-up has set it, the system clock before; tests put a test clock here.
const std::shared_ptr<AppClock> &uiClock();
void setUiClock(std::shared_ptr<AppClock> clock);

} // namespace tavix::ui_kit
