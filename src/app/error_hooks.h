#pragma once

class QQmlEngine;

namespace tavix::app {

// Uncaught errors and Qt's own messages (including the QML engine's warnings) go to the
// console; an exception that escapes everything is printed before the process ends.
void installErrorHooks(QQmlEngine &engine);

} // namespace tavix::app
