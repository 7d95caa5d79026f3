/*
 * Keeps the view controllers' container in a guarded static pointer, so viewContainer returns null
 * once that container is destroyed.
 */
#include "core/state/view_container.h"

#include "core/state/provider_container.h"

#include <QPointer>

namespace tavix::state {

namespace {
QPointer<ProviderContainer> &current() {
    static QPointer<ProviderContainer> container;
    return container;
}
} // namespace

ProviderContainer *viewContainer() { return current().data(); }

void setViewContainer(ProviderContainer *container) { current() = container; }

} // namespace tavix::state
