// The plan of a card edit for each place a card's time can live, with the router values, the
// change lines and the one warning.

#include "core/utils/formatters.h"
#include "features/hotspot_users/card_edit.h"
#include "support/visual_order.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::hotspot;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using mikrotik::RouterHotspotUser;

namespace {

// Fixed now for every plan and view below; all expected end times are offsets from it.
const QDateTime T = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
// The email carried by the VuvaZuv rows in these tests. stampOfU is the stamped form for user u,
// carried by the started VuvaZuv row.
const QString marker = u"new@vuvazuv.net"_s;
const QString stampOfU = u"dec-16-2026----10-00-00---u---1440@vuvazuv.net"_s;
// These three suffixes end the expected time lines and name where the time lives: the ZQV marker,
// the comment counter, or limit-uptime.
const QString zqv = u" (محرك تافكس برو (ZQV))"_s;
const QString counter = u"عدّادك على الراوتر (التعليق = الدقائق)"_s;
const QString mikrotikBy = u"المايكروتيك عبر limit-uptime"_s;
// Bytes in 2^30; the expected lines show this amount as 1.0 GB, and half of it as 512 MB.
constexpr qint64 GB = 1073741824;

// Seconds since the epoch as text, the form ZQE= takes inside the comments below.
QString epoch(const QDateTime &at) { return QString::number(at.toSecsSinceEpoch()); }

// The router fields a table row varies. Designated initializers leave every other field empty,
// zero, false or unset.
struct Card {
    QString comment;
    QString email;
    QString uptime;
    std::optional<QString> limitUptime;
    qint64 bytes = 0;
    std::optional<qint64> limitBytes;
    bool disabled = false;
    bool online = false;
    std::optional<CardTimeMode> mode; // the vault batch's time mode, none without a vault card
};

// Builds the view the planner reads: always user u with id *1 on profile day and taken at T, with
// an active session only when online is true, and with a vault card plus a batch of the given mode
// only when mode is set.
HotspotUserView viewOf(const Card &c) {
    RouterHotspotUser u;
    u.id = u"*1"_s;
    u.name = u"u"_s;
    u.profile = u"day"_s;
    u.comment = c.comment;
    u.email = c.email;
    u.uptime = c.uptime;
    u.limitUptime = c.limitUptime;
    // All usage goes into bytesIn, so the data rows set their consumption through this one field.
    u.bytesIn = c.bytes;
    u.limitBytesTotal = c.limitBytes;
    u.disabled = c.disabled;
    std::optional<mikrotik::ActiveHotspotUser> session;
    if (c.online) {
        session = mikrotik::ActiveHotspotUser{};
        session->id = u"*s1"_s;
        session->user = u.name;
    }
    std::optional<cards::HotspotCard> card;
    std::shared_ptr<cards::CardBatch> batch;
    if (c.mode) {
        card = cards::HotspotCard{};
        card->id = u"MO-000001"_s;
        card->username = u.name;
        batch = std::make_shared<cards::CardBatch>();
        batch->timeMode = *c.mode;
    }
    return HotspotUserView(u, T, session, card, batch);
}

// One expectation: the card and the edit, then the change lines and warning, then the router
// values the plan should carry. An unset comment, cap, bytes or disabled must also be unset in the
// plan, while timeBy is checked only when it is given.
struct Row {
    const char *name;
    Card card;
    CardEdit edit;
    QStringList changes;
    std::optional<QString> warning;
    std::optional<QString> comment;
    std::optional<QString> limitUptime;
    std::optional<qint64> limitBytes;
    std::optional<bool> disabled;
    std::optional<CardTimeTarget> timeBy;
};

// Edits that carry only a time to add, or only a time to set.
CardEdit addTime(std::chrono::seconds s) { CardEdit e; e.addTime = s; return e; }
CardEdit setTime(std::chrono::seconds s) { CardEdit e; e.setTime = s; return e; }

TEST(CardEditPlanTest, EachTimePlaceGetsItsOwnWritesLinesAndWarning) {
    const QDateTime startedEnd = T.addSecs(2 * 3600);      // a 1-day card started 22 h ago
    const QDateTime firstLogin = startedEnd.addDays(-1);
    const QDateTime lapsed = T.addSecs(-3600);             // ended an hour ago

    // Sets both limits, so the usage row can compare them with its 2 h uptime and 2 GB used.
    CardEdit both = setTime(1h);
    both.setBytes = GB;
    CardEdit addBoth = addTime(1h);
    addBoth.addBytes = GB;
    // Touches every non-limit field at once, so one row checks all five lines and their order.
    CardEdit access;
    access.profile = u"week"_s;
    access.password = u"s3cret"_s;
    access.disabled = true;
    access.disconnect = true;
    access.resetCounters = true;
    CardEdit dataToZero;
    dataToZero.setBytes = 0;
    CardEdit addData;
    addData.addBytes = GB / 2;
    CardEdit setHalfGb;
    setHalfGb.setBytes = GB / 2;

    // Marker rows scale the cap by its factor over the old validity. Adding 24 h to ZQV=86400
    // gives 172800, and the 2d cap becomes 4d. Setting 72 h keeps first login at T−22 h, so the
    // card ends at first login plus 3 days and 2d becomes 6d. In the lapsed row, 300d over 1d is a
    // factor of 300, capped to 100, which times the new 2 days gives 200d.
    const QList<Row> rows = {
        {"marker, not started: only the ZQV value grows, a cap keeps its multiple",
         {.comment = u"vip ZQV=86400"_s, .limitUptime = u"2d"_s},
         addTime(24h),
         {u"الزمن: 2 يوم من أول دخول (لم يبدأ بعد — محرك تافكس برو (ZQV))"_s},
         std::nullopt,
         u"vip ZQV=172800"_s,
         u"4d"_s,
         std::nullopt,
         std::nullopt,
         CardTimeTarget::tavixMarker},
        {"marker, started, set 3 days: same first login, cap 2d for 1d becomes 6d",
         {.comment = u"ZQV=86400 ZQE="_s + epoch(startedEnd), .uptime = u"3h"_s, .limitUptime = u"2d"_s},
         setTime(72h),
         {u"الزمن: 3 يوم من أول دخول — ينتهي "_s + isolated(fmtDateTime(firstLogin.addDays(3))) + zqv},
         std::nullopt,
         u" ZQV=259200 ZQE="_s + epoch(firstLogin.addDays(3)),
         u"6d"_s},
        {"marker, lapsed, add a day: counts from now, factor capped at 100",
         {.comment = u"ZQV=86400 ZQE="_s + epoch(lapsed), .limitUptime = u"300d"_s},
         addTime(24h),
         {u"الزمن: 2 يوم من أول دخول — ينتهي "_s + isolated(fmtDateTime(T.addDays(1))) + zqv},
         std::nullopt,
         u" ZQV=172800 ZQE="_s + epoch(T.addDays(1)),
         u"200d"_s},
        {"marker, started, set below what has passed: the script warning",
         {.comment = u"ZQV=86400 ZQE="_s + epoch(startedEnd)},
         setTime(1h),
         {u"الزمن: 1 ساعة من أول دخول — ينتهي "_s + isolated(fmtDateTime(firstLogin.addSecs(3600))) + zqv},
         u"المدة الجديدة منتهية بالفعل — سيُعطَّل الكارت عند أول تشغيل للسكربت"_s,
         u" ZQV=3600 ZQE="_s + epoch(firstLogin.addSecs(3600))},
        {"VuvaZuv minutes, disabled, set 90 s: comment 2, enabled again",
         {.comment = u"1440"_s, .email = marker, .disabled = true},
         setTime(90s),
         {u"الزمن: 2 دقيقة من أول دخول (لم يبدأ بعد — "_s + counter + u")"_s,
          u"تفعيل الكارت (أُضيف له وقت)"_s},
         std::nullopt,
         u"2"_s,
         u"2m"_s,
         std::nullopt,
         false,
         CardTimeTarget::vuvazuvMinutes},
        {"VuvaZuv minutes, started: the remaining time and a cap above the uptime",
         {.comment = u"30"_s, .email = stampOfU, .uptime = u"1h"_s},
         addTime(1h),
         {u"الزمن المتبقي: 90 دقيقة — ينتهي "_s + isolated(fmtDateTime(T.addSecs(90 * 60))) + u" ("_s +
          counter + u")"_s},
         std::nullopt,
         u"90"_s,
         u"2h30m"_s},
        {"continuous batch without minutes: the comment takes them",
         {.mode = CardTimeMode::Continuous},
         addTime(1h),
         {u"الزمن: 60 دقيقة من أول دخول (لم يبدأ بعد — "_s + counter + u")"_s},
         std::nullopt,
         u"60"_s,
         u"1h"_s},
        {"finished VuvaZuv usage card: comment 40000, time from the uptime, enabled again",
         {.comment = u"fisnihed"_s,
          .email = marker,
          .uptime = u"2h"_s,
          .limitUptime = u"1h"_s,
          .disabled = true,
          .mode = CardTimeMode::Usage},
         addTime(1h),
         {u"الزمن: "_s + isolated(u"limit-uptime = 3h"_s) + u" (وقت اتصال فعلي — "_s + mikrotikBy + u")"_s,
          u"تفعيل الكارت (أُضيف له وقت)"_s},
         std::nullopt,
         u"40000"_s,
         u"3h"_s,
         std::nullopt,
         false,
         CardTimeTarget::limitUptime},
        {"usage card set to its uptime with the data used up: only the time warning",
         {.uptime = u"2h"_s, .limitUptime = u"3h"_s, .bytes = 2 * GB},
         both,
         {u"الزمن: "_s + isolated(u"limit-uptime = 1h"_s) + u" (وقت اتصال فعلي — "_s + mikrotikBy + u")"_s,
          u"السعة: "_s + isolated(u"1.0 GB"_s)},
         u"المستهلك (2س 0د) يساوي المدة الجديدة أو يتجاوزها — صفّر العدّادات ليعمل الكارت"_s,
         std::nullopt,
         u"1h"_s,
         GB},
        {"plain user, add time and data: both added to nothing",
         {},
         addBoth,
         {u"الزمن: "_s + isolated(u"limit-uptime = 1h"_s) + u" (وقت اتصال فعلي — "_s + mikrotikBy + u")"_s,
          u"السعة: "_s + isolated(u"1.0 GB"_s)},
         std::nullopt,
         std::nullopt,
         u"1h"_s,
         GB},
        {"data added to a limit",
         {.limitBytes = GB},
         addData,
         {u"السعة: "_s + isolated(u"1.5 GB"_s)},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         GB + GB / 2},
        {"data set to 0: no limit",
         {.limitBytes = GB},
         dataToZero,
         {u"السعة: بلا حد"_s},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0},
        {"data set below what was used: the data warning",
         {.bytes = GB},
         setHalfGb,
         {u"السعة: "_s + isolated(u"512 MB"_s)},
         u"المستهلك ("_s + isolated(u"1.0 GB"_s) + u") يساوي السعة الجديدة أو يتجاوزها — صفّر العدّادات"_s,
         std::nullopt,
         std::nullopt,
         GB / 2},
        {"access on an online card: reset, profile, password, disable, session",
         {.online = true},
         access,
         {u"تصفير عدّادات الاستخدام (الوقت والبايتات)"_s,
          u"البروفايل: "_s + isolated(u"day"_s) + u" ← "_s + isolated(u"week"_s), u"كلمة المرور: غُيّرت"_s,
          u"تعطيل الكارت"_s, u"فصل الجلسة الحالية"_s},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         true},
    };
    // The VuvaZuv rows work in whole minutes. Setting 90 s rounds up to comment 2 and cap 2m. In
    // the started row, 30 minutes plus 1 h leaves 90, and the cap becomes the 1h uptime plus 90
    // minutes, 2h30m. The finished usage card adds 1 h to its 2h uptime, giving 3h.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CardEditPlan plan = CardEditPlan::of(viewOf(row.card), row.edit, batch::RouterUserFormat::vuvazuv(), T);
        EXPECT_EQ(plan.changes, row.changes);
        EXPECT_EQ(plan.warning, row.warning);
        EXPECT_EQ(plan.comment, row.comment);
        EXPECT_EQ(plan.limitUptime, row.limitUptime);
        EXPECT_EQ(plan.limitBytesTotal, row.limitBytes);
        EXPECT_EQ(plan.disabled, row.disabled);
        // timeBy is compared only for rows that name a target; the rest leave it unchecked.
        if (row.timeBy) {
            EXPECT_EQ(plan.timeBy, row.timeBy);
        }
        // Every row changes something on the card, so no plan in the table may be empty.
        EXPECT_FALSE(plan.isEmpty());
    }
}

