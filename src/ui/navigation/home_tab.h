#pragma once

#include "core/state/provider_container.h"

namespace tavix::navigation {

// The four tabs of the home shell, in their order.
enum class HomeTab { home = 0, studio = 1, financials = 2, account = 3 };
inline constexpr int homeTabCount = 4;

inline int tabIndex(HomeTab tab) { return int(tab); }

// The selected tab; lives for the process, so a new shell opens on the tab selected last.
inline const state::StateProvider<int> homeTabProvider{QStringLiteral("homeTab"), [](state::Ref &) { return 0; }};

// Selects `tab` and returns its index.
int goHomeTab(state::ProviderContainer &container, HomeTab tab);

} // namespace tavix::navigation
