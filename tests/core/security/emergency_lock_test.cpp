#include "core/audit/audit_log.h"
#include "core/security/emergency_lock.h"
#include "core/security/lock_exceptions.h"
#include "support/container_fixture.h"

#include "core/utils/tasks.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::security;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class EmergencyLockTest : public test::ContainerTest {
protected:
    std::shared_ptr<EmergencyLock> lock() { return read(emergencyLockProvider); }
    std::shared_ptr<EmergencyLock> restored() {
        auto l = lock();
        EXPECT_TRUE(test::waitUntil([&] { return l->isReady(); }));
        return l;
    }
    void save(const QString &key, const QString &value) {
        run(u"INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"_s, db::sqlArgs(key, value));
    }
    QStringList lockRows() {
        return rows(u"SELECT key, value FROM settings WHERE key LIKE 'security.emergency_lock%' ORDER BY key"_s);
    }
    QStringList auditRows() { return rows(u"SELECT action, entity_type, details_json FROM audit_log ORDER BY id"_s); }

    // Keeps the database busy (an open transaction) until `released` is set.
    QCoro::Task<> holdDatabase(bool *released) {
        auto holding = db()->transaction([released](db::Transaction) -> QCoro::Task<> {
            while (!*released) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(5ms);
                co_await timer;
            }
        });
        co_await std::move(holding);
    }

    QString refusal(const QString &action) {
        try {
            test::waitFor(lock()->ensureUnlocked(action));
        } catch (const EmergencyLockedException &e) {
            return e.message();
        }
        return u"(allowed)"_s;
    }
};

} // namespace

TEST_F(EmergencyLockTest, RestoresTheSavedState) {
    const qint64 since = 1'750'000'000'000LL;
    struct Case {
        std::vector<std::pair<QString, QString>> saved;
        bool locked;
        QString reason;
        std::optional<QDateTime> since;
    } cases[] = {
        {{}, false, {}, std::nullopt},
        {{{u"security.emergency_lock"_s, u"0"_s}}, false, {}, std::nullopt},
        {{{u"security.emergency_lock"_s, u"true"_s}}, false, {}, std::nullopt},
        {{{u"security.emergency_lock"_s, u"1"_s}}, true, {}, std::nullopt},
        {{{u"security.emergency_lock"_s, u"1"_s}, {u"security.emergency_lock.reason"_s, u"اختراق"_s},
          {u"security.emergency_lock.since"_s, QString::number(since)}},
         true, u"اختراق"_s, QDateTime::fromMSecsSinceEpoch(since)},
        {{{u"security.emergency_lock"_s, u"1"_s}, {u"security.emergency_lock.since"_s, u"yesterday"_s}},
         true, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        run(u"DELETE FROM settings"_s);
        for (const auto &[key, value] : c.saved) {
            save(key, value);
        }
        container->invalidate(emergencyLockProvider);
        auto l = lock();
        EXPECT_TRUE(l->state().loading);
        ASSERT_TRUE(test::waitUntil([&] { return l->isReady(); }));
        EXPECT_EQ(l->state(), (EmergencyLockState{c.locked, c.reason, c.since, false}))
            << (c.saved.empty() ? "nothing saved" : c.saved.back().second.toStdString());
    }
    // Every restore runs on the same lock.
    EXPECT_EQ(lock().get(), read(emergencyLockNotifierProvider).get());
}

TEST_F(EmergencyLockTest, AFailedRestoreLocksUntilLiftedByHand) {
    auto closed = test::waitFor(db::Database::open(test::scratchDir() + u"/closed.db"_s));
    test::waitFor(closed->close());
    state::ProviderContainer other;
    other.overrideWithValue(db::dbProvider, closed);
    testing::internal::CaptureStderr();
    auto l = other.read(emergencyLockProvider);
    ASSERT_TRUE(test::waitUntil([&] { return l->isReady(); }));
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()),
              u"EmergencyLock restore failed: قاعدة البيانات مغلقة\n"_s);
    EXPECT_EQ(l->state(), (EmergencyLockState{true, EmergencyLock::unverifiedReason, std::nullopt, false}));
}

