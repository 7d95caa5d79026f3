#include "core/cloud/live_data.h"

namespace tavix::cloud {

LiveRefresh &LiveRefresh::instance() {
    static LiveRefresh refresh;
    return refresh;
}

void LiveRefresh::fire() {
    QMetaObject::invokeMethod(this, [this] { Q_EMIT refreshed(); }, Qt::QueuedConnection);
}

} // namespace tavix::cloud
