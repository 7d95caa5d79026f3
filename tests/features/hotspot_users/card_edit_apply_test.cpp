// Card edits applied to the simulated router over the API on loopback, with the vault on a real
// SQLite file: the order of the router steps, partial failures, the vault and the audit log.

#include "card_edit_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::hotspot;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using mikrotik::TextRow;

namespace {

using CardEditApplyTest = test::CardEditFixture;

CardEdit everyStep() {
    CardEdit edit;
    edit.addTime = 1h;
    edit.setBytes = 1073741824;
    edit.profile = u"week"_s;
    edit.resetCounters = true;
    edit.disabled = true;
    return edit;
}

TEST_F(CardEditApplyTest, StepsGoInOrderAndTheVaultAndAuditFollow) {
    cardsOnRouter({u"a"_s});
    sim.addRow(u"/ip/hotspot/active"_s, TextRow{{u"user"_s, u"a"_s}, {u"address"_s, u"10.5.50.2"_s}});
    const QString id = idOf(u"a"_s);
    sim.clearReceived();

    const CardEditReport report = test::waitFor(service()->applyEdit(view(u"a"_s), everyStep()), slow);
    EXPECT_EQ(report.changes.size(), 5);
    // One set with only the values the plan holds (no password), then profile, reset, disabled.
    EXPECT_EQ(userWrites(), (QList<QStringList>{
                                {userMenu + u"/set"_s, u"=.id="_s + id, u"=comment=1500"_s,
                                 u"=limit-uptime=1d1h"_s, u"=limit-bytes-total=1073741824"_s},
                                {userMenu + u"/set"_s, u"=.id="_s + id, u"=profile=week"_s},
                                {userMenu + u"/reset-counters"_s, u"=.id="_s + id},
                                {userMenu + u"/set"_s, u"=.id="_s + id, u"=disabled=yes"_s},
                            }));
    EXPECT_TRUE(sim.menu(u"/ip/hotspot/active"_s).isEmpty()); // disabling drops the session
    EXPECT_EQ(rows(u"SELECT time_limit, data_quota, profile, edited_at FROM cards"_s),
              QStringList{u"25 ساعة|1 GB|week|"_s + QString::number(clock->now().toMSecsSinceEpoch())});
    const QStringList audited = edits();
    ASSERT_EQ(audited.size(), 1);
    EXPECT_TRUE(audited.first().startsWith(u"MO-a|"_s));
    EXPECT_TRUE(audited.first().contains(u"\"timeBy\":\"vuvazuvMinutes\""_s));
    EXPECT_TRUE(audited.first().contains(u"\"user\":\"a\""_s));
}

TEST_F(CardEditApplyTest, AFailedProfileStepKeepsTheLimitsAndWritesNothingLocally) {
    cardsOnRouter({u"a"_s});
    sim.script(userMenu + u"/set"_s, routersim::Behaviour::trapWith(u"input does not match any value of profile"_s)
                                         .withWord(u"=profile=week"_s));
    try {
        test::waitFor(service()->applyEdit(view(u"a"_s), everyStep()), slow);
        FAIL() << "the edit went through";
    } catch (const CardEditException &failed) {
        EXPECT_EQ(failed.done(), QStringList{card_edit_step::limits});
        EXPECT_TRUE(failed.message().startsWith(u"طُبّق جزئياً (الحدود والتعليق) ثم توقف: "_s))
            << failed.message().toStdString();
    }
    EXPECT_EQ(sim.menu(userMenu).first().value(u"comment"_s), u"1500"_s);
    EXPECT_EQ(rows(u"SELECT time_limit, edited_at FROM cards"_s), QStringList{u"|NULL"_s});
    EXPECT_TRUE(edits().isEmpty());
}

TEST_F(CardEditApplyTest, ARetryDoesNotResetTheCountersAgain) {
    cardsOnRouter({u"a"_s});
    sim.script(userMenu + u"/set"_s, routersim::Behaviour::trapWith(u"busy"_s).withWord(u"=disabled=yes"_s).once());
    const HotspotUserView before = view(u"a"_s);
    QStringList done;
    try {
        test::waitFor(service()->applyEdit(before, everyStep()), slow);
    } catch (const CardEditException &failed) {
        done = failed.done();
    }
    EXPECT_EQ(done, (QStringList{card_edit_step::limits, card_edit_step::profile, card_edit_step::reset}));
    // Used since the reset: a second reset would erase it.
    sim.menu(userMenu).first().insert(u"uptime"_s, u"5m"_s);
    sim.clearReceived();

    const CardEditReport report = test::waitFor(service()->applyEdit(before, everyStep(), done), slow);
    EXPECT_TRUE(report.changes.contains(u"تصفير عدّادات الاستخدام (الوقت والبايتات)"_s));
    QStringList commands;
    for (const QStringList &words : userWrites()) {
        commands << words.first();
    }
    EXPECT_FALSE(commands.contains(userMenu + u"/reset-counters"_s));
    EXPECT_EQ(sim.menu(userMenu).first().value(u"uptime"_s), u"5m"_s);
    EXPECT_EQ(sim.menu(userMenu).first().value(u"comment"_s), u"1500"_s); // the same absolute value again
    EXPECT_EQ(edits().size(), 1);
}

TEST_F(CardEditApplyTest, ABulkEditKeepsItsFailuresAndARetryEditsOnlyThose) {
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names << u"c"_s + QString::number(i);
    }
    cardsOnRouter(names);
    for (const QString &bad : {u"c3"_s, u"c7"_s}) {
        sim.script(userMenu + u"/set"_s,
                   routersim::Behaviour::trapWith(u"failure"_s).withWord(u"=.id="_s + idOf(bad)).once());
    }
    CardEdit edit;
    edit.addTime = 30min;
    const QList<HotspotUserView> all = views();
    const BulkEditReport first = test::waitFor(service()->applyEditToAll(all, edit), slow);
    EXPECT_EQ(first.reports.size(), 8);
    ASSERT_EQ(first.failures.size(), 2);
    EXPECT_EQ(first.failures.at(0).first, u"c3"_s);
    EXPECT_EQ(first.failures.at(1).first, u"c7"_s);
    EXPECT_TRUE(first.failures.at(0).second.startsWith(u"لم يُطبَّق التعديل: "_s));