TEST_F(EmergencyLockTest, ChecksWaitForTheRestoreAtMostFiveSeconds) {
    bool released = false;
    spawn(holdDatabase(&released), u"test"_s);
    auto l = lock(); // its restore waits behind the open transaction
    bool refusedPending = false;
    QString text;
    auto check = [&]() -> QCoro::Task<> {
        try {
            co_await l->ensureUnlocked(u"بيع كروت"_s);
        } catch (const EmergencyLockedException &e) {
            refusedPending = e.pending();
            text = e.message();
        }
    };
    auto checking = check();
    clock->advance(4900ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(refusedPending);
    clock->advance(100ms);
    ASSERT_TRUE(test::waitUntil([&] { return refusedPending; }));
    EXPECT_EQ(text, u"جارٍ التحقق من حالة قفل الطوارئ — أعد المحاولة بعد لحظة"_s);

    // A check started while the restore is still running goes through once it has settled.
    bool passed = false;
    auto waitingCheck = [&]() -> QCoro::Task<> {
        co_await l->ensureUnlocked(u"بيع كروت"_s);
        passed = true;
    };
    auto second = waitingCheck();
    released = true;
    ASSERT_TRUE(test::waitUntil([&] { return passed; }));
    EXPECT_FALSE(l->state().loading);
}

TEST_F(EmergencyLockTest, ALockMadeDuringTheRestoreWins) {
    bool released = false;
    spawn(holdDatabase(&released), u"test"_s);
    auto l = lock();
    auto locking = l->lock(u"احتياط"_s);
    EXPECT_TRUE(l->state().locked); // in memory at once, before anything is written
    EXPECT_TRUE(l->isReady());
    released = true;
    test::waitFor(std::move(locking));
    EXPECT_EQ(l->state(), (EmergencyLockState{true, u"احتياط"_s, clock->now(), false}));
}

TEST_F(EmergencyLockTest, LockAndUnlockAreSavedAndAudited) {
    auto l = restored();
    EXPECT_EQ(refusal(u"بيع كروت"_s), u"(allowed)"_s);
    test::waitFor(l->lock(u"جهاز مفقود"_s));
    EXPECT_EQ(refusal(u"بيع كروت"_s), u"قفل الطوارئ مفعّل — العملية \"بيع كروت\" موقوفة"_s);
    EXPECT_EQ(lockRows(), (QStringList{u"security.emergency_lock|1"_s, u"security.emergency_lock.reason|جهاز مفقود"_s,
                                       u"security.emergency_lock.since|"_s + QString::number(clock->nowMs())}));

    test::waitFor(l->unlock());
    EXPECT_EQ(l->state(), (EmergencyLockState{false, QString(), std::nullopt, false}));
    EXPECT_EQ(lockRows(), QStringList{u"security.emergency_lock|0"_s});
    EXPECT_EQ(auditRows(), (QStringList{u"admin.emergency_lock.on|system|{\"reason\":\"جهاز مفقود\"}"_s,
                                        u"admin.emergency_lock.off|system|{}"_s}));
    // The saved state comes back after a restart.
    test::waitFor(l->lock(QString()));
    container->invalidate(emergencyLockProvider);
    EXPECT_TRUE(restored()->state().locked);
}

TEST_F(EmergencyLockTest, UnlockTakesEffectOnlyOnceSaved) {
    auto l = restored();
    test::waitFor(l->lock(u"r"_s));
    run(u"CREATE TRIGGER refuse_writes BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'read-only'); END"_s);
    EXPECT_THROW(test::waitFor(l->unlock()), db::DatabaseException);
    EXPECT_TRUE(l->state().locked);
    run(u"DROP TRIGGER refuse_writes"_s);

    // A failed save while locking leaves the lock on in memory.
    test::waitFor(l->unlock());
    run(u"CREATE TRIGGER refuse_writes BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'read-only'); END"_s);
    EXPECT_THROW(test::waitFor(l->lock(u"again"_s)), db::DatabaseException);
    EXPECT_TRUE(l->state().locked);
    EXPECT_EQ(auditRows().size(), 2); // only the first lock and unlock were recorded
}

TEST_F(EmergencyLockTest, GuestsAreRefusedFirst) {
    auto l = restored();
    test::waitFor(l->lock(u"r"_s));
    account->signInAsGuest();
    EXPECT_EQ(refusal(u"بيع كروت"_s), u"وضع الضيف للاستعراض فقط — أنشئ حساباً لاستخدام هذه الميزة"_s);
    EXPECT_THROW(test::waitFor(l->unlock()), GuestModeException);
    EXPECT_THROW(test::waitFor(l->lock(u"x"_s)), GuestModeException);
    EXPECT_EQ(l->state().reason, u"r"_s);
    EXPECT_EQ(auditRows().size(), 1);
}
