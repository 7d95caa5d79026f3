#pragma once

namespace tavix::state {

class ProviderContainer;

// The container that the application's view controllers work in: start-up sets the
// application's; tests and tools set their own. Null until set.
ProviderContainer *viewContainer();
void setViewContainer(ProviderContainer *container);

} // namespace tavix::state
