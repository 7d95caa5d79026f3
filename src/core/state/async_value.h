#pragma once

#include <exception>
#include <optional>
#include <utility>

namespace tavix::state {

// The state of an asynchronous provider: loading, failed or holding a value. While it reloads
// after a change it keeps the previous value, so a screen can go on showing it.
template <typename T> class AsyncValue {
public:
    enum class Status { Loading, Error, Data };

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.m_status = Status::Loading;
        v.m_value = std::move(previous);
        return v;
    }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.m_status = Status::Data;
        v.m_value = std::move(value);
        return v;
    }
    static AsyncValue failure(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.m_status = Status::Error;
        v.m_error = std::move(error);
        v.m_value = std::move(previous);
        return v;
    }

    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Status::Loading; }
    bool hasError() const { return m_status == Status::Error; }
    bool hasData() const { return m_status == Status::Data; }
    // True while loading again with the value of the previous build still at hand.
    bool isReloading() const { return m_status == Status::Loading && m_value.has_value(); }
    // The current value, or while loading or failed the previous one, if any.
    const std::optional<T> &value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }

private:
    AsyncValue() = default;
    Status m_status = Status::Loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace tavix::state
