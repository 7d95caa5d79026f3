// The REST typed JSON, checked against bodies written by hand from the published Firestore v1
// REST reference (Value, Document, StructuredQuery, RunQueryResponse, Write, Status).

#include "core/cloud/account.h"
#include "core/cloud/document_codec.h"
#include "core/utils/app_exception.h"
#include "failure_code.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

const DocumentCodec codec(u"projects/demo-p/databases/(default)"_s);

QJsonValue json(const char *text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_FALSE(document.isNull()) << text;
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

std::string text(const QJsonValue &value) {
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact).toStdString();
}

std::string text(const QByteArray &body) {
    return QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

TEST(DocumentCodec, ValuesBothWays) {
    struct Case {
        const char *name;
        DocumentValue value;
        const char *json;
    } cases[] = {
        {"integer as text", qint64(-42), R"({"integerValue":"-42"})"},
        {"integer beyond a double's precision", qint64(9'007'199'254'740'993LL),
         R"({"integerValue":"9007199254740993"})"},
        {"double", 2.5, R"({"doubleValue":2.5})"},
        {"whole double stays a double", 1.0, R"({"doubleValue":1})"},
        {"infinity as text", -std::numeric_limits<double>::infinity(), R"({"doubleValue":"-Infinity"})"},
        {"boolean", true, R"({"booleanValue":true})"},
        {"null", nullptr, R"({"nullValue":null})"},
        {"text", u"مرحبا"_s, R"({"stringValue":"مرحبا"})"},
        {"timestamp whole seconds", DocumentTimestamp{1'714'557'600, 0},
         R"({"timestampValue":"2024-05-01T10:00:00Z"})"},
        {"timestamp milliseconds", DocumentTimestamp{1'714'557'600, 123'000'000},
         R"({"timestampValue":"2024-05-01T10:00:00.123Z"})"},
        {"timestamp microseconds", DocumentTimestamp{1'714'557'600, 123'456'000},
         R"({"timestampValue":"2024-05-01T10:00:00.123456Z"})"},
        {"timestamp nanoseconds", DocumentTimestamp{1'714'557'600, 123'456'789},
         R"({"timestampValue":"2024-05-01T10:00:00.123456789Z"})"},
        {"timestamp against a text of the same time", u"2024-05-01T10:00:00.000Z"_s,
         R"({"stringValue":"2024-05-01T10:00:00.000Z"})"},
        {"bytes", DocumentValue::bytes(QByteArray("\x00\xff", 2)), R"({"bytesValue":"AP8="})"},
        {"reference", DocumentValue::reference(u"users/u1"_s),
         R"({"referenceValue":"projects/demo-p/databases/(default)/documents/users/u1"})"},
        {"geo point", GeoPoint{15.5, 44.2}, R"({"geoPointValue":{"latitude":15.5,"longitude":44.2}})"},
        {"empty array", DocumentArray{}, R"({"arrayValue":{}})"},
        {"array", DocumentArray{1, u"a"_s},
         R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"}]}})"},
        {"empty map", DocumentFields{}, R"({"mapValue":{}})"},
        {"nested map", DocumentFields{{u"hidden"_s, DocumentArray{}}, {u"n"_s, 0}},
         R"({"mapValue":{"fields":{"hidden":{"arrayValue":{}},"n":{"integerValue":"0"}}}})"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text(codec.encodeValue(c.value)), text(json(c.json))) << c.name;
        const DocumentValue decoded = codec.decodeValue(json(c.json));
        EXPECT_TRUE(decoded == c.value) << c.name;
        EXPECT_EQ(decoded.type(), c.value.type()) << c.name;
    }
    // NaN, and the lenient forms a server or an older writer may send.
    EXPECT_TRUE(std::isnan(codec.decodeValue(json(R"({"doubleValue":"NaN"})")).real()));
    EXPECT_EQ(text(codec.encodeValue(std::numeric_limits<double>::quiet_NaN())), R"({"doubleValue":"NaN"})");
    EXPECT_TRUE(codec.decodeValue(json(R"({"integerValue":7})")) == DocumentValue(7));
    EXPECT_TRUE(codec.decodeValue(json(R"({"timestampValue":"2024-05-01T13:00:00.5+03:00"})")) ==
                DocumentValue(DocumentTimestamp{1'714'557'600, 500'000'000}));
    EXPECT_TRUE(codec.decodeValue(json(R"({"arrayValue":{"values":[]}})")) == DocumentValue(DocumentArray{}));
}

TEST(DocumentCodec, RefusesValuesOfNoKnownForm) {
    for (const char *bad :
         {R"({"integerValue":"12a"})", R"({"integerValue":1.5})", R"({"booleanValue":"true"})",
          R"({"timestampValue":"2024-13-01T00:00:00Z"})", R"({"fancyValue":1})",
          R"({"stringValue":"a","integerValue":"1"})", R"({})",
          R"({"referenceValue":"projects/other/databases/(default)/documents/users/u1"})"}) {
        EXPECT_THROW(codec.decodeValue(json(bad)), FormatError) << bad;
    }
}

TEST(DocumentCodec, FieldPathsQuoteAnythingButSimpleNames) {
    struct Case {
        FieldPath path;
        const char *expected;
    } cases[] = {
        {{u"displayName"_s}, "displayName"},
        {{u"_x9"_s}, "_x9"},
        {{u"features"_s, u"qr_card"_s}, "features.qr_card"},
        {{u"display-name"_s}, "`display-name`"},
        {{u"1st"_s}, "`1st`"},
        {{u"labels"_s, u"a.b"_s}, "labels.`a.b`"},
        {{u"back`tick"_s}, "`back\\`tick`"},
        {{u"back\\slash"_s}, "`back\\\\slash`"},
        {{u"اسم"_s}, "`اسم`"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encodeFieldPath(c.path).toStdString(), c.expected);
    }
}

TEST(DocumentCodec, DocumentsAndQueryAnswers) {
    const DocumentSnapshot doc = codec.decodeDocument(json(R"({
        "name": "projects/demo-p/databases/(default)/documents/users/u1",
        "fields": {"appBuild": {"integerValue": "41"}, "guest": {"booleanValue": false}},
        "createTime": "2024-05-01T10:00:00.123456Z", "updateTime": "2024-05-01T10:00:00.123456Z"})")
                                                          .toObject());
    EXPECT_EQ(doc.path, u"users/u1"_s);
    EXPECT_EQ(doc.id(), u"u1"_s);
    EXPECT_TRUE(doc.exists);
    EXPECT_TRUE(doc.fields.value(u"appBuild"_s) == DocumentValue(41));

    // A document without fields has no "fields" member.
    EXPECT_TRUE(codec
                    .decodeDocument(
                        json(R"({"name":"projects/demo-p/databases/(default)/documents/a/b"})").toObject())
                    .fields.isEmpty());

    // An empty answer is one element with only the read time; progress entries carry no document.
    EXPECT_TRUE(codec.decodeRunQueryAnswer(R"([{"readTime":"2024-05-01T10:00:00.000001Z"}])").isEmpty());
    const QList<DocumentSnapshot> found = codec.decodeRunQueryAnswer(R"([
        {"document": {"name": "projects/demo-p/databases/(default)/documents/users/u1/access/router",
                      "fields": {"scope": {"stringValue": "cards"}}},
         "readTime": "2024-05-01T10:00:00.000001Z"},
        {"readTime": "2024-05-01T10:00:00.000002Z", "skippedResults": 0},
        {"document": {"name": "projects/demo-p/databases/(default)/documents/access/router"},
         "readTime": "2024-05-01T10:00:00.000002Z"}])");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].path, u"users/u1/access/router"_s);
    EXPECT_EQ(parentDocumentOf(found[0].path), u"users/u1"_s);
    EXPECT_EQ(parentDocumentOf(found[1].path), QString());

    EXPECT_EQ(
        test::failureCode([] {
            codec.decodeRunQueryAnswer(
                R"([{"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}}])");
        }),
        u"permission-denied"_s);
    EXPECT_THROW(codec.decodeRunQueryAnswer("not json"), FormatError);
}

TEST(DocumentCodec, CommitBodies) {
    const DocumentFields profile{{u"email"_s, u"a@b.c"_s}, {u"lastSeenAt"_s, nullptr}};
    const QList<DocumentWrite> writes{
        DocumentWrite::create(u"users/u1"_s, profile),
        DocumentWrite::merge(u"config/app"_s,
                             {{u"features"_s, DocumentFields{{u"qr_card"_s, true}, {u"pos-mode"_s, false}}},
                              {u"minAppVersion"_s, 3}}),
        DocumentWrite::update(u"users/u1"_s, {{u"disabled"_s, true}, {u"disabledBy"_s, u"admin"_s}}),
        DocumentWrite::replace(u"homeLayouts/u1"_s, {{u"sections"_s, DocumentArray{}}}),
        DocumentWrite::remove(u"adminNotes/u1"_s),
        DocumentWrite::remove(u"users/u1/routers/r1"_s).when(Precondition::MustExist),
    };
    EXPECT_EQ(text(codec.commitBody(writes)), text(json(R"({"writes": [
        {"update": {"name": "projects/demo-p/databases/(default)/documents/users/u1",
                    "fields": {"email": {"stringValue": "a@b.c"}, "lastSeenAt": {"nullValue": null}}},
         "currentDocument": {"exists": false}},
        {"update": {"name": "projects/demo-p/databases/(default)/documents/config/app",
                    "fields": {"features": {"mapValue": {"fields": {"pos-mode": {"booleanValue": false},
                                                                    "qr_card": {"booleanValue": true}}}},
                               "minAppVersion": {"integerValue": "3"}}},
         "updateMask": {"fieldPaths": ["features.`pos-mode`", "features.qr_card", "minAppVersion"]}},
        {"update": {"name": "projects/demo-p/databases/(default)/documents/users/u1",
                    "fields": {"disabled": {"booleanValue": true}, "disabledBy": {"stringValue": "admin"}}},
         "updateMask": {"fieldPaths": ["disabled", "disabledBy"]},
         "currentDocument": {"exists": true}},
        {"update": {"name": "projects/demo-p/databases/(default)/documents/homeLayouts/u1",
                    "fields": {"sections": {"arrayValue": {}}}}},
        {"delete": "projects/demo-p/databases/(default)/documents/adminNotes/u1"},
        {"delete": "projects/demo-p/databases/(default)/documents/users/u1/routers/r1",
         "currentDocument": {"exists": true}}]})")));
}

TEST(DocumentCodec, StructuredQueries) {
    struct Case {
        const char *name;
        DocumentQuery query;
        const char *json;
    } cases[] = {
        {"collection group", DocumentQuery::collectionGroup(u"access"_s).limitTo(100),
         R"({"from":[{"collectionId":"access","allDescendants":true}],"limit":100})"},
        {"sub-collection, newest first",
         DocumentQuery::collection(u"users/u1/messages"_s).orderByField({u"at"_s}, true).limitTo(100),
         R"({"from":[{"collectionId":"messages"}],
             "orderBy":[{"field":{"fieldPath":"at"},"direction":"DESCENDING"}],"limit":100})"},
        {"one equality",
         DocumentQuery::collection(u"cardRequests"_s).whereEqual({u"uid"_s}, u"u1"_s).limitTo(200),
         R"({"from":[{"collectionId":"cardRequests"}],
             "where":{"fieldFilter":{"field":{"fieldPath":"uid"},"op":"EQUAL","value":{"stringValue":"u1"}}},
             "limit":200})"},
        {"two equalities and null",
         DocumentQuery::collection(u"cardRequests"_s)
             .whereEqual({u"status"_s}, u"pending"_s)
             .whereEqual({u"reviewedAt"_s}, nullptr),
         R"({"from":[{"collectionId":"cardRequests"}],
             "where":{"compositeFilter":{"op":"AND","filters":[
                 {"fieldFilter":{"field":{"fieldPath":"status"},"op":"EQUAL","value":{"stringValue":"pending"}}},
                 {"unaryFilter":{"op":"IS_NULL","field":{"fieldPath":"reviewedAt"}}}]}}})"},
        {"id order after a document",
         DocumentQuery::collection(u"users"_s).orderById().after({u"users/u300"_s, true, {}}).limitTo(300),
         R"({"from":[{"collectionId":"users"}],
             "orderBy":[{"field":{"fieldPath":"__name__"},"direction":"ASCENDING"}],
             "startAt":{"values":[{"referenceValue":"projects/demo-p/databases/(default)/documents/users/u300"}],
                        "before":false},
             "limit":300})"},
        {"field order after a document names it too",
         DocumentQuery::collection(u"users"_s)
             .orderByField({u"createdAt"_s}, true)
             .after({u"users/u9"_s, true, {{u"createdAt"_s, u"2024-01-01T00:00:00.000Z"_s}}}),
         R"({"from":[{"collectionId":"users"}],
             "orderBy":[{"field":{"fieldPath":"createdAt"},"direction":"DESCENDING"},
                        {"field":{"fieldPath":"__name__"},"direction":"DESCENDING"}],
             "startAt":{"values":[{"stringValue":"2024-01-01T00:00:00.000Z"},
                                  {"referenceValue":"projects/demo-p/databases/(default)/documents/users/u9"}],
                        "before":false}})"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text(codec.structuredQuery(c.query)), text(json(c.json))) << c.name;
    }
    EXPECT_EQ(test::failureCode([] {
                  codec.structuredQuery(DocumentQuery::collection(u"users"_s)
                                            .orderByField({u"createdAt"_s})
                                            .after({u"users/u1"_s, true, {}}));
              }),
              u"invalid-argument"_s);
}

