/*
 * These tests cover the demonstration generator. ShowcaseRandom draws stay in [0, n) and repeat
 * for one seed. ShowcaseData, built from an anchor time, yields three batches of 60, 40 and 25
 * cards with fixed status splits, two resellers, and about thirty days of sales rows plus weekly
 * top-ups. Every date is placed relative to the anchor's day at midnight, so two anchors on one
 * day give equal data. Another day shifts the dates and batch ids but keeps the usernames. inRange
 * is checked as a half-open window whose missing bounds are open.
 */
#include "features/showcase/showcase_data.h"
#include "features/showcase/showcase_random.h"

#include <gtest/gtest.h>

#include <set>

using namespace tavix;
using namespace tavix::showcase;
using cards::CardStatus;
using namespace Qt::StringLiterals;

namespace {

// The anchor is 2025-03-02 15:20, so today() is that date at 00:00.
const QDateTime anchor(QDate(2025, 3, 2), QTime(15, 20));

TEST(ShowcaseRandom, DrawsStayInBoundsAndRepeatForOneSeed) {
    ShowcaseRandom a(ShowcaseData::seed);
    // Two generators with the same seed must produce the same sequence.
    ShowcaseRandom b(ShowcaseData::seed);
    std::set<qint64> seen;
    for (int i = 0; i < 2000; ++i) {
        const qint64 value = a.draw(6);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 6);
        ASSERT_EQ(value, b.draw(6));
        seen.insert(value);
    }
    // In 2000 draws from six values, each value turns up at least once.
    EXPECT_EQ(seen.size(), 6u);
    // A bound of 1 and a bound of 0 both give 0.
    EXPECT_EQ(a.draw(1), 0);
    EXPECT_EQ(a.draw(0), 0);
}

