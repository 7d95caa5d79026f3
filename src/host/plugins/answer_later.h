#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <type_traits>

namespace tavix::host {

// Hands a plug-in's answer to its caller from the event loop, so that it arrives after the call
// has returned, as every plug-in promises.
template <typename Reply>
void answerLater(const std::function<void(const Reply &)> &done, std::type_identity_t<Reply> reply) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done, reply] { done(reply); }, Qt::QueuedConnection);
}

} // namespace tavix::host
