#pragma once

#include "core/cloud/account.h"
#include "support/wait.h"

#include <QString>
#include <functional>

namespace tavix::test {

// The code of the AccountException that `work` throws, or "(no failure)".
inline QString failureCode(const std::function<void()> &work) {
    try {
        work();
    } catch (const cloud::AccountException &e) {
        return e.code();
    }
    return QStringLiteral("(no failure)");
}

// The same for a task, awaited on the event loop.
template <typename T> QString failureCode(QCoro::Task<T> task) {
    auto shared = std::make_shared<QCoro::Task<T>>(std::move(task));
    return failureCode([shared] { tavix::test::waitFor(std::move(*shared)); });
}

} // namespace tavix::test
