#include "ui/navigation/home_tab.h"

namespace tavix::navigation {

int goHomeTab(state::ProviderContainer &container, HomeTab tab) {
    const int index = tabIndex(tab);
    container.setState(homeTabProvider, index);
    return index;
}

} // namespace tavix::navigation
