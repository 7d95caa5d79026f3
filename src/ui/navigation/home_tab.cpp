#include "app/home/home_tab.h"

namespace tavix::home {

int goHomeTab(state::ProviderContainer &container, HomeTab tab) {
    const int index = tabIndex(tab);
    container.setState(homeTabProvider, index);
    return index;
}

} // namespace tavix::home
