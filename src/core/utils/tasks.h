#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace tavix {

// Starts a task that nobody awaits. It runs to its end on the current thread; if it fails,
// the error is reported on the console with `what` as its origin. Use this, never a bare
// discarded task, so no error is dropped.
void spawn(QCoro::Task<> task, QString what);

// How an unawaited task's failure is reported: "Uncaught error: <error>\n<origin>" on the
// console. Replaceable for tests; returns the previous reporter.
using UncaughtErrorReporter = std::function<void(std::exception_ptr error, const QString &origin)>;
UncaughtErrorReporter setUncaughtErrorReporter(UncaughtErrorReporter reporter);
void reportUncaughtError(std::exception_ptr error, const QString &origin);

} // namespace tavix
