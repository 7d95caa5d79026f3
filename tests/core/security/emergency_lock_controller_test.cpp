#include "core/security/emergency_lock.h"
#include "core/security/emergency_lock_controller.h"
#include "support/container_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::security;
using namespace Qt::StringLiterals;

namespace {
class ControllerTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        EmergencyLockController::setContainer(container.get());
        auto lock = read(emergencyLockProvider);
        ASSERT_TRUE(test::waitUntil([&] { return lock->isReady(); }));
    }
    void TearDown() override {
        EmergencyLockController::setContainer(nullptr);
        ContainerTest::TearDown();
    }
    QStringList auditRows() { return rows(u"SELECT action FROM audit_log ORDER BY id"_s); }
};
} // namespace

TEST_F(ControllerTest, TheRowShowsTheStateAndTheDialogsLockAndUnlock) {
    EmergencyLockController row;
    EXPECT_FALSE(row.locked());
    EXPECT_EQ(row.title(), u"قفل الطوارئ"_s);
    EXPECT_EQ(row.subtitle(), u"يوقف العمليات الحساسة فوراً عند الاشتباه بمشكلة؛ يُسجَّل في سجل التدقيق"_s);

    ASSERT_TRUE(row.requestLock());
    row.confirmLock(u"  جهاز مسروق  "_s);
    ASSERT_TRUE(test::waitUntil([&] { return !row.busy() && row.locked(); }));
    EXPECT_EQ(row.title(), u"قفل الطوارئ مفعّل"_s);
    EXPECT_EQ(row.subtitle(),
              u"موقوف: التوليد، البيع، الحذف، الإلغاء، شحن الرصيد، أوامر الراوتر • جهاز مسروق"_s);

    ASSERT_TRUE(row.requestUnlock());
    row.confirmUnlock();
    ASSERT_TRUE(test::waitUntil([&] { return !row.busy() && !row.locked(); }));
    EXPECT_EQ(auditRows(), (QStringList{u"admin.emergency_lock.on"_s, u"admin.emergency_lock.off"_s}));
    EXPECT_TRUE(row.errorText().isEmpty());
}

TEST_F(ControllerTest, AGuestGetsThePromptInsteadOfTheDialog) {
    EmergencyLockController row;
    account->signInAsGuest();
    EXPECT_FALSE(row.requestLock());
    EXPECT_FALSE(row.requestUnlock());
    EXPECT_EQ(account->prompts, 2);
    EXPECT_FALSE(row.locked());
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(ControllerTest, AFailureIsShownInTheUsersWords) {
    EmergencyLockController row;
    run(u"CREATE TRIGGER refuse_writes BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'read-only'); END"_s);
    row.confirmLock(QString());
    ASSERT_TRUE(test::waitUntil([&] { return !row.busy() && !row.errorText().isEmpty(); }));
    EXPECT_TRUE(row.errorText().startsWith(u"تعذّر تنفيذ أمر في قاعدة البيانات"_s))
        << row.errorText().toStdString();
    EXPECT_TRUE(row.locked()); // on in memory for the rest of the run
}
