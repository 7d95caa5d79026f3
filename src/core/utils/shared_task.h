#pragma once

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavix {

namespace detail {
class CompletionSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void completed();

public:
    void complete() { Q_EMIT completed(); }
};
} // namespace detail

// A result computed at most once and shared: the first get() starts the work, every later or
// concurrent get() waits for the same outcome (value or exception).
template <typename T> class SharedTask {
public:
    using Start = std::function<QCoro::Task<T>()>;

    explicit SharedTask(Start start) : m_state(std::make_shared<State>()) { m_state->start = std::move(start); }

    QCoro::Task<T> get() const {
        std::shared_ptr<State> state = m_state;
        if (!state->started) {
            state->started = true;
            run(state);
        }
        while (!state->done) {
            co_await qCoro(state->signal.get(), &detail::CompletionSignal::completed);
        }
        if (state->error) {
            std::rethrow_exception(state->error);
        }
        // A copy: QCoro moves from a non-const lvalue given to co_return, which would empty
        // the shared value for the next reader.
        T result = *state->value;
        co_return result;
    }

    bool isDone() const { return m_state->done; }

private:
    struct State {
        Start start;
        bool started = false;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::unique_ptr<detail::CompletionSignal> signal = std::make_unique<detail::CompletionSignal>();
    };

    static QCoro::Task<> run(std::shared_ptr<State> state) {
        try {
            state->value.emplace(co_await state->start());
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        state->signal->complete();
    }

    std::shared_ptr<State> m_state;
};

} // namespace tavix
