// The vault's maintenance sheets through their controllers over a real vault file, against the
// simulated router: the bulk delete by status and age, the demo cleanup and the router check.

#include "ui/kit/snack.h"
#include "core/security/emergency_lock.h"
#include "core/utils/formatters.h"
#include "engines/batch/router_user_format.h"
#include "features/vault/bulk_delete_controller.h"
#include "features/vault/demo_cleanup.h"
#include "features/vault/router_check.h"
#include "vault_router_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace tavix;
using namespace tavix::vault;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using cards::CardStatus;

namespace {

const QString marker = u"new@vuvazuv.net"_s;

class VaultMaintenanceTest : public test::VaultRouterTest {
protected:
    QList<std::pair<QString, CardStatus>> named(const QString &prefix, int n, CardStatus status) {
        QList<std::pair<QString, CardStatus>> out;
        for (int i = 1; i <= n; ++i) {
            out.append({prefix + QString::number(i).rightJustified(3, u'0'), status});
        }
        return out;
    }
    QStringList cardNames() { return rows(u"SELECT username FROM cards ORDER BY username"_s); }
    // The router user the application would have made for this card.
    void ownRouterUser(const cards::CardBatch &batch, const QString &name) {
        const batch::RouterUserFormat format = batch::RouterUserFormat::vuvazuv();
        const batch::RouterUserValues values =
            batch::RouterUserValues::ofBatch(batch, u"MO-"_s + name, u"day"_s);
        routerUser(
            name, {{u"comment"_s, format.comment(values, std::nullopt)}, {u"email"_s, format.email(values)}});
    }
};

// ---- bulk delete ----

TEST_F(VaultMaintenanceTest, BulkDeleteCountsByStatusAndAgeThenDeletesAndDrains) {
    const QDateTime now = clock->now();
    QList<std::pair<QString, CardStatus>> old = named(u"e"_s, 5, CardStatus::Expired);
    old.append({{u"c31a"_s, CardStatus::Cancelled}, {u"c31b"_s, CardStatus::Cancelled}});
    vault(batchOf(u"B31"_s, old).at(now.addDays(-31)));
    vault(batchOf(u"B29"_s, {{u"c29"_s, CardStatus::Cancelled}, {u"s29"_s, CardStatus::Sold}})
              .at(now.addDays(-29)));
    for (const QString &name : cardNames()) {
        routerUser(name);
    }

    BulkDeleteController bulk(*container);
    EXPECT_EQ(bulk.selected(),
              (QList<CardStatus>{CardStatus::Cancelled, CardStatus::Expired, CardStatus::Used}));
    EXPECT_EQ(bulk.chosenAge(), Age::Any);
    EXPECT_EQ(bulk.buttonText(), u"جارٍ الحساب…"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !bulk.loading(); }));
    EXPECT_EQ(bulk.buttonText(), u"حذف 8 كارت"_s);
    EXPECT_TRUE(bulk.buttonEnabled());

    for (CardStatus s : {CardStatus::Cancelled, CardStatus::Expired, CardStatus::Used}) {
        bulk.toggleStatus(int(s));
    }
    EXPECT_FALSE(bulk.buttonEnabled());
    bulk.toggleStatus(int(CardStatus::Sold));
    EXPECT_TRUE(bulk.warning());
    bulk.toggleStatus(int(CardStatus::Sold));
    EXPECT_FALSE(bulk.warning());
    bulk.toggleStatus(int(CardStatus::Expired));
    bulk.toggleStatus(int(CardStatus::Cancelled));

    // 31 days old is older than 30 days; 29 is not.
    bulk.chooseAge(int(Age::D30));
    ASSERT_TRUE(test::waitUntil([&] { return !bulk.loading(); }));
    EXPECT_EQ(bulk.buttonText(), u"حذف 7 كارت"_s);

    QStringList asked;
    bulk.setConfirm([&asked](QString title, QString text) -> QCoro::Task<bool> {
        asked << title << text;
        co_return true;
    });
    QSignalSpy finished(&bulk, &BulkDeleteController::finished);
    test::waitFor(bulk.runDelete(), slow);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], u"حذف 7 كارت نهائياً؟"_s);
    EXPECT_TRUE(asked[1].startsWith(u"الحالات: "_s + cards::card_status::label(CardStatus::Expired) +
                                    u"، "_s + cards::card_status::label(CardStatus::Cancelled) +
                                    u".\nأقدم من 30 يوماً.\n\n"_s));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(cardNames(), (QStringList{u"c29"_s, u"s29"_s}));
    // The names were queued under the batch's router and the drain took them off it.
    EXPECT_EQ(pending(), QStringList{});
    EXPECT_EQ(routerNames(), (QStringList{u"c29"_s, u"s29"_s}));
    EXPECT_EQ(ui_kit::AppSnack::instance().message(), u"حُذف 7 كارت"_s);

    // Nothing matches any more: no question, nothing done.
    asked.clear();
    test::waitFor(bulk.runDelete(), slow);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(finished.count(), 1);
}

