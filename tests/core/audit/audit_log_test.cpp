#include "core/audit/audit_log.h"
#include "core/settings/settings_store.h"
#include "support/container_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::audit;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class AuditLogTest : public test::ContainerTest {
protected:
    std::shared_ptr<AuditLog> log() { return read(auditLogProvider); }
    QStringList stored() { return rows(u"SELECT at, actor, action, entity_type, entity_id, details_json FROM audit_log ORDER BY id"_s); }
};

} // namespace

TEST(AuditAction, ValuesAndLabelsInTheirFixedOrder) {
    struct Case {
        AuditAction action;
        const char *value;
        QString label;
    } cases[] = {
        {AuditAction::batchCreated, "batch.created", u"إنشاء دفعة"_s},
        {AuditAction::batchReprinted, "batch.reprinted", u"إعادة طباعة"_s},
        {AuditAction::cardEdited, "card.edited", u"تعديل كارت أثناء الاستخدام"_s},
        {AuditAction::resellerTopUp, "reseller.topup", u"شحن رصيد موزع"_s},
        {AuditAction::emergencyLockOn, "admin.emergency_lock.on", u"تفعيل قفل الطوارئ"_s},
        {AuditAction::routerAction, "admin.router_action", u"إجراء على الراوتر"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(auditActionValue(c.action), QString::fromLatin1(c.value));
        EXPECT_EQ(auditActionLabel(c.action), c.label);
        EXPECT_EQ(auditActionFromValue(QString::fromLatin1(c.value)), c.action);
    }
    EXPECT_EQ(int(AuditAction::routerAction), 16);
    EXPECT_EQ(auditActionFromValue(u"batch.Created"_s), AuditAction::batchUpdated);
    EXPECT_EQ(auditActionFromValue(u""_s), AuditAction::batchUpdated);
}

TEST_F(AuditLogTest, RecordsWithTheActorAndTheClock) {
    test::waitFor(log()->record(AuditAction::settingsChanged, u"system"_s));
    test::waitFor(read(settings::settingsStoreProvider)->set(u"audit.actor"_s, u"سالم"_s));
    clock->advance(1500ms);
    QJsonObject details;
    details.insert(u"count"_s, 100);
    test::waitFor(log()->record(AuditAction::batchCreated, u"batch"_s, u"B20250314-001"_s, details));
    const QString t0 = QString::number(clock->nowMs() - 1500), t1 = QString::number(clock->nowMs());
    EXPECT_EQ(stored(), (QStringList{t0 + u"|admin|admin.settings_changed|system||{}"_s,
                                     t1 + u"|سالم|batch.created|batch|B20250314-001|{\"count\":100}"_s}));
}

TEST_F(AuditLogTest, RecentIsNewestFirstAndFiltersByEntity) {
    test::waitFor(log()->record(AuditAction::batchCreated, u"batch"_s, u"B1"_s));
    test::waitFor(log()->record(AuditAction::cardsSold, u"card"_s, u"B1"_s)); // same millisecond
    test::waitFor(log()->record(AuditAction::batchPrinted, u"batch"_s, u"B2"_s));
    clock->advance(1ms);
    test::waitFor(log()->record(AuditAction::batchDeleted, u"batch"_s, u"B1"_s));
    run(u"INSERT INTO audit_log(at, actor, action, entity_type, entity_id) VALUES(0, 'a', 'no.such.action', 'x', 'B1')"_s);

    const std::vector<AuditEvent> latest = test::waitFor(log()->recent(3));
    ASSERT_EQ(latest.size(), 3u);
    EXPECT_EQ(latest[0].action, AuditAction::batchDeleted);
    EXPECT_EQ(latest[1].action, AuditAction::batchPrinted); // same moment: the later record first
    EXPECT_EQ(latest[2].action, AuditAction::cardsSold);
    EXPECT_EQ(latest[0].at, clock->now().toLocalTime());

    std::vector<AuditAction> ofB1;
    for (const AuditEvent &e : test::waitFor(log()->recent(50, u"B1"_s))) {
        ofB1.push_back(e.action);
        EXPECT_EQ(e.entityId, u"B1"_s);
    }
    EXPECT_EQ(ofB1, (std::vector<AuditAction>{AuditAction::batchDeleted, AuditAction::cardsSold,
                                              AuditAction::batchCreated, AuditAction::batchUpdated}));
}

TEST_F(AuditLogTest, ARecordInsideAFailedTransactionIsRolledBackWithIt) {
    run(u"INSERT INTO settings(key, value) VALUES('audit.actor', 'cashier')"_s);
    auto sale = db()->transaction([this](db::Transaction txn) -> QCoro::Task<> {
        co_await log()->record(AuditAction::cardsSold, u"batch"_s, u"B1"_s, {}, txn);
        throw StateError(u"فشل تسجيل البيع"_s);
    });
    EXPECT_THROW(test::waitFor(std::move(sale)), StateError);
    EXPECT_TRUE(stored().isEmpty());
    auto kept = db()->transaction([this](db::Transaction txn) -> QCoro::Task<> {
        co_await log()->record(AuditAction::cardsSold, u"batch"_s, u"B1"_s, {}, txn);
    });
    test::waitFor(std::move(kept));
    EXPECT_EQ(rows(u"SELECT actor FROM audit_log"_s), QStringList{u"cashier"_s});
}

TEST_F(AuditLogTest, SecretsNeverReachTheRecord) {
    QJsonObject inner;
    inner.insert(u"password"_s, u"p@ss"_s);
    inner.insert(u"host"_s, u"10.0.0.1"_s);
    QJsonObject details;
    details.insert(u"router"_s, inner);
    details.insert(u"routerPassword"_s, u"hunter2"_s);
    details.insert(u"privateKey"_s, u"-----BEGIN"_s);
    details.insert(u"users"_s, QJsonArray{QJsonObject{{u"name"_s, u"u1"_s}, {u"secret"_s, u"x"_s}}});
    details.insert(u"count"_s, 3);
    test::waitFor(log()->record(AuditAction::routerAction, u"router"_s, u"r1"_s, details));
    const QString json = rows(u"SELECT details_json FROM audit_log"_s).value(0);
    for (const char *secret : {"p@ss", "hunter2", "BEGIN", "\"x\""}) {
        EXPECT_FALSE(json.contains(QString::fromLatin1(secret))) << json.toStdString();
    }
    EXPECT_TRUE(json.contains(u"10.0.0.1"_s));
    EXPECT_TRUE(json.contains(u"\"count\":3"_s));
}

TEST_F(AuditLogTest, ARecordWhoseDetailsAreNotAnObjectKeepsItsTextAndTheOthersStillRead) {
    test::waitFor(log()->record(AuditAction::batchCreated, u"batch"_s, u"B1"_s, QJsonObject{{u"n"_s, 2}}));
    run(u"INSERT INTO audit_log(at, actor, action, entity_type, details_json) VALUES(1, 'a', 'batch.created', 'batch', '[1]')"_s);
    const std::vector<AuditEvent> events = future(recentAuditProvider);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].details.value(u"n"_s).toInt(), 2);
    EXPECT_TRUE(events[1].details.isEmpty());
    EXPECT_EQ(events[1].detailsJson, u"[1]"_s);
    // The strict reading of one row still names the damage.
    const db::Rows rows = test::waitFor(db()->query(u"SELECT * FROM audit_log WHERE at = 1"_s));
    EXPECT_THROW(AuditEvent::fromRow(rows.at(0)), FormatError);
}
