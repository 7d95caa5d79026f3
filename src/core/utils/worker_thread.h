#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tavix {

// One dedicated thread that runs blocking work in the order it was handed in. `run` is awaited
// on the caller's thread (the UI thread): the caller's event loop keeps running while the work
// runs, and the coroutine resumes on the caller's thread with the result or the exception.
class WorkerThread {
public:
    explicit WorkerThread(const QString &name);
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Make the task first, then await it:
    //   auto task = worker.run([path] { return load(path); });
    //   QByteArray bytes = co_await std::move(task);
    // GCC 12 destroys a lambda that is written inside the co_await expression twice.
    template <typename F> QCoro::Task<std::invoke_result_t<F>> run(F work);

    bool isCurrentThread() const { return QThread::currentThread() == &m_thread; }

private:
    void post(std::function<void()> job);

    QThread m_thread;
    QObject *m_context = nullptr; // lives in m_thread
};

namespace detail {

template <typename R> struct WorkerResult {
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    std::exception_ptr error;
};

// Suspends the coroutine, runs the job on the worker and resumes on the awaiting thread.
template <typename R> class WorkerAwaiter {
public:
    WorkerAwaiter(std::function<void(std::function<void()>)> post, std::function<R()> work)
        : m_post(std::move(post))
        , m_work(std::move(work))
        , m_result(std::make_shared<WorkerResult<R>>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        // A context object in the awaiting thread receives the resume call.
        auto *home = new QObject();
        QPointer<QObject> homeGuard(home);
        auto result = m_result;
        m_post([work = std::move(m_work), result, home, homeGuard, awaiting]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    result->value = true;
                } else {
                    result->value.emplace(work());
                }
            } catch (...) {
                result->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                home,
                [home, awaiting] {
                    home->deleteLater();
                    awaiting.resume();
                },
                Qt::QueuedConnection);
        });
    }

    R await_resume() {
        if (m_result->error) {
            std::rethrow_exception(m_result->error);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*m_result->value);
        }
    }

private:
    std::function<void(std::function<void()>)> m_post;
    std::function<R()> m_work;
    std::shared_ptr<WorkerResult<R>> m_result;
};

} // namespace detail

template <typename F> QCoro::Task<std::invoke_result_t<F>> WorkerThread::run(F work) {
    using R = std::invoke_result_t<F>;
    auto shared = std::make_shared<F>(std::move(work));
    // A named awaiter, not a temporary: GCC 12 mishandles temporaries of a co_await whose
    // await_resume throws.
    detail::WorkerAwaiter<R> awaiter([this](std::function<void()> job) { post(std::move(job)); },
                                     [shared]() -> R { return (*shared)(); });
    if constexpr (std::is_void_v<R>) {
        co_await awaiter;
    } else {
        co_return co_await awaiter;
    }
}

} // namespace tavix
