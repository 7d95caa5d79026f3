/*
 * Keeps the record of one monitor session and the stored outage log. NetQualityTracker::record
 * takes samples in order. It credits each interval to total time, and to up time when the previous
 * sample was online. It then adds a latency point and opens or closes an outage when the online
 * flag changes. Closed outages are held oldest first and capped at maxOutages, with stored history
 * placed in front by addHistory. OutageLogStore turns that list into a compact JSON array of {s,
 * e} objects and back, dropping elements it cannot read.
 */
#include "features/router_tools/net_quality.h"

#include "core/settings/scope_move.h"
#include "core/settings/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

namespace {

// Accepts only a finite JSON number with no fractional part and magnitude at most 9.0e15, so 1.5,
// NaN or a string give none while 42.0 gives 42.
std::optional<qint64> integerOf(const QJsonValue &value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(number);
}

std::optional<QDateTime> momentOf(qint64 ms) {
    // Beyond the years 0..9999 the record is not a real moment.
    constexpr qint64 limit = 253402300799999LL;
    if (ms < -62135596800000LL || ms > limit) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

} // namespace

// An open outage is written without "e", which fromJson reads back as open.
QJsonObject OutageRecord::toJson() const {
    QJsonObject object{{u"s"_s, double(start.toMSecsSinceEpoch())}};
    if (end) {
        object.insert(u"e"_s, double(end->toMSecsSinceEpoch()));
    }
    return object;
}

// A missing or non-integer "e" leaves the record open, but an integer "e" outside the accepted
// range rejects the whole record.
std::optional<OutageRecord> OutageRecord::fromJson(const QJsonValue &value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const std::optional<qint64> start = integerOf(object.value(u"s"_s));
    if (!start) {
        return std::nullopt;
    }
    const std::optional<QDateTime> startAt = momentOf(*start);
    if (!startAt) {
        return std::nullopt;
    }
    OutageRecord record{*startAt, std::nullopt};
    if (const std::optional<qint64> end = integerOf(object.value(u"e"_s))) {
        record.end = momentOf(*end);
        if (!record.end) {
            return std::nullopt;
        }
    }
    return record;
}

NetQualityTracker::NetQualityTracker(QDateTime started)
    : m_started(std::move(started)) {}

// The interval is measured against the previous sample and credited by that sample's online flag
// before both are replaced. Example: online at 0 s, then offline at 3 s, adds 3000 ms to both
// total and up time. A further sample at 40 s adds nothing, since 37000 exceeds maxIntervalMs.
// Zero or negative gaps are skipped too.
bool NetQualityTracker::record(const NetSample &sample) {
    m_last = sample;
    if (m_lastTime) {
        const qint64 gap = m_lastTime->msecsTo(sample.time);
        if (gap > 0 && gap <= maxIntervalMs) {
            m_totalMs += gap;
            if (m_lastOnline.value_or(false)) {
                m_upMs += gap;
            }
        }
    }
    m_lastTime = sample.time;
    m_lastOnline = sample.online;
    m_latency << (sample.online ? double(sample.latencyMs.value_or(0)) : 0.0);
    while (m_latency.size() > maxLatencyPoints) {
        m_latency.removeFirst();
    }
    // Only transitions return true: online with an outage open closes it at this sample's time,
    // offline with none open starts one.
    if (sample.online) {
        if (!m_open) {
            return false;
        }
        m_closed << m_open->closedAt(sample.time);
        while (m_closed.size() > maxOutages) {
            m_closed.removeFirst();
        }
        m_open.reset();
        return true;
    }
    if (m_open) {
        return false;
    }
    m_open = OutageRecord{sample.time, std::nullopt};
    return true;
}

// With no credited interval, the result follows the last sample alone: 100 before any sample or
// when online, 0 when offline. Example: 27000 ms up of 30000 ms gives 90.
double NetQualityTracker::uptimePercent() const {
    if (m_totalMs > 0) {
        return std::clamp(double(m_upMs) / double(m_totalMs) * 100.0, 0.0, 100.0);
    }
    return !m_lastOnline || *m_lastOnline ? 100.0 : 0.0;
}

QList<OutageRecord> NetQualityTracker::outages() const {
    QList<OutageRecord> out;
    if (m_open) {
        out << *m_open;
    }
    for (auto it = m_closed.crbegin(); it != m_closed.crend(); ++it) {
        out << *it;
    }
    return out;
}

// Stored records go before the session's own, and trimming drops from the front. So 98 stored plus
// 5 session outages keep 100, losing the 3 oldest stored.
void NetQualityTracker::addHistory(const QList<OutageRecord> &records) {
    QList<OutageRecord> merged;
    for (const OutageRecord &record : records) {
        if (record.end) {
            merged << record;
        }
    }
    merged << m_closed;
    while (merged.size() > maxOutages) {
        merged.removeFirst();
    }
    m_closed = merged;
}

OutageLogStore::OutageLogStore(std::shared_ptr<settings::SettingsStore> store, std::shared_ptr<db::Database> db)
    : m_store(std::move(store))
    , m_db(std::move(db)) {}

QList<OutageRecord> OutageLogStore::decode(const QString &text) {
    if (text.trimmed().isEmpty()) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) {
        return {};
    }
    QList<OutageRecord> records;
    for (const QJsonValue &element : document.array()) {
        if (std::optional<OutageRecord> record = OutageRecord::fromJson(element)) {
            records << *record;
        }
    }
    return records;
}

QString OutageLogStore::encode(const QList<OutageRecord> &records) {
    QJsonArray array;
    // Starts where at most maxOutages of the newest remain: 130 records write indices 30 to 129.
    for (qsizetype i = std::max<qsizetype>(0, records.size() - NetQualityTracker::maxOutages); i < records.size(); ++i) {
        array << records.at(i).toJson();
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The shared store pointer is copied into the coroutine frame, so it stays held across the
// suspensions.
QCoro::Task<QList<OutageRecord>> OutageLogStore::load() {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    try {
        co_await settings::adoptGlobalSetting(m_db, store, key);
    } catch (...) {
        // The log of this router is read all the same.
    }
    try {
        const std::optional<QString> text = co_await store->get(key);
        co_return text ? decode(*text) : QList<OutageRecord>();
    } catch (...) {
        co_return QList<OutageRecord>();
    }
}

QCoro::Task<> OutageLogStore::save(QList<OutageRecord> records) {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    try {
        co_await store->set(key, encode(records));
    } catch (...) {
        // The log is a convenience; the monitor goes on without it.
    }
}

} // namespace tavix::router_tools
