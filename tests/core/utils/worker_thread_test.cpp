#include "core/utils/worker_thread.h"
#include "support/wait.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace tavix;
using namespace std::chrono_literals;

TEST(WorkerThread, AwaitsWorkOnAnotherThreadWhileTheEventLoopRuns) {
    WorkerThread worker(QStringLiteral("test-worker"));
    QThread *uiThread = QThread::currentThread();
    std::atomic<bool> release{false};
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The UI thread keeps running while the worker is busy; after a few ticks let it finish.
        if (++ticks == 3) {
            release = true;
        }
    });
    ticker.start(5ms);

    auto task = [&]() -> QCoro::Task<int> {
        const QThread *ranOn = nullptr;
        const int value = co_await worker.run([&] {
            ranOn = QThread::currentThread();
            while (!release) {
                QThread::msleep(1);
            }
            return 42;
        });
        EXPECT_NE(ranOn, uiThread);
        EXPECT_EQ(QThread::currentThread(), uiThread); // resumed on the awaiting thread
        co_return value;
    };
    EXPECT_EQ(test::waitFor(task()), 42);
    EXPECT_GE(ticks, 3);
}

TEST(WorkerThread, RethrowsTheWorkersExceptionAndRunsJobsInOrder) {
    WorkerThread worker(QStringLiteral("test-worker"));
    auto failing = [&]() -> QCoro::Task<> { co_await worker.run([] { throw std::runtime_error("disk full"); }); };
    EXPECT_THROW(test::waitFor(failing()), std::runtime_error);

    std::vector<int> order;
    auto sequence = [&]() -> QCoro::Task<> {
        co_await worker.run([&] { order.push_back(1); });
        co_await worker.run([&] { order.push_back(2); });
    };
    test::waitFor(sequence());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