// The demo card's name belongs to a real user on the router: the bulk delete leaves that user.
TEST_F(VaultMaintenanceTest, BulkDeleteOfADemoCardLeavesTheRouterUserOfItsName) {
    vault(batchOf(u"D1"_s, {{u"shared1"_s, CardStatus::Cancelled}}).asDemo());
    routerUser(u"shared1"_s);
    routerUser(u"other1"_s);
    BulkDeleteController bulk(*container);
    ASSERT_TRUE(test::waitUntil([&] { return !bulk.loading(); }));
    bulk.setConfirm([](QString, QString) -> QCoro::Task<bool> { co_return true; });
    test::waitFor(bulk.runDelete(), slow);
    EXPECT_EQ(cardNames(), QStringList{});
    EXPECT_EQ(pending(), QStringList{});
    EXPECT_EQ(routerNames(), (QStringList{u"shared1"_s, u"other1"_s}));
}

TEST_F(VaultMaintenanceTest, TheEmergencyLockRefusalLeavesTheFileAndTheSheet) {
    vault(batchOf(u"B1"_s, named(u"x"_s, 3, CardStatus::Cancelled)));
    test::waitFor(read(security::emergencyLockProvider)->lock(u"اختبار"_s));
    BulkDeleteController bulk(*container);
    ASSERT_TRUE(test::waitUntil([&] { return !bulk.loading(); }));
    bulk.setConfirm([](QString, QString) -> QCoro::Task<bool> { co_return true; });
    QSignalSpy finished(&bulk, &BulkDeleteController::finished);
    test::waitFor(bulk.runDelete(), slow);
    EXPECT_EQ(cardNames().size(), 3);
    EXPECT_EQ(pending(), QStringList{});
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(bulk.busy());
    EXPECT_TRUE(bulk.buttonEnabled());
    EXPECT_TRUE(ui_kit::AppSnack::instance().message().startsWith(u"قفل الطوارئ مفعّل"_s));
    EXPECT_EQ(ui_kit::AppSnack::instance().kind(), ui_kit::SnackKind::Error);
}

TEST(BulkDeleteAge, CutoffsAndTheAnyQuestion) {
    const QDateTime now(QDate(2026, 3, 31), QTime(12, 0));
    EXPECT_EQ(age::cutoff(Age::Any, now), std::nullopt);
    EXPECT_EQ(age::cutoff(Age::D7, now), now.addSecs(-7 * 86400));
    EXPECT_EQ(age::cutoff(Age::D90, now), now.addSecs(-90 * 86400));
    EXPECT_EQ(
        bulkDeleteQuestion({CardStatus::Used}, Age::Any),
        u"الحالات: "_s + cards::card_status::label(CardStatus::Used) +
            u".\n\nتُمسح من المخزن وتُحذف أسماؤها من الراوتر. لا يمكن التراجع، ومبيعاتها السابقة تبقى في السجل المالي بلا مرجع."_s);
}

// ---- demo cleanup ----

