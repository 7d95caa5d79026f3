#include "infrastructure/mikrotik/api/api_connection.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace tavix::mikrotik::api;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A transport whose peer is the test: it sees what was written and pushes reply bytes.
class ScriptedTransport final : public ApiTransport {
public:
    QList<QStringList> written;
    bool destroyed = false;
    bool failWrites = false;

    void add(const QByteArray &bytes) override {
        if (failWrites) {
            throw std::runtime_error("broken pipe");
        }
        written += m_decoder.add(bytes);
    }
    void destroy() override { destroyed = true; }
    void reply(const QStringList &words) { Q_EMIT received(ApiCodec::encodeSentence(words)); }
    void push(const QByteArray &bytes) { Q_EMIT received(bytes); }

private:
    ApiSentenceDecoder m_decoder;
};

struct Fixture {
    std::shared_ptr<tavix::test::TestClock> clock = std::make_shared<tavix::test::TestClock>();
    ScriptedTransport *transport = new ScriptedTransport;
    ApiConnection connection{std::unique_ptr<ApiTransport>(transport), clock};
};

// Runs the task until it has sent its sentence, so the test can answer it.
struct Running {
    QCoro::Task<ApiResponse> task;
};

ApiResponse finish(QCoro::Task<ApiResponse> task) {
    return tavix::test::waitFor(std::move(task), 2s);
}

ApiProtocolException failure(QCoro::Task<ApiResponse> task) {
    try {
        tavix::test::waitFor(std::move(task), 2s);
    } catch (const ApiProtocolException &e) {
        return e;
    }
    return ApiProtocolException(ApiErrorKind::lost, u"(no failure)"_s);
}

} // namespace

TEST(ApiConnection, TagsRequestsAndMatchesInterleavedReplies) {
    Fixture f;
    auto first = f.connection.send({u"/ip/hotspot/user/print"_s, u"=.proplist=name"_s});
    auto second = f.connection.send({u"/system/identity/print"_s});
    ASSERT_EQ(f.transport->written.size(), 2);
    EXPECT_EQ(f.transport->written[0],
              (QStringList{u"/ip/hotspot/user/print"_s, u"=.proplist=name"_s, u".tag=t1"_s}));
    EXPECT_EQ(f.transport->written[1].last(), u".tag=t2"_s);
    EXPECT_EQ(f.connection.inFlight(), 2);

    f.transport->reply({u"!re"_s, u"=name=a"_s, u".tag=t1"_s});
    f.transport->reply({u"!re"_s, u"=name=Office"_s, u".tag=t2"_s});
    f.transport->reply({u"!done"_s, u".tag=t2"_s});
    f.transport->reply({u"!re"_s, u"=name=b"_s, u".tag=t1"_s});
    f.transport->reply({u"!done"_s, u"=ret=x"_s, u".tag=t1"_s});

    const ApiResponse users = finish(std::move(first));
    ASSERT_EQ(users.rows.size(), 2);
    EXPECT_EQ(users.rows[1].value(u"name"_s), u"b"_s);
    EXPECT_EQ(users.done.value(u"ret"_s), u"x"_s);
    EXPECT_EQ(finish(std::move(second)).rows[0].value(u"name"_s), u"Office"_s);
    EXPECT_EQ(f.connection.inFlight(), 0);
}

TEST(ApiConnection, TrapThenDoneFailsWithTheFirstTrap) {
    Fixture f;
    auto request = f.connection.send({u"/ip/hotspot/user/add"_s});
    f.transport->reply(
        {u"!trap"_s, u"=category=1"_s, u"=message=failure: already have user"_s, u".tag=t1"_s});
    f.transport->reply({u"!trap"_s, u"=message=second"_s, u".tag=t1"_s});
    EXPECT_EQ(f.connection.inFlight(), 1); // a trap alone does not end the request
    f.transport->reply({u"!done"_s, u".tag=t1"_s});
    const auto error = failure(std::move(request));
    EXPECT_EQ(error.kind(), ApiErrorKind::trap);
    EXPECT_EQ(error.message(), u"failure: already have user"_s);
    EXPECT_EQ(error.category(), u"1"_s);
    EXPECT_STREQ(error.what(), "RouterOS API trap: failure: already have user");
}

