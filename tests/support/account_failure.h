#pragma once

// The AccountException an awaited operation ends with (tests that use it link tavix_core_cloud);
// a test failure when it succeeds or fails otherwise.

#include "core/cloud/account.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace tavix::test {

template <typename T> cloud::AccountException accountFailure(QCoro::Task<T> task) {
    try {
        tavix::test::waitFor(std::move(task));
    } catch (const cloud::AccountException &e) {
        return e;
    }
    ADD_FAILURE() << "the operation succeeded";
    return cloud::AccountException(QString());
}

} // namespace tavix::test
