#include "core/cloud/document_store.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

int sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

TEST(DocumentValue, OrdersValuesAsTheStoreDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        DocumentValue a;
        DocumentValue b;
        int expected;
    } cases[] = {
        {"integer equals double", 1, 1.0, 0},
        {"integer below fraction", 1, 1.5, -1},
        {"negative fraction below integer", -1.5, -1, -1},
        {"large integer exact against double", qint64(9'007'199'254'740'993LL), 9007199254740992.0, 1},
        {"NaN before every number", nan, -std::numeric_limits<double>::infinity(), -1},
        {"NaN equals NaN", nan, nan, 0},
        {"null before false", nullptr, false, -1},
        {"boolean before number", true, -5, -1},
        {"number before timestamp", 1e300, DocumentTimestamp{0, 0}, -1},
        {"timestamp before text", DocumentTimestamp{1, 0}, u""_s, -1},
        {"text by code point", u"\uFFFF"_s, u"\U0001F600"_s, -1},
        {"text before bytes", u"z"_s, DocumentValue::bytes("a"), -1},
        {"array element-wise", DocumentArray{1, 2}, DocumentArray{1, 3}, -1},
        {"shorter array first", DocumentArray{1}, DocumentArray{1, 0}, -1},
        {"map by key first", DocumentFields{{u"a"_s, 9}}, DocumentFields{{u"b"_s, 0}}, -1},
        {"map by value", DocumentFields{{u"a"_s, 1}}, DocumentFields{{u"a"_s, 1.0}}, 0},
        {"reference by segment", DocumentValue::reference(u"a/b"_s), DocumentValue::reference(u"a-/a"_s), -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sign(compareDocumentValues(c.a, c.b)), c.expected) << c.name;
        EXPECT_EQ(sign(compareDocumentValues(c.b, c.a)), -c.expected) << c.name << " (swapped)";
    }
}

TEST(DocumentValue, ExactEqualityKeepsIntegersAndDoublesApart) {
    EXPECT_FALSE(DocumentValue(1) == DocumentValue(1.0));
    EXPECT_TRUE(DocumentValue(DocumentFields{{u"a"_s, DocumentArray{1, u"x"_s}}}) ==
                DocumentValue(DocumentFields{{u"a"_s, DocumentArray{1, u"x"_s}}}));
    EXPECT_TRUE(DocumentValue(qint64(5)).isInteger());
    EXPECT_EQ(DocumentValue(u"x"_s).integer(), 0);
}

TEST(DocumentWrite, MergeMasksLeavesAndUpdateNamesTopLevelFields) {
    const DocumentFields fields{{u"a"_s, DocumentFields{{u"b"_s, 1}, {u"c"_s, DocumentFields{}}}},
                                {u"d"_s, 2}};
    const DocumentWrite merge = DocumentWrite::merge(u"x/y"_s, fields);
    ASSERT_TRUE(merge.mask);
    EXPECT_EQ(*merge.mask, (QList<FieldPath>{{u"a"_s, u"b"_s}, {u"a"_s, u"c"_s}, {u"d"_s}}));
    EXPECT_EQ(merge.precondition, Precondition::None);

    const DocumentWrite update = DocumentWrite::update(u"x/y"_s, fields);
    EXPECT_EQ(*update.mask, (QList<FieldPath>{{u"a"_s}, {u"d"_s}}));
    EXPECT_EQ(update.precondition, Precondition::MustExist);

    const DocumentWrite nested = DocumentWrite::update(u"x/y"_s, {{fieldPath(u"a.b"_s), 3}});
    EXPECT_EQ(*nested.mask, (QList<FieldPath>{{u"a"_s, u"b"_s}}));
    EXPECT_EQ(*findField(nested.fields, {u"a"_s, u"b"_s}), DocumentValue(3));
}

TEST(DocumentPaths, ParentsAndIds) {
    EXPECT_TRUE(isDocumentPath(u"users/abc/access/router"_s));
    EXPECT_FALSE(isDocumentPath(u"users//x"_s));
    EXPECT_FALSE(isDocumentPath(u"users"_s));
    EXPECT_TRUE(isCollectionPath(u"users/abc/messages"_s));
    EXPECT_EQ(parentDocumentOf(u"users/abc/access/router"_s), u"users/abc"_s);
    EXPECT_EQ(parentDocumentOf(u"access/x"_s), QString());
    EXPECT_EQ(documentIdOf(u"users/abc"_s), u"abc"_s);
    const DocumentQuery q = DocumentQuery::collection(u"users/abc/messages"_s);
    EXPECT_EQ(q.parent, u"users/abc"_s);
    EXPECT_EQ(q.collectionId, u"messages"_s);
    EXPECT_EQ(newDocumentId().size(), 20);
    EXPECT_NE(newDocumentId(), newDocumentId());
}
