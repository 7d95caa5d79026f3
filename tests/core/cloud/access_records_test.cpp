// Reading and writing grant and card request documents: the lenient rules per field and the
// written forms.

#include "core/cloud/access_records.h"
#include "core/cloud/field_readers.h"
#include "core/utils/app_exception.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC);

TEST(AccessRecords, GrantFieldsReadByTheirRules) {
    struct Row {
        const char *name;
        DocumentFields data;
        std::function<void(const RouterAccessGrant &)> check;
    };
    const QList<Row> rows{
        {"no scope is cards only", {}, [](const RouterAccessGrant &g) { EXPECT_FALSE(g.manage); }},
        {"Manage with a capital is cards only", {{u"scope"_s, u"Manage"_s}},
         [](const RouterAccessGrant &g) { EXPECT_FALSE(g.manage); }},
        {"manage", {{u"scope"_s, u"manage"_s}}, [](const RouterAccessGrant &g) { EXPECT_TRUE(g.manage); }},
        {"no createdAt reads as now", {}, [](const RouterAccessGrant &g) {
             EXPECT_EQ(g.createdAt, now);
             EXPECT_EQ(g.toMap().value(u"createdAt"_s), DocumentValue(u"2026-03-05T09:07:00.000Z"_s));
         }},
        {"cards as text", {{u"lastDeliveryCards"_s, u"12"_s}},
         [](const RouterAccessGrant &g) { EXPECT_EQ(g.lastDeliveryCards, 12); }},
        {"cards as 12.9", {{u"lastDeliveryCards"_s, 12.9}},
         [](const RouterAccessGrant &g) { EXPECT_EQ(g.lastDeliveryCards, 12); }},
        {"cards as a word", {{u"lastDeliveryCards"_s, u"many"_s}},
         [](const RouterAccessGrant &g) { EXPECT_EQ(g.lastDeliveryCards, 0); }},
        {"a blank name is labelled by the e-mail", {{u"displayName"_s, u"   "_s}, {u"email"_s, u"a@x.io"_s}},
         [](const RouterAccessGrant &g) { EXPECT_EQ(g.label(), u"a@x.io"_s); }},
        {"the data's uid wins", {{u"uid"_s, u"other"_s}}, [](const RouterAccessGrant &g) { EXPECT_EQ(g.uid, u"other"_s); }},
        {"an unreadable time stays absent", {{u"lastUsedAt"_s, u"yesterday"_s}},
         [](const RouterAccessGrant &g) { EXPECT_FALSE(g.lastUsedAt); }},
        {"an empty iv is incomplete", {{u"encKey"_s, u"k"_s}, {u"ct"_s, u"c"_s}, {u"iv"_s, u""_s}, {u"keyId"_s, u"id"_s}},
         [](const RouterAccessGrant &g) { EXPECT_FALSE(g.box.isComplete()); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.check(RouterAccessGrant::fromMap(u"u1"_s, row.data, now));
    }
    // A uid or a sealed key that is not text makes the grant unreadable.
    EXPECT_THROW(RouterAccessGrant::fromMap(u"u1"_s, {{u"uid"_s, 5}}, now), FormatError);
    EXPECT_THROW(RouterAccessGrant::fromMap(u"u1"_s, {{u"ct"_s, true}}, now), FormatError);
}

TEST(AccessRecords, GrantWritesEveryKeyAndReadsBack) {
    RouterAccessGrant grant;
    grant.uid = u"u1"_s;
    grant.email = u"a@x.io"_s;
    grant.box.keyId = u"0123456789abcdef"_s;
    grant.box.encKey = u"k"_s;
    grant.createdAt = now;
    grant.lastDeliveryCards = 3;
    grant.manage = true;
    const DocumentFields map = grant.toMap();
    EXPECT_EQ(map.keys(), (QStringList{u"alg"_s, u"createdAt"_s, u"ct"_s, u"displayName"_s, u"email"_s, u"encKey"_s,
                                       u"iv"_s, u"keyId"_s, u"lastDeliveryAt"_s, u"lastDeliveryCards"_s,
                                       u"lastUsedAt"_s, u"routerId"_s, u"routerName"_s, u"scope"_s, u"uid"_s,
                                       u"updatedAt"_s}));
    EXPECT_EQ(map.value(u"updatedAt"_s), map.value(u"createdAt"_s)); // absent: the creation time
    EXPECT_TRUE(map.value(u"lastUsedAt"_s).isNull());
    EXPECT_EQ(map.value(u"scope"_s), DocumentValue(u"manage"_s));
    RouterAccessGrant back = RouterAccessGrant::fromMap(u"u1"_s, map, now.addDays(1));
    EXPECT_EQ(back.updatedAt, now);
    back.updatedAt.reset();
    EXPECT_EQ(back, grant);
}

TEST(AccessRecords, CardRequestsReadLeniently) {
    struct Row {
        const char *name;
        DocumentFields data;
        CardRequestStatus status;
        int count;
        int delivered;
    };
    const QList<Row> rows{
        {"approved is pending", {{u"status"_s, u"approved"_s}, {u"count"_s, u"12"_s}}, CardRequestStatus::pending, 12, 0},
        {"missing status", {{u"count"_s, 12.7}}, CardRequestStatus::pending, 12, 0},
        {"numeric status", {{u"status"_s, 1}}, CardRequestStatus::pending, 0, 0},
        {"done", {{u"status"_s, u"done"_s}, {u"count"_s, 5}, {u"delivered"_s, u"4"_s}}, CardRequestStatus::done, 5, 4},
        {"rejected", {{u"status"_s, u"rejected"_s}}, CardRequestStatus::rejected, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CardRequest request = CardRequest::fromMap(u"c1"_s, row.data, now);
        EXPECT_EQ(request.status, row.status);
        EXPECT_EQ(request.count, row.count);
        EXPECT_EQ(request.delivered, row.delivered);
        EXPECT_EQ(request.createdAt, now); // none stored: the current time
        EXPECT_FALSE(request.reviewedAt);
    }
    CardRequest request;
    request.uid = u"u1"_s;
    request.count = 20;
    request.createdAt = now;
    const DocumentFields map = request.toMap();
    EXPECT_EQ(map.value(u"status"_s), DocumentValue(u"pending"_s));
    EXPECT_TRUE(map.value(u"reviewedAt"_s).isNull());
    EXPECT_EQ(map.value(u"count"_s), DocumentValue(20));
    EXPECT_EQ(map.size(), 11);
    EXPECT_EQ(CardRequest::fromMap(u""_s, map, now.addDays(2)), request);
}

} // namespace
