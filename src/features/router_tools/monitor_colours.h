#pragma once

#include <QColor>

// The fixed accents of the router monitors; views make them readable for the theme.
namespace tavix::router_tools::monitor {
inline const QColor good{0x3E, 0x8A, 0x6B};
inline const QColor warning{0xB4, 0x80, 0x2F};
inline const QColor bad{0xB4, 0x55, 0x4D};
inline const QColor neutral{0x3B, 0x74, 0xB8};
} // namespace tavix::router_tools::monitor
