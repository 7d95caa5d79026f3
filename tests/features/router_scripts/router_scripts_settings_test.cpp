/*
 * Pins down how RouterScriptsSettings and ProfileConfigs turn stored JSON text into values, fall
 * back to defaults, apply changes and write themselves back with members in a fixed order. It also
 * covers how login scripts are classified and how OrderedJsonObject reports top-level member order
 * and writes its members. A graceMb that is a string or null throws away the whole settings text.
 * A bad interval, includeApp, dataGuard or validitySource value is only shown falling back to its
 * own default. One test parses the output of toJsonString again to show that the round trip gives
 * back an equal value.
 */
#include "core/utils/ordered_json.h"
#include "domain/router_scripts/router_scripts_settings.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_scripts;
using namespace Qt::StringLiterals;

namespace {
// Written form of a default value. validitySource is absent while every other member appears, so a
// source other than auto adds that key in front, as the copyWith test shows.
const QString defaultsJson =
    u"{\"vuvazuvExpiry\":false,\"expiredNote\":false,\"dataGuard\":false,\"graceMb\":5,\"replaceComment\":false,\"interval\":\"1m\",\"includeApp\":true}"_s;
}

// Some of these texts hold otherwise valid keys, such as dataGuard or expiredNote set to true, so
// a partial read would leave a flag set and fail the equality.
TEST(RouterScriptsSettings, FaultyTextsReadAsTheDefaultsAsAWhole) {
    const std::optional<QString> faulty[] = {std::nullopt,
                                             u""_s,
                                             u"  "_s,
                                             u"[]"_s,
                                             u"null"_s,
                                             u"{not json"_s,
                                             u"{\"graceMb\":\"7\",\"dataGuard\":true}"_s,
                                             u"{\"graceMb\":null,\"expiredNote\":true}"_s};
    for (const auto &text : faulty) {
        SCOPED_TRACE(text.value_or(u"<none>"_s).toStdString());
        const RouterScriptsSettings s = RouterScriptsSettings::parse(text);
        EXPECT_EQ(s, RouterScriptsSettings());
        // The defaults are checked one by one as well, because equality with a default-constructed
        // value would still pass if the defaults themselves changed.
        EXPECT_EQ(s.vuvazuvValiditySource, VuvazuvValiditySource::autoSource);
        EXPECT_EQ(s.dataGuardInterval, u"1m"_s);
        EXPECT_EQ(s.dataGuardGraceMb, 5);
        EXPECT_TRUE(s.dataGuardIncludeAppCards);
        EXPECT_EQ(s.toJsonString(), defaultsJson);
    }
}

// Each case feeds one key and checks only the field it maps to. Grace below zero falls back to 5,
// and 7.9 truncates to 7. Interval text is trimmed and must be unit pairs such as 1h30m or a clock
// with a two-digit hour; bare digits, weeks, an inner blank or a one-digit hour fall back to 1m.
// Booleans take only JSON true/false, and validitySource takes only lower-case names.
TEST(RouterScriptsSettings, ReadsEachField) {
    struct Case {
        QString json;
        // The lambdas' auto parameter lets one table hold checks on different fields.
        std::function<bool(const RouterScriptsSettings &)> check;
        const char *what;
    };
    const Case cases[] = {
        {u"{\"graceMb\":-3}"_s, [](const auto &s) { return s.dataGuardGraceMb == 5; }, "negative grace"},
        {u"{\"graceMb\":0}"_s, [](const auto &s) { return s.dataGuardGraceMb == 0; }, "zero grace"},
        {u"{\"graceMb\":7.9}"_s, [](const auto &s) { return s.dataGuardGraceMb == 7; }, "truncated grace"},
        {u"{\"interval\":\"  5m \"}"_s, [](const auto &s) { return s.dataGuardInterval == u"5m"_s; },
         "trimmed"},
        {u"{\"interval\":\"1h30m\"}"_s, [](const auto &s) { return s.dataGuardInterval == u"1h30m"_s; },
         "pairs"},
        {u"{\"interval\":\"00:10:00\"}"_s, [](const auto &s) { return s.dataGuardInterval == u"00:10:00"_s; },
         "clock"},
        {u"{\"interval\":\"15\"}"_s, [](const auto &s) { return s.dataGuardInterval == u"1m"_s; }, "digits"},
        {u"{\"interval\":\"2w\"}"_s, [](const auto &s) { return s.dataGuardInterval == u"1m"_s; }, "weeks"},
        {u"{\"interval\":\"5 m\"}"_s, [](const auto &s) { return s.dataGuardInterval == u"1m"_s; }, "blank"},
        {u"{\"interval\":\"0:10:00\"}"_s, [](const auto &s) { return s.dataGuardInterval == u"1m"_s; },
         "short hour"},
        {u"{\"interval\":5}"_s, [](const auto &s) { return s.dataGuardInterval == u"1m"_s; },
         "number interval"},
        {u"{\"includeApp\":\"false\"}"_s, [](const auto &s) { return s.dataGuardIncludeAppCards; },
         "text false"},
        {u"{\"includeApp\":false}"_s, [](const auto &s) { return !s.dataGuardIncludeAppCards; }, "false"},
        {u"{\"dataGuard\":1}"_s, [](const auto &s) { return !s.dataGuardEnabled; }, "one"},
        {u"{\"dataGuard\":true,\"replaceComment\":true,\"expiredNote\":true,\"vuvazuvExpiry\":true}"_s,
         [](const auto &s) {
             // All four flags are set at once, to show that each key reaches its own member.
             return s.dataGuardEnabled && s.dataGuardReplaceComment && s.expiredNote && s.vuvazuvExpiry;
         },
         "booleans"},
        {u"{\"validitySource\":\"comment\"}"_s,
         [](const auto &s) { return s.vuvazuvValiditySource == VuvazuvValiditySource::comment; }, "comment"},
        {u"{\"validitySource\":\"profile\"}"_s,
         [](const auto &s) { return s.vuvazuvValiditySource == VuvazuvValiditySource::profile; }, "profile"},
        {u"{\"validitySource\":\"auto\"}"_s,
         [](const auto &s) { return s.vuvazuvValiditySource == VuvazuvValiditySource::autoSource; }, "auto"},
        {u"{\"validitySource\":\"Comment\"}"_s,
         [](const auto &s) { return s.vuvazuvValiditySource == VuvazuvValiditySource::autoSource; },
         "capital"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.check(RouterScriptsSettings::parse(c.json)));
    }
}

