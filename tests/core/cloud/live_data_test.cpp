#include "core/cloud/live_data.h"

#include "core/utils/app_exception.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QCoroSignal>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tavix::cloud::LiveData;
using tavix::cloud::LiveHandle;
using tavix::cloud::LiveRead;
using tavix::cloud::LiveStream;

namespace {

// A store stand-in whose reads either answer at once with the current data or wait until the
// test completes them, one by one, in any order.
class ScriptedReads {
public:
    struct Pending {
        QObject gate;
        bool done = false;
        QString data;
        bool fails = false;
    };

    LiveStream<QString>::Fetch fetch() {
        return [this]() -> QCoro::Task<LiveRead<QString>> {
            ++reads;
            QString data = current;
            if (held) {
                auto pending = std::make_shared<Pending>();
                m_pending.push_back(pending);
                while (!pending->done) {
                    co_await qCoro(&pending->gate, &QObject::objectNameChanged);
                }
                if (pending->fails) {
                    throw tavix::NetworkError(u"offline"_s);
                }
                data = pending->data;
            } else if (fails) {
                throw tavix::NetworkError(u"offline"_s);
            }
            co_return LiveRead<QString>{data, [data] {
                                            if (data == u"unmappable"_s) {
                                                throw tavix::FormatError(u"bad"_s);
                                            }
                                            return data.toUpper();
                                        }};
        };
    }

    // Completes the read that started `index`-th among those still waiting (0 = the oldest).
    void complete(size_t index, QString data, bool failing = false) {
        std::shared_ptr<Pending> pending = m_pending.at(index);
        m_pending.erase(m_pending.begin() + qsizetype(index));
        pending->data = std::move(data);
        pending->fails = failing;
        pending->done = true;
        pending->gate.setObjectName(u"done"_s);
        settle();
    }
    size_t waiting() const { return m_pending.size(); }

    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    QString current = u"a"_s;
    bool held = false;
    bool fails = false;
    int reads = 0;

private:
    std::deque<std::shared_ptr<Pending>> m_pending;
};

class LiveDataTest : public ::testing::Test {
protected:
    LiveHandle listen() {
        return stream.listen([this](const QString &v) { events << v; },
                             [this](std::exception_ptr e) { events << u"error:"_s + tavix::describeException(e); });
    }
    void advance(std::chrono::milliseconds step) {
        clock->advance(step);
        ScriptedReads::settle();
    }

    std::shared_ptr<tavix::test::TestClock> clock = std::make_shared<tavix::test::TestClock>();
    ScriptedReads store;
    LiveStream<QString> stream{store.fetch(), 20s, clock};
    QStringList events;
};

} // namespace

TEST_F(LiveDataTest, FirstReadEmitsThenOnlyChangesOnTheTimer) {
    store.current = QString();
    LiveHandle handle = listen();
    EXPECT_EQ(events, QStringList{QString()}); // the first read emits, even an empty value
    advance(19s);
    EXPECT_EQ(store.reads, 1);
    advance(1s);
    EXPECT_EQ(store.reads, 2);
    EXPECT_EQ(events.size(), 1); // equal data stay silent
    store.current = u"b"_s;
    advance(20s);
    store.current = u"c"_s;
    advance(20s);
    advance(20s);
    EXPECT_EQ(store.reads, 5);
    EXPECT_EQ(events, (QStringList{QString(), u"B"_s, u"C"_s}));
}

TEST_F(LiveDataTest, RefreshReadsEveryListenedStreamAtOnceAndOnlyThose) {
    ScriptedReads other;
    LiveStream<QString> unlistened{other.fetch(), 20s, clock};
    LiveHandle handle = listen();
    LiveData::refreshNow();
    EXPECT_EQ(store.reads, 1); // delivered after the call, not inside it
    ScriptedReads::settle();
    EXPECT_EQ(store.reads, 2);
    EXPECT_EQ(other.reads, 0);
    // The timer keeps its own rhythm, counted from the listen.
    advance(20s);
    EXPECT_EQ(store.reads, 3);
}

TEST_F(LiveDataTest, CancelStopsReadsAndSilencesTheReadInFlight) {
    LiveHandle handle = listen();
    store.held = true;
    advance(20s);
    ASSERT_EQ(store.waiting(), 1u);
    store.current = u"b"_s;
    handle.reset();
    EXPECT_EQ(clock->activeTimerCount(), 0);
    store.complete(0, u"b"_s);
    LiveData::refreshNow();
    advance(60s);
    EXPECT_EQ(store.reads, 2);
    EXPECT_EQ(events, QStringList{u"A"_s});
}

