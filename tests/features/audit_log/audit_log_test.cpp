#include "features/audit_log/audit_entry.h"
#include "core/utils/app_exception.h"
#include "features/audit_log/audit_log_controller.h"
#include "support/wait.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::audit_log;

namespace {

AuditEntry entry(QString entityId, QString details) {
    return {QDateTime(QDate(2026, 3, 5), QTime(7, 4)),
            QStringLiteral("admin"),
            QStringLiteral("إنشاء دفعة"),
            QStringLiteral("batch"),
            std::move(entityId),
            std::move(details)};
}

class Screen : public ::testing::Test {
protected:
    void TearDown() override { AuditLogController::setSource(nullptr); }

    void serve(std::vector<AuditEntry> entries) {
        AuditLogController::setSource(
            [entries]() -> QCoro::Task<std::vector<AuditEntry>> { co_return entries; });
    }
    static bool settled(const AuditLogController &c) { return c.status() != QStringLiteral("loading"); }
};

} // namespace

TEST(AuditDetails, WrittenAsPlainMaps) {
    struct Case {
        const char *json;
        const char *text;
    };
    const Case cases[] = {
        {"{}", ""},
        {"", ""},
        {R"({"count":50})", "{count: 50}"},
        {R"({"name":"نقطة","ok":true,"gone":null})", "{gone: null, name: نقطة, ok: true}"},
        {R"({"chunks":[1,2],"by":{"id":"R-3"}})", "{by: {id: R-3}, chunks: [1, 2]}"},
        {R"({"amount":250.5})", "{amount: 250.5}"},
        // Not an object: shown as it is stored instead of failing the whole list.
        {R"(["reboot"])", R"(["reboot"])"},
        {"not json", "not json"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(detailsText(QString::fromUtf8(c.json)), QString::fromUtf8(c.text)) << c.json;
    }
}

TEST(AuditRow, LinesWithAndWithoutEntityAndDetails) {
    const AuditEntry bare = entry({}, QStringLiteral("{}"));
    EXPECT_EQ(entryTitle(bare), QStringLiteral("إنشاء دفعة — batch"));
    EXPECT_EQ(entrySubtitle(bare), QStringLiteral("2026-03-05 07:04 • admin"));

    const AuditEntry full = entry(QStringLiteral("B-7"), QStringLiteral(R"({"count":2})"));
    EXPECT_EQ(entryTitle(full), QStringLiteral("إنشاء دفعة — batch B-7"));
    EXPECT_EQ(entrySubtitle(full), QStringLiteral("2026-03-05 07:04 • admin\n{count: 2}"));
}

TEST_F(Screen, ShowsTheRecordsNewestFirstAtMostAHundred) {
    std::vector<AuditEntry> many;
    for (int i = 0; i < 120; ++i) {
        many.push_back(
            entry(QString::number(i), i == 0 ? QStringLiteral(R"({"a":1})") : QStringLiteral("{}")));
    }
    serve(many);
    AuditLogController screen;
    QAbstractItemModelTester tester(screen.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(test::waitUntil([&] { return settled(screen); }));
    EXPECT_EQ(screen.status(), QStringLiteral("ready"));
    ASSERT_EQ(screen.model()->rowCount(), 100);
    const QModelIndex first = screen.model()->index(0, 0);
    EXPECT_EQ(first.data(AuditLogModel::TitleRole).toString(), QStringLiteral("إنشاء دفعة — batch 0"));
    EXPECT_EQ(first.data(AuditLogModel::LinesRole).toInt(), 3);
    EXPECT_EQ(screen.model()->index(1, 0).data(AuditLogModel::LinesRole).toInt(), 2);
}

TEST_F(Screen, EmptyAndFailedLoadsAndTheRetry) {
    serve({});
    AuditLogController empty;
    ASSERT_TRUE(test::waitUntil([&] { return settled(empty); }));
    EXPECT_EQ(empty.status(), QStringLiteral("empty"));

    int calls = 0;
    AuditLogController::setSource([&calls]() -> QCoro::Task<std::vector<AuditEntry>> {
        if (++calls == 1) {
            throw AppException(QStringLiteral("تعذر فتح قاعدة البيانات"));
        }
        co_return std::vector<AuditEntry>{entry({}, QStringLiteral("{}"))};
    });
    AuditLogController failing;
    ASSERT_TRUE(test::waitUntil([&] { return settled(failing); }));
    EXPECT_EQ(failing.status(), QStringLiteral("error"));
    EXPECT_EQ(failing.errorText(), QStringLiteral("تعذر فتح قاعدة البيانات"));
    EXPECT_TRUE(failing.errorDetails().isEmpty());

    failing.reload();
    ASSERT_TRUE(test::waitUntil([&] { return settled(failing); }));
    EXPECT_EQ(failing.status(), QStringLiteral("ready"));
    EXPECT_EQ(calls, 2);
}

TEST_F(Screen, AForeignFailureIsWordedAndKeepsItsDetails) {
    AuditLogController::setSource([]() -> QCoro::Task<std::vector<AuditEntry>> {
        throw std::runtime_error("disk I/O error");
        co_return {};
    });
    AuditLogController screen;
    ASSERT_TRUE(test::waitUntil([&] { return settled(screen); }));
    EXPECT_TRUE(screen.errorText().startsWith(QStringLiteral("حدث خطأ غير متوقع: ")));
    EXPECT_TRUE(screen.errorDetails().contains(QStringLiteral("disk I/O error")));
}