TEST(ApiConnection, TimeoutKeepsTheConnectionWhileAnOlderRequestWaits) {
    Fixture f;
    auto older = f.connection.send({u"/tool/ping"_s}, 60s);
    auto late = f.connection.send({u"/ip/hotspot/user/print"_s}, 1s);
    f.clock->advance(1s);
    const auto error = failure(std::move(late));
    EXPECT_EQ(error.kind(), ApiErrorKind::timeout);
    EXPECT_STREQ(error.what(), "RouterOS API timeout: no reply to /ip/hotspot/user/print");
    EXPECT_FALSE(f.connection.isClosed());

    // The late reply is ignored; the older request and new ones still work.
    f.transport->reply({u"!re"_s, u"=name=late"_s, u".tag=t2"_s});
    f.transport->reply({u"!done"_s, u".tag=t2"_s});
    auto next = f.connection.send({u"/system/identity/print"_s});
    f.transport->reply({u"!done"_s, u".tag=t3"_s});
    f.transport->reply({u"!done"_s, u".tag=t1"_s});
    EXPECT_TRUE(finish(std::move(next)).rows.isEmpty());
    EXPECT_TRUE(finish(std::move(older)).rows.isEmpty());
}

TEST(ApiConnection, TimeoutOnASilentConnectionDropsIt) {
    Fixture f;
    auto first = f.connection.send({u"/a"_s}, 1s);
    auto other = f.connection.send({u"/b"_s}, 30s);
    f.clock->advance(1s);
    EXPECT_EQ(failure(std::move(first)).kind(), ApiErrorKind::timeout);
    const auto dropped = failure(std::move(other));
    EXPECT_EQ(dropped.kind(), ApiErrorKind::lost);
    EXPECT_EQ(dropped.message(), u"connection dropped after timeout"_s);
    EXPECT_TRUE(f.connection.isClosed());
    EXPECT_TRUE(f.transport->destroyed);
    EXPECT_EQ(failure(f.connection.send({u"/c"_s})).message(), u"connection closed"_s);
}

TEST(ApiConnection, TimeoutAfterDataArrivedKeepsTheConnection) {
    Fixture f;
    auto request = f.connection.send({u"/long"_s}, 1s);
    f.transport->reply({u"!re"_s, u"=x=1"_s, u".tag=t1"_s});
    f.clock->advance(1s);
    EXPECT_EQ(failure(std::move(request)).kind(), ApiErrorKind::timeout);
    EXPECT_FALSE(f.connection.isClosed());
}

TEST(ApiConnection, ShutsDownOnFatalControlBytesAndTheEndOfTheStream) {
    struct Case {
        std::function<void(ScriptedTransport &)> event;
        ApiErrorKind kind;
        QString message;
    };
    const Case cases[] = {
        {[](ScriptedTransport &t) {
             t.reply({u"!fatal"_s, u"session"_s, u"terminated"_s});
         },
         ApiErrorKind::fatal, u"session terminated"_s},
        {[](ScriptedTransport &t) {
             t.reply({u"!fatal"_s, u"=message=not logged in"_s, u".tag=t9"_s});
         },
         ApiErrorKind::fatal, u"not logged in"_s},
        {[](ScriptedTransport &t) { t.push(QByteArray("\x05!done") + "\xF1"); }, ApiErrorKind::lost,
         u"RouterOS API: control byte 0xf1"_s},
        {[](ScriptedTransport &t) { Q_EMIT t.ended(); }, ApiErrorKind::lost,
         u"connection closed by router"_s},
        {[](ScriptedTransport &t) { Q_EMIT t.failed(u"Connection reset by peer"_s); }, ApiErrorKind::lost,
         u"Connection reset by peer"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Fixture f;
        auto a = f.connection.send({u"/a"_s});
        auto b = f.connection.send({u"/b"_s});
        c.event(*f.transport);
        for (auto *task : {&a, &b}) {
            const auto error = failure(std::move(*task));
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_TRUE(f.connection.isClosed());
        EXPECT_TRUE(f.transport->destroyed);
    }
}

TEST(ApiConnection, UntaggedLoginAndWriteFailures) {
    Fixture f;
    auto login = f.connection.send({u"/login"_s, u"=name=admin"_s}, 16s, false);
    EXPECT_EQ(f.transport->written.last(), (QStringList{u"/login"_s, u"=name=admin"_s}));
    auto second = f.connection.send({u"/login"_s}, std::nullopt, false);
    EXPECT_THROW(tavix::test::waitFor(std::move(second)), std::logic_error);
    f.transport->reply({u"!done"_s, u"=ret=abcd"_s});
    EXPECT_EQ(finish(std::move(login)).done.value(u"ret"_s), u"abcd"_s);

    f.transport->failWrites = true;
    const auto error = failure(f.connection.send({u"/x"_s}));
    EXPECT_EQ(error.kind(), ApiErrorKind::lost);
    EXPECT_EQ(error.message(), u"broken pipe"_s);
    EXPECT_TRUE(f.connection.isClosed());
}

TEST(ApiConnection, CloseFailsPendingRequestsAndIsFinal) {
    Fixture f;
    auto pending = f.connection.send({u"/a"_s});
    f.connection.close();
    f.connection.close();
    EXPECT_EQ(failure(std::move(pending)).message(), u"connection closed"_s);
    EXPECT_EQ(f.clock->activeTimerCount(), 0);
}
