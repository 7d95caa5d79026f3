#pragma once

#include <QString>

namespace tavix::theme {

// Makes every Qt Quick control of the process draw in the application's own style (module
// Tavix.Style) with the application font, after loading the packaged fonts from the data
// folder. Call once, before the first QML engine loads a view.
void useAppStyle(const QString &dataDirectory);

} // namespace tavix::theme