TEST_F(VaultMaintenanceTest, DemoBatchesArePreselectedOnlyOnce) {
    vault(batchOf(u"S1"_s, named(u"s"_s, 1, CardStatus::Sold)));
    vault(batchOf(u"D1"_s, named(u"d"_s, 2, CardStatus::Generated))
              .unsynced()
              .asDemo()
              .at(clock->now().addSecs(-30)));
    vault(batchOf(u"U1"_s, named(u"u"_s, 3, CardStatus::Generated)).unsynced().at(clock->now().addSecs(-20)));
    vault(batchOf(u"D2"_s, named(u"f"_s, 1, CardStatus::Generated))
              .unsynced()
              .asDemo()
              .at(clock->now().addSecs(-10)));
    CleanupController sheet(*container);
    QAbstractItemModelTester tester(sheet.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(test::waitUntil([&] { return sheet.phase() == u"ready"_s; }));
    QStringList ids;
    for (const QVariantMap &row : sheet.rows()->rows()) {
        ids << row.value(u"batchId"_s).toString() + (row.value(u"selected"_s).toBool() ? u"*"_s : QString());
    }
    EXPECT_EQ(ids, (QStringList{u"D2*"_s, u"U1"_s, u"D1*"_s}));
    EXPECT_TRUE(sheet.rows()->get(1).value(u"line"_s).toString().startsWith(isolated(u"day"_s) + u" • 3 كارت"_s));
    EXPECT_EQ(sheet.selectAllText(), u"تحديد الكل"_s);
    sheet.toggle(u"U1"_s);
    EXPECT_EQ(sheet.selectAllText(), u"إلغاء الكل"_s);
    sheet.toggle(u"D1"_s);
    EXPECT_EQ(sheet.selectAllText(), u"تحديد الكل"_s);
    EXPECT_EQ(sheet.deleteText(), u"حذف المحدد (2)"_s);
    sheet.toggleAll();
    sheet.toggleAll();
    EXPECT_FALSE(sheet.deleteEnabled());

    // A retry reads the candidates again without ticking the demo ones anew.
    sheet.retry();
    ASSERT_TRUE(test::waitUntil([&] { return sheet.phase() == u"ready"_s; }));
    EXPECT_EQ(sheet.selectedCount(), 0);
    sheet.toggle(u"U1"_s);
    QSignalSpy finished(&sheet, &CleanupController::finished);
    sheet.submit();
    ASSERT_EQ(sheet.chosen().size(), 1);
    EXPECT_EQ(sheet.chosen().first().id, u"U1"_s);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(VaultMaintenanceTest, CleanupAuditsEachBatchAndDrainsTheUnsyncedNames) {
    const cards::CardBatch unsynced =
        vault(batchOf(u"U1"_s, named(u"u"_s, 50, CardStatus::Generated)).unsynced());
    const cards::CardBatch demo =
        vault(batchOf(u"D1"_s, named(u"d"_s, 2, CardStatus::Generated)).unsynced().asDemo());
    for (int i = 1; i <= 50; ++i) {
        routerUser(u"u"_s + QString::number(i).rightJustified(3, u'0'));
    }
    QStringList asked;
    auto ask = [&asked](QString title, QString text) -> QCoro::Task<bool> {
        asked << title << text;
        co_return true;
    };
    const QStringList shown = test::waitFor(carryOutCleanup(container.get(), {unsynced, demo}, ask), slow);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], u"حذف 2 دفعة (52 كارت)؟"_s);
    EXPECT_EQ(asked[1].split(u'\n').size(), 3);
    EXPECT_EQ(shown, (QStringList{u"حُذفت 2 دفعة (52 كارت)"_s, u"حُذف 50 مستخدم من الراوتر"_s}));
    EXPECT_EQ(routerNames(), QStringList{});
    EXPECT_EQ(pending(), QStringList{});
    EXPECT_EQ(rows(u"SELECT id FROM batches"_s), QStringList{});
    const QStringList audits = rows(
        u"SELECT entity_id || ' ' || details_json FROM audit_log WHERE action = 'batch.deleted' ORDER BY id"_s);
    ASSERT_EQ(audits.size(), 2);
    for (const QString &line : audits) {
        EXPECT_TRUE(line.contains(u"\"cleanup\":true"_s)) << line.toStdString();
    }
    EXPECT_TRUE(audits[0].startsWith(u"U1 "_s));
    EXPECT_TRUE(audits[0].contains(u"\"pendingRouterRemovals\":50"_s));
    EXPECT_TRUE(audits[1].contains(u"\"pendingRouterRemovals\":0"_s));

    // Demo batches alone queue nothing: the deletion's message is the only one.
    const cards::CardBatch other =
        vault(batchOf(u"D2"_s, named(u"g"_s, 1, CardStatus::Generated)).unsynced().asDemo());
    asked.clear();
    EXPECT_EQ(test::waitFor(carryOutCleanup(container.get(), {other}, ask), slow),
              QStringList{u"حُذفت 1 دفعة (1 كارت)"_s});
    EXPECT_EQ(asked[1].split(u'\n').size(), 2);
}