// As the lines read on screen from the right: the label, then each Latin part whole.
TEST(CardEditPlanTest, LatinValuesKeepTheirOrderInsideTheArabicLines) {
    CardEdit addData;
    addData.addBytes = GB / 2;
    CardEdit toWeek;
    toWeek.profile = u"week"_s;
    // Each entry holds a name, a card, an edit, the label the first change line should end with
    // once shown left to right, and the Latin parts in reading order. In the marker end row the
    // card ends at T+1 h, so adding 1 h shows T+2 h.
    const struct {
        const char *name;
        Card card;
        CardEdit edit;
        QString label;
        QStringList parts; // in reading order
    } lines[] = {
        {"data", {.limitBytes = GB}, addData, u"السعة:"_s, {u"1.5 GB"_s}},
        {"marker end",
         {.comment = u"ZQV=86400 ZQE="_s + epoch(T.addSecs(3600))},
         addTime(1h),
         u"الزمن:"_s,
         {fmtDateTime(T.addSecs(7200))}},
        {"router cap", {}, addTime(1h), u"الزمن:"_s, {u"limit-uptime = 1h"_s}},
        {"profile", {}, toWeek, u"البروفايل:"_s, {u"day"_s, u"week"_s}},
    };
    for (const auto &line : lines) {
        SCOPED_TRACE(line.name);
        const CardEditPlan plan =
            CardEditPlan::of(viewOf(line.card), line.edit, batch::RouterUserFormat::vuvazuv(), T);
        ASSERT_FALSE(plan.changes.isEmpty());
        // shownLeftToRight gives the line in visual order, so the Arabic label appears reversed at
        // its right end.
        const QString shown = test::shownLeftToRight(plan.changes.constFirst());
        EXPECT_TRUE(shown.endsWith(test::reversed(line.label))) << shown.toStdString();
        // Parts are checked from the right: each must lie wholly left of the start of the part
        // before it. For the profile line, week must end at or before where day begins.
        qsizetype right = shown.size();
        for (const QString &part : line.parts) {
            // lastIndexOf finds the rightmost match, the first one met when reading from the
            // right.
            const qsizetype at = shown.lastIndexOf(part);
            EXPECT_GE(at, 0) << part.toStdString() << " in " << shown.toStdString();
            EXPECT_LE(at + part.size(), right) << part.toStdString() << " in " << shown.toStdString();
            right = at;
        }
    }
}

