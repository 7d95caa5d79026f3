#include "core/audit/audit_log.h"
#include "core/security/emergency_lock.h"
#include "core/security/lock_exceptions.h"
#include "core/utils/app_exception.h"
#include "domain/cards/cards_providers.h"
#include "engines/export/router_commands_service.h"
#include "support/container_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::exports;
using namespace Qt::StringLiterals;

namespace {

class RouterCommandsServiceTest : public tavix::test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, router_id, "
            u"limit_uptime, router_synced) VALUES('B1', 0, 3, '1h', 'classic', '{}', 'r1', '1h', 0)"_s);
        const QStringList statuses{u"used"_s, u"printed"_s, u"cancelled"_s};
        for (int i = 0; i < statuses.size(); ++i) {
            run(u"INSERT INTO cards(id, serial, batch_id, username, password, profile, status, created_at, "
                u"updated_at) VALUES(?, ?, 'B1', ?, 'pw', '1h', ?, 0, 0)"_s,
                {u"MO-00000"_s + QString::number(i + 1), i + 1, u"u"_s + QString::number(i + 1), statuses[i]});
        }
    }
    std::shared_ptr<RouterCommandsService> service() { return read(routerCommandsServiceProvider); }
    QString failure(QCoro::Task<RouterCommandsScript> task) {
        try {
            test::waitFor(std::move(task));
        } catch (const AppException &e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(RouterCommandsServiceTest, AStoredBatchExportsItsLiveCardsOnly) {
    const RouterCommandsScript script = test::waitFor(service()->buildForBatch(u"B1"_s, u"1h_001"_s, {}));
    EXPECT_EQ(script.cardCount, 1);
    EXPECT_TRUE(script.chunks[0].text.contains(u"name=u2 "_s));
    EXPECT_TRUE(script.chunks[0].text.contains(u"email=new@vuvazuv.net"_s));
    EXPECT_EQ(script.chunks[0].fileName, u"1h_001.rsc"_s);

    EXPECT_EQ(failure(service()->buildForBatch(u"B9"_s, {}, {})), u"الدفعة B9 غير موجودة"_s);
    run(u"UPDATE cards SET status = 'expired' WHERE id = 'MO-000002'"_s);
    EXPECT_EQ(failure(service()->buildForBatch(u"B1"_s, {}, {})), u"لا توجد كروت صالحة للتصدير في الدفعة B1"_s);
}

TEST_F(RouterCommandsServiceTest, AnExportIsRecordedOnTheBatchAndInTheAuditLog) {
    test::waitFor(service()->markExported(u"B1"_s, 250, u"save"_s, 3));
    test::waitFor(service()->markExported(u"B1"_s, 1, u"copy"_s, 1));
    EXPECT_EQ(rows(u"SELECT commands_exported_at, router_synced FROM batches"_s),
              QStringList{QString::number(clock->now().toMSecsSinceEpoch()) + u"|0"_s});
    EXPECT_EQ(rows(u"SELECT action, entity_type, entity_id, details_json FROM audit_log ORDER BY rowid"_s),
              (QStringList{u"batch.exported|batch|B1|{\"cards\":250,\"channel\":\"save\",\"kind\":\"router_commands\",\"parts\":3}"_s,
                           u"batch.exported|batch|B1|{\"cards\":1,\"channel\":\"copy\",\"kind\":\"router_commands\"}"_s}));
}

TEST_F(RouterCommandsServiceTest, TheEmergencyLockRefusesBuildingAndRecording) {
    test::waitFor(read(security::emergencyLockProvider)->lock(u"اختبار"_s));
    EXPECT_THROW(test::waitFor(service()->buildForBatch(u"B1"_s, {}, {})), security::EmergencyLockedException);
    EXPECT_THROW(test::waitFor(service()->markExported(u"B1"_s, 1, u"copy"_s, 1)), security::EmergencyLockedException);
    EXPECT_EQ(rows(u"SELECT commands_exported_at FROM batches"_s), QStringList{u"NULL"_s});
}

} // namespace
