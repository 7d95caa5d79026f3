#pragma once

// Waiting for a coroutine that sleeps on a test clock: the clock moves on by `step` on every
// turn of the event loop until the task ends (at most `limit` of real time, as waitFor).

#include "support/test_clock.h"
#include "support/wait.h"

#include <QObject>
#include <QTimer>
#include <chrono>

namespace tavix::test {

// `every` is the real time between two steps: above 0 when the task also waits for real work
// (a database read on its worker) that must keep pace with the clock.
template <typename T>
T waitForAdvancing(QCoro::Task<T> task, TestClock &clock, std::chrono::milliseconds step,
                   std::chrono::milliseconds limit = std::chrono::seconds(10),
                   std::chrono::milliseconds every = std::chrono::milliseconds(0)) {
    QTimer ticker;
    ticker.setInterval(every);
    QObject::connect(&ticker, &QTimer::timeout, [&clock, step] { clock.advance(step); });
    ticker.start();
    return waitFor(std::move(task), limit);
}

} // namespace tavix::test