TEST_F(LiveDataTest, ASlowReadNeitherDelaysTicksNorOverwritesNewerData) {
    store.held = true;
    LiveHandle handle = listen();
    advance(20s);
    advance(20s);
    EXPECT_EQ(store.reads, 3);
    ASSERT_EQ(store.waiting(), 3u);
    store.complete(1, u"b"_s); // the second read answers first
    EXPECT_EQ(events, QStringList{u"B"_s});
    store.complete(0, u"a"_s); // the first one, older, is dropped
    store.complete(0, u"b"_s); // the third, newer, finds the same data: silent
    EXPECT_EQ(events, QStringList{u"B"_s});
    // An older failure after a newer value is dropped as well.
    advance(20s);
    advance(20s);
    store.complete(1, u"c"_s);
    store.complete(0, QString(), /*failing=*/true);
    EXPECT_EQ(events, (QStringList{u"B"_s, u"C"_s}));
}

// The newer read finds what was delivered already; the older one, answering after it, brings
// data the store no longer holds.
TEST_F(LiveDataTest, AnOlderReadIsDroppedAfterANewerOneFoundNothingNew) {
    LiveHandle handle = listen();
    store.held = true;
    advance(20s);
    advance(20s);
    ASSERT_EQ(store.waiting(), 2u);
    store.complete(1, u"a"_s);
    store.complete(0, u"old"_s);
    EXPECT_EQ(events, QStringList{u"A"_s});
    // A failure of an older read is dropped the same way.
    advance(20s);
    advance(20s);
    store.complete(1, u"a"_s);
    store.complete(0, QString(), /*failing=*/true);
    EXPECT_EQ(events, QStringList{u"A"_s});
}

TEST_F(LiveDataTest, ErrorsKeepPollingAndTheNextGoodReadEmitsEvenIfUnchanged) {
    LiveHandle handle = listen();
    store.fails = true;
    advance(20s);
    store.current = u"unmappable"_s; // a mapping that fails is an error event too
    store.fails = false;
    advance(20s);
    store.current = u"a"_s;
    advance(20s);
    advance(20s);
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0], u"A"_s);
    EXPECT_TRUE(events[1].startsWith(u"error:"_s));
    EXPECT_TRUE(events[2].startsWith(u"error:"_s));
    EXPECT_EQ(events[3], u"A"_s); // the same data as before the errors
    EXPECT_EQ(store.reads, 5);
}

TEST_F(LiveDataTest, FirstValueReadsOnceWithoutPolling) {
    EXPECT_EQ(tavix::test::waitFor(stream.first()), u"A"_s);
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(clock->activeTimerCount(), 0);
}

TEST(LiveDataSignature, EqualDataGiveEqualTextsAndAnyDifferenceShows) {
    using tavix::cloud::DocumentArray;
    using tavix::cloud::DocumentFields;
    using tavix::cloud::DocumentSnapshot;
    using tavix::cloud::documentSignature;
    using tavix::cloud::querySignature;
    auto doc = [](DocumentFields fields, bool exists = true) {
        return DocumentSnapshot{u"users/u1"_s, exists, std::move(fields)};
    };
    EXPECT_EQ(documentSignature(doc({{u"a"_s, 1}, {u"b"_s, u"x"_s}})),
              documentSignature(doc({{u"b"_s, u"x"_s}, {u"a"_s, 1}})));
    const std::pair<DocumentSnapshot, DocumentSnapshot> different[] = {
        {doc({{u"a"_s, 1}}), doc({{u"a"_s, 1.0}})},
        {doc({}), doc({}, false)},
        {doc({{u"a"_s, u"b:c"_s}}), doc({{u"a"_s, u"b"_s}, {u"c"_s, u""_s}})},
        {doc({{u"a"_s, DocumentArray{}}}), doc({{u"a"_s, DocumentFields{}}})},
        {doc({{u"a"_s, u""_s}}), doc({{u"a"_s, tavix::cloud::DocumentValue()}})},
    };
    for (const auto &[a, b] : different) {
        EXPECT_NE(documentSignature(a), documentSignature(b));
    }
    const DocumentSnapshot one{u"c/1"_s, true, {{u"n"_s, 1}}};
    const DocumentSnapshot two{u"c/2"_s, true, {{u"n"_s, 2}}};
    EXPECT_NE(querySignature({one, two}), querySignature({two, one})); // moved in the order
    EXPECT_NE(querySignature({one}), querySignature({one, two}));
    EXPECT_EQ(querySignature({one, two}), querySignature({one, two}));
}
