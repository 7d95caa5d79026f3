#pragma once

// Polled reads of the cloud document store, in place of live listeners. A LiveStream reads at
// once when it is listened to, then on a fixed timer of the AppClock and whenever the
// process-wide refresh fires, and calls its listener only when the data differ from the data
// behind the value it delivered last.
//
//   LiveHandle handle = stream.listen([](const AppConfig &config) { ... },
//                                     [](std::exception_ptr error) { ... });
//   handle.reset(); // stops polling; a read in flight delivers nothing
//
// Reads may overlap (a tick never waits for the read before it). A read that started before
// the newest read completed so far is dropped when it completes, whatever that newer read
// found (also unchanged data), so older data never replace newer ones. After an error the
// next successful read is delivered even when its data equal those delivered before the
// error, so a listener never stays on an error while reads succeed.

#include "core/cloud/document_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/tasks.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::cloud {

using namespace std::chrono_literals;

// One completed read: its canonical signature (equal data give equal texts, different data
// different texts) and the mapping to the value to deliver, which may throw.
template <typename T> struct LiveRead {
    QString signature;
    std::function<T()> value;
};

// While held, the stream polls; releasing the last copy cancels it.
using LiveHandle = std::shared_ptr<void>;

// The process-wide refresh: every stream listened to when it fires reads again at once. Its
// event reaches the streams after the call that fired it has returned.
class LiveRefresh : public QObject {
    Q_OBJECT
public:
    static LiveRefresh &instance();
    void fire();

Q_SIGNALS:
    void refreshed();
};

namespace detail {
template <typename T> class LiveLoop : public std::enable_shared_from_this<LiveLoop<T>> {
public:
    using Fetch = std::function<QCoro::Task<LiveRead<T>>()>;

    LiveLoop(Fetch fetch, std::chrono::milliseconds every, std::shared_ptr<AppClock> clock,
             std::function<void(const T &)> onValue, std::function<void(std::exception_ptr)> onError)
        : m_fetch(std::move(fetch))
        , m_every(every)
        , m_clock(std::move(clock))
        , m_onValue(std::move(onValue))
        , m_onError(std::move(onError)) {}

    void start() {
        std::weak_ptr<LiveLoop> weak = this->shared_from_this();
        m_timer = m_clock->createTimer();
        QObject::connect(m_timer.get(), &ClockTimer::timeout, m_timer.get(), [weak] {
            if (auto self = weak.lock()) {
                self->tick();
            }
        });
        m_timer->start(m_every);
        m_refresh =
            QObject::connect(&LiveRefresh::instance(), &LiveRefresh::refreshed, m_timer.get(), [weak] {
                if (auto self = weak.lock()) {
                    self->tick();
                }
            });
        tick();
    }

    void cancel() {
        m_cancelled = true;
        QObject::disconnect(m_refresh);
        if (m_timer) {
            m_timer->stop();
            // It may be delivering the tick that led here.
            m_timer.release()->deleteLater();
        }
    }

private:
    void tick() {
        if (m_cancelled) {
            return;
        }
        spawn(read(this->shared_from_this(), ++m_started), QStringLiteral("polled cloud read"));
    }

    static QCoro::Task<> read(std::shared_ptr<LiveLoop> self, quint64 number) {
        std::optional<LiveRead<T>> result;
        std::exception_ptr error;
        try {
            result = co_await self->m_fetch();
        } catch (...) {
            error = std::current_exception();
        }
        if (self->m_cancelled || number < self->m_newestCompleted) {
            co_return;
        }
        self->m_newestCompleted = number;
        if (result) {
            if (self->m_lastSignature == result->signature) {
                co_return;
            }
            std::optional<T> value;
            try {
                value.emplace(result->value());
            } catch (...) {
                error = std::current_exception();
            }
            if (value) {
                self->m_lastSignature = result->signature;
                if (self->m_onValue) {
                    self->m_onValue(*value);
                }
                co_return;
            }
        }
        self->m_lastSignature.reset();
        if (self->m_onError) {
            self->m_onError(error);
        }
    }

    Fetch m_fetch;
    std::chrono::milliseconds m_every;
    std::shared_ptr<AppClock> m_clock;
    std::function<void(const T &)> m_onValue;
    std::function<void(std::exception_ptr)> m_onError;
    std::unique_ptr<ClockTimer> m_timer;
    QMetaObject::Connection m_refresh;
    std::optional<QString> m_lastSignature;
    quint64 m_started = 0;
    // The start number of the newest read that has completed.
    quint64 m_newestCompleted = 0;
    bool m_cancelled = false;
};
} // namespace detail

