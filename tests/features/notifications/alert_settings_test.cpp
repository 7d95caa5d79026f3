/*
 * Tests three parts of the alert settings. The first is the strict hour:minute parser and the
 * zero-padded formatter. The second is AlertSettingsRepository, which reads stored text keys,
 * falls back to defaults when a value is invalid, and writes settings back as text. The third is
 * AlertState's JSON codec, which is strict about the document as a whole and lenient inside its
 * maps and flags. The repository tests use a settings store scoped to router r1 in the fixture
 * database, and each asynchronous call is run to completion with waitFor before anything is
 * checked.
 */
#include "core/settings/settings_store.h"
#include "features/notifications/alert_settings.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tavix::notifications {
namespace {

// The cases show the parser's rules. Surrounding spaces are trimmed, the hour must be 0–23 with
// one or two digits, and the minute must be exactly two digits from 00 to 59. Non-ASCII digit
// forms are rejected, and empty or absent text gives none.
TEST(AlertSettingsTime, ParsesAsciiTimesOnly) {
    using Time = std::optional<std::pair<int, int>>;
    const struct {
        std::optional<QString> text;
        Time time;
    } cases[] = {
        {u"7:05"_s, std::pair{7, 5}},   {u" 08:30 "_s, std::pair{8, 30}}, {u"23:59"_s, std::pair{23, 59}},
        {u"00:00"_s, std::pair{0, 0}},  {u"24:00"_s, std::nullopt},       {u"12:5"_s, std::nullopt},
        {u"ab:cd"_s, std::nullopt},     {u"12:60"_s, std::nullopt},       {u"123:00"_s, std::nullopt},
        {u"٠٧:٠٥"_s, std::nullopt},     {u"۰۸:۳۰"_s, std::nullopt},       {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // The failure message prints the input, using "(none)" for the absent case.
        EXPECT_EQ(AlertSettings::parseTime(c.text), c.time) << c.text.value_or(u"(none)"_s).toStdString();
    }
    // The formatter always pads to two digits, so 7 and 5 become "07:05".
    EXPECT_EQ(AlertSettings::formatTime(7, 5), u"07:05"_s);
    EXPECT_EQ(AlertSettings::formatTime(22, 0), u"22:00"_s);
}

// The repository wraps the same store the test writes to. put writes raw text under a key, and
// load returns what the repository parses from it.
class AlertSettingsStore : public test::ContainerTest {
protected:
    std::shared_ptr<settings::SettingsStore> store;
    void SetUp() override {
        ContainerTest::SetUp();
        store = settings::SettingsStore::forRouter(db(), u"r1"_s);
        repository = std::make_shared<AlertSettingsRepository>(store);
    }
    void put(const QString &key, const QString &value) { test::waitFor(store->set(key, value)); }
    AlertSettings load() { return test::waitFor(repository->load()); }
    std::shared_ptr<AlertSettingsRepository> repository;
};

TEST_F(AlertSettingsStore, ReadsStoredTextsWithTheirDefaults) {
    // With nothing stored, every field must equal its default.
    EXPECT_EQ(load(), AlertSettings{});
    const struct {
        QString lead;
        int minutes;
    } leads[] = {{u"0"_s, 30}, {u"-5"_s, 30}, {u"x"_s, 30}, {u" 15 "_s, 15}, {u"1"_s, 1}};
    for (const auto &c : leads) {
        put(AlertSettingsRepository::leadKey, c.lead);
        EXPECT_EQ(load().cardExpiryLeadMinutes, c.minutes) << c.lead.toStdString();
    }
    const struct {
        QString time;
        int hour, minute;
    } times[] = {{u"7:05"_s, 7, 5}, {u"24:00"_s, 22, 0}, {u"12:5"_s, 22, 0}, {u"ab:cd"_s, 22, 0}};
    for (const auto &c : times) {
        put(AlertSettingsRepository::summaryTimeKey, c.time);
        const AlertSettings read = load();
        EXPECT_EQ(std::pair(read.summaryHour, read.summaryMinute), std::pair(c.hour, c.minute)) << c.time.toStdString();
    }
    // Only "1" is on.
    put(AlertSettingsRepository::routerStatusKey, u"true"_s);
    put(AlertSettingsRepository::lowStockKey, u"1"_s);
    put(AlertSettingsRepository::muteAllKey, u"yes"_s);
    const AlertSettings read = load();
    EXPECT_FALSE(read.routerStatus);
    EXPECT_TRUE(read.lowStock);
    EXPECT_FALSE(read.muteAll);
}

// Saving and then loading must give equal settings. The stored form is text: the summary time is
// written through formatTime, and a flag left off, like lowStock here, is written as "0".
TEST_F(AlertSettingsStore, SavedSettingsLoadEqualAndTheStateIsKeptAsText) {
    AlertSettings settings;
    settings.muteAll = true;
    settings.routerStatus = true;
    settings.dailySummary = true;
    settings.cardExpiry = true;
    settings.cardExpiryLeadMinutes = 45;
    settings.summaryHour = 7;
    settings.summaryMinute = 5;
    test::waitFor(repository->save(settings));
    EXPECT_EQ(load(), settings);
    EXPECT_EQ(test::waitFor(store->get(AlertSettingsRepository::summaryTimeKey)), u"07:05"_s);
    EXPECT_EQ(test::waitFor(store->get(AlertSettingsRepository::lowStockKey)), u"0"_s);

    // Before any saveState, loadState gives none. Afterwards it returns the exact text that was
    // saved, and the repository does not decode it.
    EXPECT_EQ(test::waitFor(repository->loadState()), std::nullopt);
    test::waitFor(repository->saveState(u"{}"_s));
    EXPECT_EQ(test::waitFor(repository->loadState()), u"{}"_s);
}

// encode always writes the same seven keys in a fixed order. Unset optionals are written as null
// and empty maps as {}, while failures is not written, so decoding gives it back as 0.
TEST(AlertStateCodec, EncodesInItsKeyOrderAndDecodesStrictly) {
    AlertState state;
    state.routerKey = u"r1"_s;
    state.offlineNotified = true;
    state.offlineNotifiedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL);
    state.failures = 2; // not stored
    state.lowStock = {{u"1h"_s, u"2026-12-17"_s}};
    state.summaryDay = u"2026-12-16"_s;
    state.summaryScheduled = 1'700'086'400'000LL;
    state.cardExpiry = {{u"u1"_s, 1'700'000'000'000LL}};
    const QString encoded = state.encode();
    EXPECT_EQ(encoded, u"{\"routerKey\":\"r1\",\"offlineNotified\":true,\"offlineNotifiedAt\":1700000000123,"
                       "\"lowStock\":{\"1h\":\"2026-12-17\"},\"summaryDay\":\"2026-12-16\","
                       "\"summaryScheduled\":1700086400000,\"cardExpiry\":{\"u1\":1700000000000}}"_s);
    AlertState expected = state;
    expected.failures = 0;
    EXPECT_EQ(AlertState::decode(encoded), expected);
    EXPECT_EQ(AlertState{}.encode(), u"{\"routerKey\":null,\"offlineNotified\":false,\"offlineNotifiedAt\":null,"
                                     "\"lowStock\":{},\"summaryDay\":null,\"summaryScheduled\":null,\"cardExpiry\":{}}"_s);

    // A damaged state gives a fresh one, with nothing of it kept. 1.0 is written as a real, so
    // it is no integer either.
    const QString fresh[] = {u"[]"_s,
                             u"null"_s,
                             u"{"_s,
                             u"{\"routerKey\":7,\"offlineNotified\":true}"_s,
                             u"{\"offlineNotified\":true,\"summaryScheduled\":1.5}"_s,
                             u"{\"offlineNotified\":true,\"summaryScheduled\":1.0}"_s,
                             u"{\"offlineNotified\":true,\"summaryDay\":3}"_s,
                             u"{\"offlineNotified\":true,\"offlineNotifiedAt\":18446744073709551615}"_s};
    // The first three inputs are not a JSON object at all. The rest each contain one typed field
    // of the wrong kind or out of range, such as a real for summaryScheduled or a number too large
    // for qint64. Any of these discards the whole document, including the valid offlineNotified.
    for (const QString &text : fresh) {
        EXPECT_EQ(AlertState::decode(text), AlertState{}) << text.toStdString();
    }
    // Absent text and empty text also decode to a default state.
    EXPECT_EQ(AlertState::decode(std::nullopt), AlertState{});
    EXPECT_EQ(AlertState::decode(u""_s), AlertState{});

    // Lenient members: wrong entries are skipped, a wrong time is none, only true is true.
    const AlertState mixed = AlertState::decode(
        u"{\"routerKey\":null,\"offlineNotified\":\"true\",\"offlineNotifiedAt\":\"x\",\"lowStock\":{\"a\":\"d\","
        "\"b\":1},\"summaryScheduled\":5,\"cardExpiry\":{\"a\":5,\"b\":\"x\",\"c\":2.0}}"_s);
    // The string "true" is not a JSON boolean, so the flag stays false. The text "x" is no
    // timestamp, so offlineNotifiedAt is none. In lowStock only string values survive, and in
    // cardExpiry only integer values, so 2.0 is dropped as a real.
    EXPECT_FALSE(mixed.offlineNotified);
    EXPECT_EQ(mixed.offlineNotifiedAt, std::nullopt);
    EXPECT_EQ(mixed.lowStock, (QMap<QString, QString>{{u"a"_s, u"d"_s}}));
    EXPECT_EQ(mixed.summaryScheduled, 5);
    EXPECT_EQ(mixed.cardExpiry, (QMap<QString, qint64>{{u"a"_s, 5}}));
}

} // namespace
} // namespace tavix::notifications
