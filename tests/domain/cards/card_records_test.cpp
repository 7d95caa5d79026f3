#include "core/utils/app_exception.h"
#include "domain/cards/card_batch.h"
#include "domain/cards/card_time_unit.h"
#include "domain/cards/hotspot_card.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cards;
using namespace Qt::StringLiterals;

namespace {

QVariantMap batchRow() {
    return QVariantMap{{u"id"_s, u"B20261215-001"_s},      {u"router_id"_s, u"r1"_s},
                       {u"created_at"_s, qint64(1765790000000)}, {u"card_count"_s, 10},
                       {u"profile"_s, u"1h"_s},            {u"template_id"_s, u"classic"_s},
                       {u"settings_json"_s, u"{}"_s}};
}

QVariantMap cardRow() {
    return QVariantMap{{u"id"_s, u"ABC-000001"_s}, {u"serial"_s, 1},
                       {u"batch_id"_s, u"B20261215-001"_s}, {u"username"_s, u"abc123"_s},
                       {u"password"_s, u"9876"_s},  {u"profile"_s, u"1h"_s},
                       {u"created_at"_s, qint64(1765790000000)}, {u"updated_at"_s, qint64(1765790000000)}};
}

TEST(CardBatchRow, DefaultsForMissingAndUnknownValues) {
    const CardBatch b = CardBatch::fromRow(batchRow());
    EXPECT_EQ(b.timeMode, CardTimeMode::Usage);
    EXPECT_EQ(b.printStatus, BatchPrintStatus::NotPrinted);
    EXPECT_TRUE(b.routerSynced);  // no router_synced column
    EXPECT_FALSE(b.isDemo);
    EXPECT_EQ(b.origin, u"app"_s);
    EXPECT_EQ(b.dataQuota, QString());
    EXPECT_EQ(b.printCount, 0);

    QVariantMap row = batchRow();
    row[u"time_mode"_s] = u"weekly"_s;
    row[u"print_status"_s] = u"PRINTED"_s;
    row[u"router_synced"_s] = 0;
    row[u"unit_price"_s] = 3;
    row[u"limit_bytes_total"_s] = 5.0;
    row[u"validity_seconds"_s] = 7200.9;
    row[u"is_demo"_s] = 1;
    row[u"origin"_s] = u"admin"_s;
    const CardBatch c = CardBatch::fromRow(row);
    EXPECT_EQ(c.timeMode, CardTimeMode::Usage);
    EXPECT_EQ(c.printStatus, BatchPrintStatus::NotPrinted);
    EXPECT_FALSE(c.routerSynced);
    EXPECT_DOUBLE_EQ(c.unitPrice, 3.0);
    EXPECT_EQ(c.limitBytesTotal, 5);
    EXPECT_EQ(c.validitySeconds, 7200);
    EXPECT_TRUE(c.isDemo);
    EXPECT_TRUE(c.isFromAdmin());

    row.remove(u"profile"_s);
    EXPECT_THROW(CardBatch::fromRow(row), AppException);
}

TEST(CardBatchRow, RoundTripsThroughItsRow) {
    QVariantMap row = batchRow();
    row[u"time_mode"_s] = u"usageWindow"_s;
    row[u"validity_seconds"_s] = 5400;
    row[u"print_status"_s] = u"reprinted"_s;
    row[u"last_printed_at"_s] = qint64(1765790001234);
    row[u"router_synced"_s] = 1;
    const CardBatch b = CardBatch::fromRow(row);
    QVariantMap back;
    for (const auto &[column, value] : b.toRow()) {
        back.insert(column, value);
    }
    EXPECT_EQ(CardBatch::fromRow(back), b);
    EXPECT_EQ(b.toRow().first().first, u"id"_s);
    EXPECT_EQ(b.toRow().at(1).first, u"router_id"_s);

    CardBatch unrouted = b;
    unrouted.routerId.reset();
    for (const auto &entry : unrouted.toRow()) {
        EXPECT_NE(entry.first, u"router_id"_s);
    }
    EXPECT_EQ(unrouted.withRouter(u"r2"_s).routerId, u"r2"_s);
}

TEST(CardBatch, WindowLabel) {
    struct Case {
        CardTimeMode mode;
        std::optional<qint64> seconds;
        QString label;
    } cases[] = {
        {CardTimeMode::UsageWindow, 172800, u"2 يوم"_s}, {CardTimeMode::UsageWindow, 7200, u"2 ساعة"_s},
        {CardTimeMode::UsageWindow, 5400, u"90 دقيقة"_s}, {CardTimeMode::UsageWindow, 90, u"2 دقيقة"_s},
        {CardTimeMode::UsageWindow, 3599, u"1 ساعة"_s},  {CardTimeMode::UsageWindow, 0, QString()},
        {CardTimeMode::UsageWindow, std::nullopt, QString()}, {CardTimeMode::Continuous, 7200, QString()},
    };
    for (const Case &c : cases) {
        CardBatch b = CardBatch::fromRow(batchRow());
        b.timeMode = c.mode;
        b.validitySeconds = c.seconds;
        EXPECT_EQ(b.windowLabel(), c.label) << c.seconds.value_or(-1);
    }
}

TEST(HotspotCard, RowReadingAndPrintMap) {
    QVariantMap row = cardRow();
    row[u"status"_s] = u"lost"_s;
    row[u"sold_price"_s] = 4;
    HotspotCard card = HotspotCard::fromRow(row);
    EXPECT_EQ(card.status, CardStatus::Generated);
    EXPECT_FALSE(card.routerRemovalPending);
    EXPECT_EQ(card.soldPrice, 4.0);
    EXPECT_EQ(card.toRow().size(), 21);

    QVariantMap back;
    for (const auto &[column, value] : card.toRow()) {
        back.insert(column, value);
    }
    EXPECT_EQ(HotspotCard::fromRow(back), card);

    struct PriceCase {
        double price;
        QString text;
    } prices[] = {{0, QString()}, {12.0, u"12"_s}, {12.5, u"12.5"_s}, {0.1, u"0.1"_s}};
    for (const PriceCase &p : prices) {
        card.price = p.price;
        EXPECT_EQ(card.toPrintMap(CardTimeMode::UsageWindow, u"2 يوم"_s).value(u"price"_s), p.text) << p.price;
    }
    const auto map = card.toPrintMap(CardTimeMode::UsageWindow, u"2 يوم"_s);
    EXPECT_EQ(map.value(u"time_mode"_s), u"usageWindow"_s);
    EXPECT_EQ(map.value(u"time_window"_s), u"2 يوم"_s);
    EXPECT_EQ(map.value(u"serial"_s), u"1"_s);
    EXPECT_EQ(map.value(u"created_at"_s),
              QDateTime::fromMSecsSinceEpoch(1765790000000).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    EXPECT_EQ(map.size(), 13);
}

TEST(CardStatus, TransitionRules) {
    using S = CardStatus;
    EXPECT_TRUE(card_status::canManuallyTransitionTo(S::Generated, S::Printed));
    EXPECT_FALSE(card_status::canManuallyTransitionTo(S::Generated, S::Active));
    EXPECT_TRUE(card_status::canTransitionTo(S::Generated, S::Active));
    EXPECT_TRUE(card_status::canManuallyTransitionTo(S::Sold, S::Active));
    for (S to : card_status::all()) {
        EXPECT_FALSE(card_status::canManuallyTransitionTo(S::Printed, to));
        EXPECT_FALSE(card_status::canTransitionTo(to, S::Generated));
        for (S from : {S::Used, S::Expired, S::Cancelled}) {
            EXPECT_FALSE(card_status::canTransitionTo(from, to));
        }
        // Selling and cancelling never happen by hand.
        EXPECT_FALSE(card_status::canManuallyTransitionTo(to, S::Sold));
        EXPECT_FALSE(card_status::canManuallyTransitionTo(to, S::Cancelled));
        // Whatever may be done by hand the store may also do.
        for (S from : card_status::all()) {
            if (card_status::canManuallyTransitionTo(from, to)) {
                EXPECT_TRUE(card_status::canTransitionTo(from, to));
            }
        }
    }
    EXPECT_EQ(card_status::fromValue(u"cancelled"_s), S::Cancelled);
    EXPECT_EQ(card_status::label(S::Generated), u"مولَّد"_s);
}

TEST(BatchStatusSummary, CountsAndTotal) {
    BatchStatusSummary empty;
    EXPECT_EQ(empty.of(CardStatus::Sold), 0);
    EXPECT_EQ(empty.total(), 0);
    BatchStatusSummary s({{CardStatus::Sold, 3}, {CardStatus::Printed, 2}});
    EXPECT_EQ(s.of(CardStatus::Sold), 3);
    EXPECT_EQ(s.total(), 5);
}

TEST(CardTimeMode, FromNameFallsBackToUsage) {
    EXPECT_EQ(card_time_mode::fromName(u"usageWindow"_s), CardTimeMode::UsageWindow);
    EXPECT_EQ(card_time_mode::fromName(u"profile"_s), CardTimeMode::Profile);
    for (const QString &text : {QString(), u""_s, u"Usage"_s, u"weekly"_s}) {
        EXPECT_EQ(card_time_mode::fromName(text), CardTimeMode::Usage);
    }
    EXPECT_EQ(card_time_mode::cardTextEn(CardTimeMode::Continuous), u"from 1st login"_s);
}

TEST(CardTimeUnit, LabelOf) {
    EXPECT_EQ(card_time_unit::labelOf(0, CardTimeUnit::Days), QString());
    EXPECT_EQ(card_time_unit::labelOf(120, CardTimeUnit::Minutes), u"2 ساعة"_s);
    EXPECT_EQ(card_time_unit::labelOf(90, CardTimeUnit::Minutes), u"90 دقيقة"_s);
    EXPECT_EQ(card_time_unit::labelOf(3, CardTimeUnit::Days), u"3 يوم"_s);
}

} // namespace
