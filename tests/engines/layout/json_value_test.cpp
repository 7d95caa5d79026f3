#include "engines/layout/json_read.h"
#include "engines/layout/json_value.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using tavix::layout::JsonParseException;
using tavix::layout::JsonValue;

namespace {

TEST(JsonValue, WritesMembersInTheOrderTheyWereGiven) {
    const JsonValue value = JsonValue::Object{{u"z"_s, 1}, {u"a"_s, JsonValue::Array{true, nullptr}},
                                              {u"m"_s, u"نص \"x\"\n"_s}};
    EXPECT_EQ(value.toJson(), QByteArray(R"({"z":1,"a":[true,null],"m":"نص \"x\"\n"})"));
}

TEST(JsonValue, WritesWholeNumbersAsDigitsAndDoublesInTheirShortestExactForm) {
    const struct {
        JsonValue value;
        const char *text;
    } cases[] = {
        {JsonValue(6), "6"},
        {JsonValue(qint64(4279308561)), "4279308561"},
        {JsonValue(2.0), "2.0"},
        {JsonValue(14.17), "14.17"},
        {JsonValue(141.73228346456693), "141.73228346456693"},
        {JsonValue(-0.5), "-0.5"},
        {JsonValue(1e21), "1e+21"},
        {JsonValue(std::nan("")), "null"},
        {JsonValue(HUGE_VAL), "null"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.value.toJson(), QByteArray(c.text));
    }
}

TEST(JsonValue, ReadsNumbersBeyondDoubleRangeAsInfinityOrZero) {
    const struct {
        const char *text;
        double expected;
    } cases[] = {
        {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0}, {"0.0000e999", 0.0},
        {"13.7", 13.7},      {"-5", -5.0},          {"4294967295", 4294967295.0},
    };
    for (const auto &c : cases) {
        const JsonValue value = JsonValue::parse(QByteArray(c.text));
        ASSERT_TRUE(value.isNumber()) << c.text;
        EXPECT_EQ(value.toDouble(), c.expected) << c.text;
    }
}

TEST(JsonValue, ReadsEscapesAndKeepsTheLastOfRepeatedKeys) {
    const JsonValue value = JsonValue::parse(R"({"k":"a\u0628\ud83d\ude00\/\t","k2":1,"k2":2})");
    EXPECT_EQ(value.find(u"k")->toString(), u"a\u0628\U0001F600/\t"_s);
    EXPECT_EQ(value.find(u"k2")->toDouble(), 2.0);
    EXPECT_EQ(value.find(u"none"), nullptr);
    // Text survives a write and a read unchanged.
    EXPECT_EQ(JsonValue::parse(value.toJson()), value);
}

TEST(JsonValue, RefusesTextThatIsNotJson) {
    const char *cases[] = {"",        "{",       "{\"a\":}", "[1,]",  "01",   "1.",        "-",
                           "\"open",  "tru",     "{} x",     "{'a':1}", "\"\t\"", "\"\\x\"", "nan",
                           "[1 2]"};
    for (const char *text : cases) {
        EXPECT_THROW(JsonValue::parse(QByteArray(text)), JsonParseException) << text;
    }
    // Nesting far deeper than any design is refused instead of exhausting the stack.
    EXPECT_THROW(JsonValue::parse(QByteArray(100'000, '[')), JsonParseException);
}

TEST(JsonRead, AbsentOrNullMembersGiveNothingAndWrongTypesFail) {
    const JsonValue object = JsonValue::parse(R"({"s":"x","n":2,"b":true,"z":null})");
    EXPECT_EQ(tavix::layout::readString(object, u"s"), u"x"_s);
    EXPECT_EQ(tavix::layout::readNumber(object, u"n"), 2.0);
    EXPECT_EQ(tavix::layout::readBool(object, u"b"), true);
    EXPECT_FALSE(tavix::layout::readString(object, u"z"));
    EXPECT_FALSE(tavix::layout::readNumber(object, u"missing"));
    EXPECT_THROW(tavix::layout::readString(object, u"n"), tavix::layout::JsonTypeException);
    EXPECT_THROW(tavix::layout::readNumber(object, u"s"), tavix::layout::JsonTypeException);
    EXPECT_THROW(tavix::layout::readBool(object, u"n"), tavix::layout::JsonTypeException);
    EXPECT_THROW(tavix::layout::readObject(object, u"b"), tavix::layout::JsonTypeException);
    EXPECT_THROW(tavix::layout::readArray(object, u"s"), tavix::layout::JsonTypeException);
}

} // namespace