    QList<HotspotUserView> failed;
    for (const HotspotUserView &v : all) {
        if (v.user().name == u"c3"_s || v.user().name == u"c7"_s) {
            failed << v;
        }
    }
    sim.clearReceived();
    const BulkEditReport retry = test::waitFor(service()->applyEditToAll(failed, edit), slow);
    EXPECT_EQ(retry.reports.size(), 2);
    EXPECT_TRUE(retry.failures.isEmpty());
    EXPECT_EQ(userWrites().size(), 2);
    for (const TextRow &row : sim.menu(userMenu)) {
        EXPECT_EQ(row.value(u"comment"_s), u"1470"_s) << row.value(u"name"_s).toStdString();
    }
    EXPECT_EQ(edits().size(), 10);
}

TEST_F(CardEditApplyTest, AnEditThatChangesNothingSendsStoresAndAuditsNothing) {
    cardsOnRouter({u"a"_s});
    sim.clearReceived();
    CardEdit edit;
    edit.profile = u"day"_s;
    edit.disabled = false;
    const CardEditReport report = test::waitFor(service()->applyEdit(view(u"a"_s), edit), slow);
    EXPECT_FALSE(report.changed());
    EXPECT_TRUE(userWrites().isEmpty());
    EXPECT_EQ(rows(u"SELECT edited_at FROM cards"_s), QStringList{u"NULL"_s});
    EXPECT_TRUE(edits().isEmpty());
}

} // namespace