// copyWith applies only the members set in Changes and keeps the rest, so vuvazuvExpiry stays
// true. A grace of 0 counts as a set value and is written as 0.
TEST(RouterScriptsSettings, WritesMembersInTheirOrder) {
    RouterScriptsSettings s;
    s.vuvazuvExpiry = true;
    RouterScriptsSettings::Changes changes;
    changes.vuvazuvValiditySource = VuvazuvValiditySource::profile;
    changes.dataGuardGraceMb = 0;
    changes.dataGuardInterval = u"00:05:00"_s;
    const RouterScriptsSettings changed = s.copyWith(changes);
    EXPECT_TRUE(changed.vuvazuvExpiry);
    EXPECT_EQ(
        changed.toJsonString(),
        u"{\"validitySource\":\"profile\",\"vuvazuvExpiry\":true,\"expiredNote\":false,\"dataGuard\":false,\"graceMb\":0,\"replaceComment\":false,\"interval\":\"00:05:00\",\"includeApp\":true}"_s);
    // Parsing the written text gives back an equal value, including the non-default source and the
    // clock-form interval.
    EXPECT_EQ(RouterScriptsSettings::parse(changed.toJsonString()), changed);
    EXPECT_EQ(label(VuvazuvValiditySource::autoSource), u"تلقائي"_s);
    EXPECT_EQ(label(VuvazuvValiditySource::comment), u"من التعليق (دقائق)"_s);
}