// ---- router check ----

TEST_F(VaultMaintenanceTest, TheRouterCheckSortsLiveCardsAndConfirmsACompleteBatch) {
    const cards::CardBatch app = vault(batchOf(u"A1"_s, {{u"a1"_s, CardStatus::Sold},
                                                         {u"a2"_s, CardStatus::Generated},
                                                         {u"a3"_s, CardStatus::Printed},
                                                         {u"a4"_s, CardStatus::Cancelled}})
                                           .unsynced()
                                           .at(clock->now().addSecs(-40)));
    ownRouterUser(app, u"a1"_s);
    routerUser(u"a3"_s, {{u"comment"_s, u"someone else"_s}, {u"email"_s, u"x@example.com"_s}});
    vault(batchOf(u"I1"_s, {{u"i1"_s, CardStatus::Sold}, {u"i2"_s, CardStatus::Sold}})
              .unsynced()
              .from(u"import"_s)
              .at(clock->now().addSecs(-30)));
    routerUser(u"i1"_s, {{u"comment"_s, u"someone else"_s}, {u"email"_s, u"x@example.com"_s}});
    const cards::CardBatch complete =
        vault(batchOf(u"C1"_s, {{u"c1"_s, CardStatus::Generated}}).unsynced().at(clock->now().addSecs(-20)));
    ownRouterUser(complete, u"c1"_s);
    vault(batchOf(u"Z1"_s, {{u"z1"_s, CardStatus::Used}}).unsynced().at(clock->now().addSecs(-10)));
    vault(batchOf(u"DM"_s, {{u"dm1"_s, CardStatus::Generated}}).unsynced().asDemo());
    vault(batchOf(u"SY"_s, {{u"sy1"_s, CardStatus::Generated}}));

    RouterCheckController sheet(*container);
    QAbstractItemModelTester tester(sheet.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(test::waitUntil([&] { return sheet.phase() != u"loading"_s; }, slow));
    ASSERT_EQ(sheet.phase(), u"ready"_s) << sheet.errorText().toStdString();
    QStringList lines;
    for (const QVariantMap &row : sheet.rows()->rows()) {
        lines << row.value(u"batchId"_s).toString() + u": "_s + row.value(u"subtitle"_s).toString() +
                     u" ["_s + row.value(u"button"_s).toString() + u']';
    }
    EXPECT_EQ(lines, (QStringList{u"Z1: على الراوتر 0/0 • ناقصة 0 [تأكيد]"_s,
                                  u"C1: على الراوتر 1/1 • ناقصة 0 [تأكيد]"_s,
                                  u"I1: على الراوتر 1/2 • ناقصة 1 [رفع]"_s,
                                  u"A1: على الراوتر 1/3 • ناقصة 1 • تعارض 1 [رفع]"_s}));

    test::waitFor(sheet.runResync({u"C1"_s}), slow);
    const QVariantMap confirmed = sheet.rows()->get(1);
    EXPECT_EQ(confirmed.value(u"subtitle"_s), u"رُفع 0 كارت — متزامنة"_s);
    EXPECT_TRUE(confirmed.value(u"ok"_s).toBool());
    EXPECT_EQ(confirmed.value(u"button"_s), QString());
    EXPECT_EQ(rows(u"SELECT router_synced FROM batches WHERE id = 'C1'"_s), QStringList{u"1"_s});

    // A re-check forgets the results; the synced batch has left the list.
    sheet.recheck();
    ASSERT_TRUE(test::waitUntil([&] { return sheet.phase() == u"ready"_s; }, slow));
    EXPECT_EQ(sheet.checks().size(), 3);
    for (const BatchRouterCheck &check : sheet.checks()) {
        EXPECT_NE(check.batch.id, u"C1"_s);
    }
}

} // namespace
