#pragma once

#include <QAbstractSocket>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <chrono>

namespace tavix::mikrotik::net {

enum class SocketWait { done, failed, timedOut };

// Waits for `signal` of the socket, its first error, or the time limit, whichever comes first.
template <typename Socket, typename Signal>
QCoro::Task<SocketWait> waitForSocket(Socket *socket, Signal signal, std::chrono::milliseconds limit) {
    QPromise<int> promise;
    promise.start();
    QFuture<int> future = promise.future();
    QObject guard;
    bool settled = false;
    auto settle = [&](SocketWait outcome) {
        if (!settled) {
            settled = true;
            promise.addResult(static_cast<int>(outcome));
            promise.finish();
        }
    };
    QObject::connect(socket, signal, &guard, [&] { settle(SocketWait::done); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &guard, [&] { settle(SocketWait::failed); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &guard, [&] { settle(SocketWait::timedOut); });
    timer.start(limit);
    co_return static_cast<SocketWait>(co_await future);
}

// Whether a TCP connection to host:port opens within the limit (it is closed at once).
QCoro::Task<bool> tcpPortOpen(QString host, quint16 port, std::chrono::milliseconds limit);

} // namespace tavix::mikrotik::net