// Entries keep the stored key order, and a non-object value such as "a":7 is dropped. Validity
// truncates to whole seconds (3600.7 gives 3600). Zero validity or data and a negative price are
// not kept, so "e" is written as an empty object but still listed. of() on an unknown name returns
// an empty config.
TEST(ProfileConfigs, ReadsWritesAndKeepsTheOrder) {
    const QString stored =
        u"{\"z\":{\"validity\":3600.7,\"script\":\"vuvazuv\",\"price\":5},\"a\":7,\"m\":{\"dataGb\":1.5},\"e\":{\"validity\":0,\"dataGb\":0,\"price\":-1}}"_s;
    const ProfileConfigs configs = ProfileConfigs::parse(stored);
    ASSERT_EQ(configs.entries().size(), 3);
    EXPECT_EQ(configs.entries()[0].first, u"z"_s);
    EXPECT_EQ(configs.entries()[1].first, u"m"_s);
    EXPECT_EQ(configs.of(u"z"_s).validity, 3600);
    EXPECT_EQ(configs.of(u"z"_s).script, ProfileLoginScript::vuvazuv);
    EXPECT_EQ(configs.of(u"z"_s).price, 5.0);
    EXPECT_EQ(configs.of(u"m"_s).dataGb, 1.5);
    EXPECT_TRUE(configs.of(u"e"_s).isEmpty());
    EXPECT_TRUE(configs.of(u"missing"_s).isEmpty());
    EXPECT_EQ(
        configs.toJsonString(),
        u"{\"z\":{\"validity\":3600,\"script\":\"vuvazuv\",\"price\":5},\"m\":{\"dataGb\":1.5},\"e\":{}}"_s);

    // Changing one profile judges only that one; an empty config elsewhere stays.
    const ProfileConfigs renamed = configs.withConfig(
        u"z2"_s, ProfileAppConfig{7200, std::nullopt, ProfileLoginScript::custom, 0}, u"z"_s);
    // Replacing z by z2 drops the old key and appends the new one at the end, and price 0 is not
    // written.
    EXPECT_EQ(renamed.toJsonString(),
              u"{\"m\":{\"dataGb\":1.5},\"e\":{},\"z2\":{\"validity\":7200,\"script\":\"custom\"}}"_s);
    // An empty config for the named profile removes that entry.
    EXPECT_EQ(renamed.withConfig(u"m"_s, ProfileAppConfig{}).toJsonString(),
              u"{\"e\":{},\"z2\":{\"validity\":7200,\"script\":\"custom\"}}"_s);
    // nullopt removes the entry in the same way.
    EXPECT_EQ(renamed.withConfig(u"m"_s, std::nullopt).entries().size(), 2);
    // Changing a profile under its own name keeps its place, so m stays first.
    const ProfileConfigs inPlace = renamed.withConfig(
        u"m"_s, ProfileAppConfig{std::nullopt, std::nullopt, ProfileLoginScript::none, 10.5});
    EXPECT_EQ(inPlace.entries()[0].first, u"m"_s);
    EXPECT_EQ(inPlace.of(u"m"_s).price, 10.5);
    // withConfig returns new values and leaves the original with its three entries.
    EXPECT_EQ(configs.entries().size(), 3);

    // One mistyped field, such as validity given as a string, empties the whole result and not
    // just that profile. The same happens with a non-object root or with text that is not JSON.
    for (const QString &faulty :
         {u"{\"a\":{\"validity\":\"60\"},\"b\":{\"price\":1}}"_s, u"[1]"_s, u"x"_s, u""_s}) {
        SCOPED_TRACE(faulty.toStdString());
        EXPECT_TRUE(ProfileConfigs::parse(faulty).entries().isEmpty());
    }
    EXPECT_EQ(ProfileConfigs().toJsonString(), u"{}"_s);
}

// Blank text counts as no script. The text built by VuvazuvScripts::onLogin, and any text that
// holds a #tavix-vuvazuv-login line among other lines, count as vuvazuv. Other text counts as
// custom. parseLoginScript matches names case-sensitively.
TEST(ProfileConfigs, LoginScriptKinds) {
    EXPECT_EQ(detectLoginScript(u"  \n "_s), ProfileLoginScript::none);
    EXPECT_EQ(detectLoginScript(mikrotik::VuvazuvScripts::onLogin()), ProfileLoginScript::vuvazuv);
    EXPECT_EQ(detectLoginScript(u":log info x\n#tavix-vuvazuv-login v3\n"_s), ProfileLoginScript::vuvazuv);
    EXPECT_EQ(detectLoginScript(u":log info x"_s), ProfileLoginScript::custom);
    EXPECT_EQ(parseLoginScript(u"tavix"_s), ProfileLoginScript::tavix);
    EXPECT_EQ(parseLoginScript(u"Tavix"_s), ProfileLoginScript::none);
    EXPECT_EQ(parseLoginScript(std::nullopt), ProfileLoginScript::none);
    EXPECT_EQ(label(ProfileLoginScript::vuvazuv), u"توافق VuvaZuv — تسجيل أول دخول في email"_s);
}

// The duplicate "b" is listed once, at its first place. Keys inside nested objects and arrays are
// skipped, and the escaped quote is decoded. A non-object root or cut-off text gives an empty
// list.
TEST(OrderedJson, MemberOrderOfTheTopLevelOnly) {
    EXPECT_EQ(OrderedJsonObject::memberOrder(R"({"b":{"x":1,"y":[{"k":2}]},"a\"q":"s,t","c":[1,2],"b":3})"),
              (QStringList{u"b"_s, u"a\"q"_s, u"c"_s}));
    EXPECT_TRUE(OrderedJsonObject::memberOrder("[{\"a\":1}]").isEmpty());
    EXPECT_TRUE(OrderedJsonObject::memberOrder("{\"a").isEmpty());
    // Members are written in add order (z before a), quotes and newlines are escaped while é is
    // left as it is, and an empty QJsonValue becomes null.
    OrderedJsonObject inner;
    inner.add(u"z"_s, 1).add(u"a"_s, u"é\"\n"_s);
    OrderedJsonObject outer;
    outer.add(u"y"_s, inner).add(u"b"_s, QJsonValue());
    EXPECT_EQ(outer.toJson(), u"{\"y\":{\"z\":1,\"a\":\"é\\\"\\n\"},\"b\":null}"_s);
}
