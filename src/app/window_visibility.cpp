/*
 * Reduces a window's visibility to shown or hidden, starting from its current state. It emits
 * shown or hidden only when that flips, so moving between windowed and minimised emits nothing.
 */
#include "app/window_visibility.h"

namespace tavix::app {

WindowVisibility::WindowVisibility(QWindow *window)
    : m_window(window)
    , m_shown(window && window->visibility() != QWindow::Hidden) {
    if (window) {
        connect(window, &QWindow::visibilityChanged, this, &WindowVisibility::follow);
    }
}

void WindowVisibility::follow(QWindow::Visibility visibility) {
    const bool shownNow = visibility != QWindow::Hidden;
    if (shownNow == m_shown) {
        return;
    }
    m_shown = shownNow;
    if (m_shown) {
        Q_EMIT shown();
    } else {
        Q_EMIT hidden();
    }
}

} // namespace tavix::app
