#include "core/utils/tasks.h"

#include "core/utils/app_exception.h"

#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace tavix {

namespace {
std::mutex reporterMutex;

void printToConsole(std::exception_ptr error, const QString &origin) {
    const QByteArray text = (QStringLiteral("Uncaught error: ") + describeException(error) +
                             QStringLiteral("\n") + origin + QStringLiteral("\n"))
                                .toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

UncaughtErrorReporter &currentReporter() {
    static UncaughtErrorReporter reporter = printToConsole;
    return reporter;
}

QCoro::Task<> guarded(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(std::current_exception(), what);
    }
}
} // namespace

UncaughtErrorReporter setUncaughtErrorReporter(UncaughtErrorReporter reporter) {
    std::lock_guard lock(reporterMutex);
    UncaughtErrorReporter previous = std::move(currentReporter());
    currentReporter() = reporter ? std::move(reporter) : UncaughtErrorReporter(printToConsole);
    return previous;
}

void reportUncaughtError(std::exception_ptr error, const QString &origin) {
    UncaughtErrorReporter reporter;
    {
        std::lock_guard lock(reporterMutex);
        reporter = currentReporter();
    }
    reporter(error, origin);
}

void spawn(QCoro::Task<> task, QString what) {
    // The guard's frame outlives this call: a QCoro task that is not awaited frees itself
    // when it finishes.
    guarded(std::move(task), std::move(what));
}

} // namespace tavix
