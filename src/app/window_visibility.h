#pragma once

#include "core/utils/window_lifecycle.h"

#include <QPointer>
#include <QWindow>

namespace tavix::app {

// The lifecycle of one window: hidden when it is not shown at all, shown otherwise (minimised
// included).
class WindowVisibility final : public WindowLifecycle {
    Q_OBJECT
public:
    explicit WindowVisibility(QWindow *window);
    bool isShown() const override { return m_shown; }

private:
    void follow(QWindow::Visibility visibility);

    QPointer<QWindow> m_window;
    bool m_shown = false;
};

} // namespace tavix::app