TEST(ShowcaseData, BatchesCardsAndStatuses) {
    const ShowcaseData data(anchor);
    ASSERT_EQ(data.batches().size(), 3);
    // 60 + 40 + 25 = 125 cards in all.
    ASSERT_EQ(data.cards().size(), 125);

    struct Expected {
        const char *id;
        qint64 count;
        QDateTime createdAt;
        std::map<CardStatus, qint64> statuses;
    };
    const QDateTime today(QDate(2025, 3, 2), QTime(0, 0));
    // Batches are created at 10:00 on days 1, 6 and 13 before today, and each id carries that date
    // and a sequence number. Each split is roughly 15/15/25/35/10 per cent; for the 40-card batch
    // that is exactly 6, 6, 10, 14 and 4.
    const Expected expected[] = {
        {"B20250301-001", 60, QDateTime(QDate(2025, 3, 1), QTime(10, 0)),
         {{CardStatus::Used, 9}, {CardStatus::Active, 9}, {CardStatus::Sold, 15}, {CardStatus::Printed, 21},
          {CardStatus::Generated, 6}}},
        {"B20250224-002", 40, QDateTime(QDate(2025, 2, 24), QTime(10, 0)),
         {{CardStatus::Used, 6}, {CardStatus::Active, 6}, {CardStatus::Sold, 10}, {CardStatus::Printed, 14},
          {CardStatus::Generated, 4}}},
        {"B20250217-003", 25, QDateTime(QDate(2025, 2, 17), QTime(10, 0)),
         {{CardStatus::Used, 4}, {CardStatus::Active, 4}, {CardStatus::Sold, 6}, {CardStatus::Printed, 9},
          {CardStatus::Generated, 2}}},
    };
    EXPECT_EQ(data.today(), today);
    // Serials run on across batches, so the second batch starts at 61 and the third at 101.
    qint64 serial = 1;
    for (int i = 0; i < 3; ++i) {
        const cards::CardBatch &batch = data.batches()[i];
        SCOPED_TRACE(batch.id.toStdString());
        EXPECT_EQ(batch.id, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(batch.cardCount, expected[i].count);
        EXPECT_EQ(batch.createdAt, expected[i].createdAt);
        // Each batch was last printed 300 s, five minutes, after it was created.
        EXPECT_EQ(batch.lastPrintedAt, batch.createdAt.addSecs(300));
        EXPECT_TRUE(batch.isDemo);
        EXPECT_TRUE(batch.routerSynced);
        EXPECT_EQ(batch.note, u"بيانات عرض"_s);
        // No demo batch is tied to a router.
        EXPECT_FALSE(batch.routerId);
        QList<cards::HotspotCard> ofBatch;
        for (const cards::HotspotCard &card : data.cards()) {
            if (card.batchId == batch.id) {
                ofBatch.append(card);
            }
        }
        ASSERT_EQ(ofBatch.size(), expected[i].count);
        EXPECT_EQ(ShowcaseData::statusCounts(ofBatch), expected[i].statuses);
        for (const cards::HotspotCard &card : ofBatch) {
            EXPECT_EQ(card.serial, serial++);
            EXPECT_EQ(card.password, card.username);
            // Usernames have 8 characters, except the four fixed 9-digit names at serials 21 to 24
            // of the newest batch.
            EXPECT_EQ(card.username.size(), batch.id.endsWith(u"-001"_s) && card.serial >= 21 && card.serial <= 24 ? 9 : 8);
            // Sold, active and used cards all carry a sale time and a reseller; only active and
            // used ones carry an activation time.
            const bool sold = card.status == CardStatus::Sold || card.status == CardStatus::Active ||
                              card.status == CardStatus::Used;
            EXPECT_EQ(card.soldAt.has_value(), sold);
            EXPECT_EQ(card.resellerId.has_value(), sold);
            EXPECT_EQ(card.activatedAt.has_value(), sold && card.status != CardStatus::Sold);
            if (sold) {
                // At least 2 h, at most (days ago × 20 + 3) + 2 h after creation.
                const qint64 hours = card.createdAt.secsTo(*card.soldAt) / 3600;
                EXPECT_GE(hours, 2);
                // The bound is the comment's days × 20 + 3, plus the 2 h minimum, with days at
                // least 1. For the oldest batch, 13 days before today, that allows up to 13 × 20 +
                // 5 = 265 hours.
                EXPECT_LE(hours, std::max<qint64>(1, card.createdAt.daysTo(today)) * 20 + 5);
                // A sold card is sold at its batch's unit price.
                EXPECT_EQ(card.soldPrice, batch.unitPrice);
            }
        }
    }
    // The ids are MO- followed by the six-digit serial, so the last card is MO-000125.
    EXPECT_EQ(data.cards().last().id, u"MO-000125"_s);
    // These totals are the three batch splits added up; used, for example, is 9 + 6 + 4 = 19.
    EXPECT_EQ(ShowcaseData::statusCounts(data.cards()),
              (std::map<CardStatus, qint64>{{CardStatus::Used, 19},
                                            {CardStatus::Active, 19},
                                            {CardStatus::Sold, 31},
                                            {CardStatus::Printed, 44},
                                            {CardStatus::Generated, 12}}));

    // The four users the demo router reports as connected, in place and without a draw.
    const QStringList fixed{u"839210000"_s, u"839210731"_s, u"839211462"_s, u"839212193"_s};
    for (int k = 0; k < 4; ++k) {
        // Indices 20 to 23 are serials 21 to 24.
        EXPECT_EQ(data.cards()[20 + k].username, fixed[k]);
    }
    const cards::HotspotCard &first = data.cards()[20];
    EXPECT_EQ(first.serial, 21);
    EXPECT_EQ(first.status, CardStatus::Sold);
    // The first fixed card is sold through SHOW-R1 and the next through SHOW-R2.
    EXPECT_EQ(first.resellerId, u"SHOW-R1"_s);
    EXPECT_EQ(data.cards()[21].resellerId, u"SHOW-R2"_s);
    // Other names: the batch digit, then 7 drawn digits.
    EXPECT_TRUE(data.cards()[0].username.startsWith(u'7'));
    EXPECT_TRUE(data.cards()[60].username.startsWith(u'8'));
    EXPECT_TRUE(data.cards()[124].username.startsWith(u'9'));
}

TEST(ShowcaseData, ResellersAndSalesRows) {
    const ShowcaseData data(anchor);
    ASSERT_EQ(data.resellers().size(), 2);
    EXPECT_EQ(data.resellers()[0].id, u"SHOW-R1"_s);
    EXPECT_EQ(data.resellers()[0].name, u"متجر النور"_s);
    EXPECT_EQ(data.resellers()[0].balance, 18500);
    EXPECT_EQ(data.resellers()[1].name, u"كافتيريا الشباب"_s);
    // The second reseller was created 25 days before today's midnight.
    EXPECT_EQ(data.resellers()[1].createdAt, data.today().addDays(-25));
    for (const ShowcaseReseller &reseller : data.resellers()) {
        EXPECT_EQ(reseller.phone.size(), 10);
    }

    const QList<ShowcaseTransaction> &rows = data.transactions();
    std::set<QString> ids;
    int topUps = 0;
    std::map<qint64, int> salesPerDay;
    for (int i = 0; i < rows.size(); ++i) {
        const ShowcaseTransaction &row = rows[i];
        ids.insert(row.id);
        if (i > 0) {
            EXPECT_GE(rows[i - 1].createdAt, row.createdAt) << "newest first";
        }
        // daysAgo counts whole calendar days back from the anchor's date, so every row lies in the
        // last 30 days, 0 to 29.
        const qint64 daysAgo = row.createdAt.date().daysTo(data.today().date());
        ASSERT_GE(daysAgo, 0);
        ASSERT_LE(daysAgo, 29);
        if (row.type == u"topup"_s) {
            ++topUps;
            // Top-ups fall on days 3, 10, 17 and 24 back, which gives the four counted below.
            EXPECT_EQ(daysAgo % 7, 3);
            EXPECT_EQ(row.amount, 20000);
            EXPECT_EQ(row.cards, 0);
            EXPECT_EQ(row.resellerId, u"SHOW-R1"_s);
            EXPECT_EQ(row.createdAt.time(), QTime(8, 0));
            EXPECT_FALSE(row.deducted);
            continue;
        }
        EXPECT_EQ(row.type, u"usage"_s);
        ++salesPerDay[daysAgo];
        EXPECT_GE(row.cards, 2);
        EXPECT_LE(row.cards, 7);
        EXPECT_EQ(row.deducted, std::optional<bool>(true));
        // The price by profile is 2000 for 5GB-7D, 500 for 1GB-1D and 5000 for any other.
        const double price = row.profile == u"5GB-7D"_s ? 2000 : row.profile == u"1GB-1D"_s ? 500 : 5000;
        EXPECT_EQ(row.amount, price * double(row.cards)) << row.profile.toStdString();
        EXPECT_GE(row.createdAt.time(), QTime(9, 0));
        EXPECT_FALSE(row.batchId);
    }
    EXPECT_EQ(ids.size(), size_t(rows.size()));
    EXPECT_EQ(topUps, 4);
    // Every one of the 30 days carries at least one sale.
    ASSERT_EQ(salesPerDay.size(), 30u);
    for (const auto &[daysAgo, count] : salesPerDay) {
        // Sales grow toward today: 29 to 20 days back give 0/10 + 1 = 1, 19 to 10 give 2, and 9 to
        // 0 give 29/10 + 1 = 3, each with at most one extra.
        const int base = int(29 - daysAgo) / 10 + 1;
        EXPECT_TRUE(count == base || count == base + 1) << daysAgo << " days ago: " << count;
    }
}

TEST(ShowcaseData, SameDataForOneDay) {
    const ShowcaseData morning(QDateTime(QDate(2025, 3, 2), QTime(0, 5)));
    const ShowcaseData evening(QDateTime(QDate(2025, 3, 2), QTime(23, 50)));
    EXPECT_EQ(morning.batches(), evening.batches());
    EXPECT_EQ(morning.cards(), evening.cards());
    EXPECT_EQ(morning.resellers(), evening.resellers());
    EXPECT_EQ(morning.transactions(), evening.transactions());

    // Another day moves the dates but keeps the names.
    const ShowcaseData later(QDateTime(QDate(2025, 4, 10), QTime(12, 0)));
    // Usernames do not depend on the date, while the newest batch id moves to the day before the
    // new anchor, 2025-04-09.
    EXPECT_EQ(later.cards()[5].username, morning.cards()[5].username);
    EXPECT_EQ(later.batches()[0].id, u"B20250409-001"_s);
}

TEST(ShowcaseData, InRange) {
    // The window is [from, to): from is inclusive, to is exclusive, and a missing bound does not
    // limit.
    const QDateTime t(QDate(2025, 3, 1), QTime(12, 0));
    EXPECT_TRUE(ShowcaseData::inRange(t, std::nullopt, std::nullopt));
    EXPECT_TRUE(ShowcaseData::inRange(t, t, std::nullopt));
    EXPECT_FALSE(ShowcaseData::inRange(t, t.addSecs(1), std::nullopt));
    EXPECT_FALSE(ShowcaseData::inRange(t, std::nullopt, t));
    EXPECT_TRUE(ShowcaseData::inRange(t, std::nullopt, t.addSecs(1)));
}

} // namespace