// Profile day and disabled false are what the card already has, and disconnect has no session on
// an offline card. The plan therefore has no lines and no time target.
TEST(CardEditPlanTest, AnEditThatChangesNothingOnTheCardIsAnEmptyPlan) {
    CardEdit edit;
    edit.profile = u"day"_s;
    edit.password = QString();
    edit.disabled = false;
    edit.disconnect = true; // offline: no session to drop
    const CardEditPlan plan = CardEditPlan::of(viewOf({}), edit, batch::RouterUserFormat::vuvazuv(), T);
    EXPECT_TRUE(plan.isEmpty());
    EXPECT_TRUE(plan.changes.isEmpty());
    EXPECT_FALSE(plan.timeBy);
}

TEST(CardEditPlanTest, VaultLabelsFollowTheNewLimits) {
    CardEdit edit = setTime(90min);
    // Setting bytes to 0 means no data limit, as in the table's data-set-to-0 row.
    edit.setBytes = 0;
    const CardEditPlan plan = CardEditPlan::of(viewOf({.mode = CardTimeMode::Usage}), edit,
                                               batch::RouterUserFormat::vuvazuv(), T);
    EXPECT_EQ(plan.timeLimit, u"90 دقيقة"_s);
    EXPECT_EQ(plan.dataQuota, QString()); // no limit: an empty label, not none
}

