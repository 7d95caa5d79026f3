#include "host/host_window.h"

namespace tavix::host {

HostWindow::HostWindow() {
    setTitle(QStringLiteral("تافكس برو - Tavix Pro"));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setPosition(originX, originY);
    resize(logicalWidth, logicalHeight);
}

} // namespace tavix::host