// A polled read; does nothing until it is listened to. Each listen() is an independent
// polling loop with its own memory of what it delivered.
template <typename T> class LiveStream {
public:
    using Fetch = typename detail::LiveLoop<T>::Fetch;

    LiveStream(Fetch fetch, std::chrono::milliseconds every, std::shared_ptr<AppClock> clock)
        : m_fetch(std::move(fetch))
        , m_every(every)
        , m_clock(std::move(clock)) {}

    // `onValue` may be called before listen() returns when the first read completes at once.
    LiveHandle listen(std::function<void(const T &)> onValue,
                      std::function<void(std::exception_ptr)> onError = {}) const {
        auto loop = std::make_shared<detail::LiveLoop<T>>(m_fetch, m_every, m_clock, std::move(onValue),
                                                          std::move(onError));
        LiveHandle handle(new int(0), [loop](int *p) {
            delete p;
            loop->cancel();
        });
        loop->start();
        return handle;
    }

    // One read without polling (a listener that takes the first value and stops).
    QCoro::Task<T> first() const {
        const Fetch fetch = m_fetch;
        LiveRead<T> read = co_await fetch();
        co_return read.value();
    }

    std::chrono::milliseconds interval() const { return m_every; }

private:
    Fetch m_fetch;
    std::chrono::milliseconds m_every;
    std::shared_ptr<AppClock> m_clock;
};

// Canonical signatures of read results: the exists flag and every field with its type (an
// integer 1 and a double 1.0 differ), maps by key; a query's documents in result order.
QString documentSignature(const DocumentSnapshot &snapshot);
QString querySignature(const QList<DocumentSnapshot> &documents);

namespace detail {
template <typename T>
QCoro::Task<LiveRead<T>> readDocument(std::shared_ptr<DocumentStore> store, QString path,
                                      std::function<T(const DocumentSnapshot &)> map) {
    auto reading = store->get(path);
    DocumentSnapshot snapshot = co_await std::move(reading);
    QString signature = documentSignature(snapshot);
    co_return LiveRead<T>{std::move(signature),
                          [snapshot = std::move(snapshot), map] { return map(snapshot); }};
}

template <typename T>
QCoro::Task<LiveRead<T>> readQuery(std::shared_ptr<DocumentStore> store, DocumentQuery query,
                                   std::function<T(const QList<DocumentSnapshot> &)> map) {
    auto reading = store->query(std::move(query));
    QList<DocumentSnapshot> documents = co_await std::move(reading);
    QString signature = querySignature(documents);
    co_return LiveRead<T>{std::move(signature),
                          [documents = std::move(documents), map] { return map(documents); }};
}
} // namespace detail

class LiveData {
public:
    static constexpr std::chrono::milliseconds defaultInterval = 20s;

    // Polls one document; a missing one is a valid read (the mapping decides what it means).
    template <typename T>
    static LiveStream<T> doc(std::shared_ptr<DocumentStore> store, QString path,
                             std::function<T(const DocumentSnapshot &)> map, std::chrono::milliseconds every,
                             std::shared_ptr<AppClock> clock) {
        return LiveStream<T>([store = std::move(store), path = std::move(path),
                              map = std::move(map)] { return detail::readDocument<T>(store, path, map); },
                             every, std::move(clock));
    }

    // Polls a query: all matching documents, with its order and limit.
    template <typename T>
    static LiveStream<T> query(std::shared_ptr<DocumentStore> store, DocumentQuery query,
                               std::function<T(const QList<DocumentSnapshot> &)> map,
                               std::shared_ptr<AppClock> clock,
                               std::chrono::milliseconds every = defaultInterval) {
        return LiveStream<T>([store = std::move(store), query = std::move(query),
                              map = std::move(map)] { return detail::readQuery<T>(store, query, map); },
                             every, std::move(clock));
    }

    // Every stream listened to at this moment reads again at once.
    static void refreshNow() { LiveRefresh::instance().fire(); }
};

} // namespace tavix::cloud