// From the cases, the factor is the cap over the second argument, rounded and never below 1, then
// multiplied by the third. For example, 3600 / 86400 rounds to 0, the floor lifts it to 1, and 1 ×
// 7200 s gives 2h.
TEST(CardEditPlanTest, ScaledCapNeedsACapAndBothValidities) {
    EXPECT_EQ(CardEditPlan::scaledUptimeCap(std::chrono::seconds(3 * 86400 + 3600), 86400, 86400),
              u"3d"_s); // 3.04 rounds to 3
    EXPECT_EQ(CardEditPlan::scaledUptimeCap(std::chrono::seconds(3600), 86400, 7200), u"2h"_s); // at least once
    // Without a cap there is nothing to scale.
    EXPECT_FALSE(CardEditPlan::scaledUptimeCap(std::nullopt, 86400, 7200));
    // A zero second argument also yields no cap.
    EXPECT_FALSE(CardEditPlan::scaledUptimeCap(std::chrono::seconds(3600), 0, 7200));
}

// With no steps the message says nothing was applied. Listed steps are named in the order given,
// before the cause, along with advice to check the card and try again.
TEST(CardEditPlanTest, FailureMessagesNameTheStepsDone) {
    const auto cause = std::make_exception_ptr(StateError(u"انقطع"_s));
    EXPECT_EQ(CardEditException({}, cause).message(), u"لم يُطبَّق التعديل: انقطع"_s);
    EXPECT_EQ(CardEditException({card_edit_step::limits, card_edit_step::reset}, cause).message(),
              u"طُبّق جزئياً (الحدود والتعليق، تصفير العدّادات) ثم توقف: انقطع — راجع الكارت وأعد المحاولة"_s);
}

} // namespace
