#pragma once

// The application's window as work that pauses while it is hidden sees it: shown until the
// test hides it.

#include "core/utils/window_lifecycle.h"

namespace tavix::test {

class FakeWindow final : public WindowLifecycle {
public:
    bool isShown() const override { return m_shown; }
    void hide() {
        m_shown = false;
        Q_EMIT hidden();
    }
    void show() {
        m_shown = true;
        Q_EMIT shown();
    }

private:
    bool m_shown = true;
};

} // namespace tavix::test
