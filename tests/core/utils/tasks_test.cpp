#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "support/wait.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tavix;
using namespace std::chrono_literals;

TEST(Spawn, ReportsTheErrorOfATaskNobodyAwaits) {
    QString reported;
    QString origin;
    auto previous = setUncaughtErrorReporter([&](std::exception_ptr error, const QString &where) {
        reported = describeException(error);
        origin = where;
    });
    auto failing = []() -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1ms);
        co_await timer;
        throw AppException(QStringLiteral("تعذر الاتصال"));
    };
    spawn(failing(), QStringLiteral("router poll"));
    EXPECT_TRUE(test::waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, QStringLiteral("تعذر الاتصال"));
    EXPECT_EQ(origin, QStringLiteral("router poll"));
    setUncaughtErrorReporter(previous);
}
