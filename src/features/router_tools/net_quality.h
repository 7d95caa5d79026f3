#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace tavix::db {
class Database;
}
namespace tavix::settings {
class SettingsStore;
}

namespace tavix::router_tools {

// One probe of the network quality monitor.
struct NetSample {
    QDateTime time; // when the probe started
    std::optional<qint64> latencyMs;
    bool reachable = false;
    bool online = false;
};

// A period without internet; open while `end` is none.
struct OutageRecord {
    QDateTime start;
    std::optional<QDateTime> end;

    OutageRecord closedAt(const QDateTime &time) const { return {start, time}; }
    // {"s": start ms, "e": end ms when ended}
    QJsonObject toJson() const;
    // None unless an object with an integer "s".
    static std::optional<OutageRecord> fromJson(const QJsonValue &value);
    bool operator==(const OutageRecord &) const = default;
};

// The bookkeeping of one opening of the monitor: the latency history for the sparkline, the
// availability over the intervals between samples (gaps over 30 s count nowhere), and the
// outages, the open one and the finished ones (stored history in front).
class NetQualityTracker {
public:
    static constexpr int maxLatencyPoints = 60;
    static constexpr int maxOutages = 100;
    static constexpr qint64 maxIntervalMs = 30000;

    explicit NetQualityTracker(QDateTime started);

    // True when an outage opened or closed.
    bool record(const NetSample &sample);
    double uptimePercent() const;
    // The open outage first, then the finished ones, newest first.
    QList<OutageRecord> outages() const;
    // The finished outages, oldest first.
    QList<OutageRecord> snapshotForStorage() const { return m_closed; }
    // Stored outages go in front of the finished ones; open ones are dropped.
    void addHistory(const QList<OutageRecord> &records);

    const QDateTime &started() const { return m_started; }
    const QList<double> &latencyHistory() const { return m_latency; }
    const std::optional<OutageRecord> &openOutage() const { return m_open; }
    int closedCount() const { return int(m_closed.size()); }
    const std::optional<NetSample> &lastSample() const { return m_last; }
    qint64 upMs() const { return m_upMs; }
    qint64 totalMs() const { return m_totalMs; }

private:
    QDateTime m_started;
    QList<double> m_latency;
    QList<OutageRecord> m_closed;
    std::optional<OutageRecord> m_open;
    qint64 m_upMs = 0;
    qint64 m_totalMs = 0;
    std::optional<QDateTime> m_lastTime;
    std::optional<bool> m_lastOnline;
    std::optional<NetSample> m_last;
};

// The finished outages of the active router, kept in its settings.
class OutageLogStore {
public:
    static inline const QString key = QStringLiteral("device.net_quality.log.v1");

    OutageLogStore(std::shared_ptr<settings::SettingsStore> store, std::shared_ptr<db::Database> db);

    // Oldest first; anything unreadable gives an empty log. A log left in the global settings
    // from before is moved to this router first.
    QCoro::Task<QList<OutageRecord>> load();
    // Keeps the newest 100; failures are dropped.
    QCoro::Task<> save(QList<OutageRecord> records);

    static QList<OutageRecord> decode(const QString &text);
    static QString encode(const QList<OutageRecord> &records);

private:
    std::shared_ptr<settings::SettingsStore> m_store;
    std::shared_ptr<db::Database> m_db;
};

} // namespace tavix::router_tools