TEST(DocumentCodec, ErrorBodies) {
    struct Case {
        const char *body;
        int http;
        const char *code;
        const char *status;
    } cases[] = {
        {R"({"error":{"code":404,"message":"No document to update: projects/demo-p/databases/(default)/documents/users/x","status":"NOT_FOUND"}})",
         404, "not-found", "NOT_FOUND"},
        {R"({"error":{"code":409,"message":"Document already exists","status":"ALREADY_EXISTS"}})", 409,
         "already-exists", "ALREADY_EXISTS"},
        {R"([{"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}}])",
         403, "permission-denied", "PERMISSION_DENIED"},
        {R"({"error":{"code":400,"message":"The query requires an index.","status":"FAILED_PRECONDITION"}})",
         400, "failed-precondition", "FAILED_PRECONDITION"},
        {R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})",
         401, "unauthenticated", "UNAUTHENTICATED"},
        {"<html>Service Unavailable</html>", 503, "unavailable", ""},
        {"", 429, "resource-exhausted", ""},
    };
    for (const Case &c : cases) {
        const RestStatus status = decodeErrorBody(QByteArray(c.body), c.http);
        EXPECT_EQ(status.status.toStdString(), c.status) << c.body;
        EXPECT_EQ(storeCodeOf(status).toStdString(), c.code) << c.body;
    }
    const AccountException error = storeError(u"permission-denied"_s, u"PERMISSION_DENIED"_s);
    EXPECT_EQ(error.code(), u"permission-denied"_s);
    EXPECT_TRUE(error.message().contains(u"(PERMISSION_DENIED)"_s)) << error.message().toStdString();
    // Worded as every cloud service failure with that code.
    EXPECT_TRUE(error.message().startsWith(u"رُفضت العملية من الخادم"_s)) << error.message().toStdString();
}
