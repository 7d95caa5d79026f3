#pragma once

#include <QQuickView>

namespace tavix::host {

// The main window: title "تافكس برو - Tavix Pro", at (10, 10), 1280 × 720 logical pixels.
// Qt scales logical pixels by the monitor's device pixel ratio, which is what the Windows host
// does with DPI / 96. It stays hidden until the application has built its first frame.
class HostWindow : public QQuickView {
    Q_OBJECT
public:
    static constexpr int originX = 10;
    static constexpr int originY = 10;
    static constexpr int logicalWidth = 1280;
    static constexpr int logicalHeight = 720;

    HostWindow();

    // Platform notes for what the Windows host does around its window:
    // - console: a Linux process inherits its parent's terminal, so diagnostic output already
    //   goes there when started from one, and nowhere when started from the desktop;
    // - COM initialisation and the DPI-awareness manifest have no counterpart: Qt handles
    //   per-monitor scaling and moves between monitors itself;
    // - the dark title bar: on X11 and Wayland the window manager or compositor draws the
    //   decorations from the desktop's own theme, and Qt offers no portable request for a
    //   dark frame, so the title bar follows the desktop rather than the application.
};

} // namespace tavix::host
