#include "features/audit_log/audit_log_controller.h"
#include "core/audit/audit_log.h"
#include "features/audit_log/recent_audit_source.h"
#include "support/container_fixture.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::audit_log;
using namespace Qt::StringLiterals;

namespace {

class RecentAudit : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        useRecentAudit(*container);
    }
    void TearDown() override {
        AuditLogController::setSource(nullptr);
        ContainerTest::TearDown();
    }
    static bool settled(const AuditLogController &c) { return c.status() != u"loading"_s; }
    static QString row(AuditLogController &c, int index, int role) {
        return c.model()->data(c.model()->index(index, 0), role).toString();
    }
};

} // namespace

TEST_F(RecentAudit, TheScreenListsTheStoredRecordsAndReadsAfreshOnRetry) {
    auto log = read(audit::auditLogProvider);
    test::waitFor(log->record(audit::AuditAction::batchCreated, u"batch"_s, u"B1"_s, QJsonObject{{u"n"_s, 3}}));
    run(u"INSERT INTO audit_log(at, actor, action, entity_type, details_json) "
        "VALUES(1, 'a', 'emergency.lock_on', 'router', 'not json')"_s);

    AuditLogController screen;
    ASSERT_TRUE(test::waitUntil([&] { return settled(screen); }));
    ASSERT_EQ(screen.status(), u"ready"_s) << screen.errorText().toStdString();
    ASSERT_EQ(screen.model()->rowCount(), 2);
    const QHash<int, QByteArray> roles = screen.model()->roleNames();
    const int title = roles.key("title");
    const int subtitle = roles.key("subtitle");
    EXPECT_TRUE(row(screen, 0, title).startsWith(audit::auditActionLabel(audit::AuditAction::batchCreated)));
    EXPECT_TRUE(row(screen, 0, subtitle).contains(u"n: 3"_s));
    // The damaged record is shown with its stored text instead of failing the list.
    EXPECT_TRUE(row(screen, 1, subtitle).contains(u"not json"_s));

    test::waitFor(log->record(audit::AuditAction::settingsChanged, u"settings"_s));
    screen.reload();
    ASSERT_TRUE(test::waitUntil([&] { return settled(screen); }));
    EXPECT_EQ(screen.model()->rowCount(), 3);
}

TEST_F(RecentAudit, AFailedReadIsWordedForTheUser) {
    run(u"DROP TABLE audit_log"_s);
    AuditLogController screen;
    ASSERT_TRUE(test::waitUntil([&] { return settled(screen); }));
    EXPECT_EQ(screen.status(), u"error"_s);
    EXPECT_FALSE(screen.errorText().isEmpty());
    EXPECT_NE(screen.errorText(), screen.errorDetails());
}
