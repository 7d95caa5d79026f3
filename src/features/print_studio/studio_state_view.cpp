#include "features/print_studio/studio_state_view.h"

namespace tavix::studio {

StudioStateView::StudioStateView(state::ProviderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container) {
    if (!container) {
        return;
    }
    m_studio = container->read(printStudioProvider);
    m_connection = connect(m_studio.get(), &PrintStudioController::stateChanged, this, [this] {
        onState();
        Q_EMIT changed();
    });
}

StudioStateView::~StudioStateView() {
    *m_alive = false;
    disconnect(m_connection);
}

} // namespace tavix::studio
