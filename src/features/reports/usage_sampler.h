#pragma once

// Usage sampling: every five minutes one sample of the active router (connected hotspot users,
// the bytes their sessions moved since the previous sample, the CPU load), kept 90 days in
// router_samples and folded into hourly and daily buckets for the usage report.

#include "core/state/provider_container.h"
#include "domain/runners/background_runner.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace tavix {
class AppClock;
}
namespace tavix::db {
class Database;
class Row;
} // namespace tavix::db
namespace tavix::mikrotik {
class MikroTikClient;
struct ActiveHotspotUser;
} // namespace tavix::mikrotik

namespace tavix::reports {

// One row of router_samples.
struct UsageSample {
    QString routerId;
    QDateTime at;
    qint64 activeUsers = 0;
    qint64 rxBytes = 0;
    qint64 txBytes = 0;
    std::optional<qint64> cpuLoad;

    // Fails with a StateError when router_id is not text or at is not an integer.
    static UsageSample fromRow(const db::Row &row);
    bool operator==(const UsageSample &) const = default;
};

// One local hour, or one local day, of samples.
struct UsageBucket {
    QDateTime start;
    qint64 samples = 0;
    double avgUsers = 0;
    qint64 maxUsers = 0;
    qint64 rx = 0;
    qint64 tx = 0;
    std::optional<double> cpu;
};

enum class UsageRange { day, week, month };
QString usageRangeLabel(UsageRange range);
std::chrono::seconds usageRangeSpan(UsageRange range);

struct UsageReport {
    QList<UsageSample> samples; // only for the day range
    QList<UsageBucket> hourly;

    qint64 totalRx() const;
    qint64 totalTx() const;
    qint64 peakUsers() const;
    // The average of users in each local hour of the day over the range; none for an hour
    // without samples.
    std::array<std::optional<double>, 24> avgUsersByHourOfDay() const;
    QList<UsageBucket> daily() const;
};

// The byte counters of the sessions of the previous sample, of one router.
class SessionBytesTracker {
public:
    // The bytes in (rx) and out (tx) moved since the previous sample. The first sample of a
    // router only sets the baseline and moves nothing; a counter that went down restarted and
    // counts in full, as does a session not seen before.
    std::pair<qint64, qint64> update(const QString &routerId, const QList<mikrotik::ActiveHotspotUser> &sessions);
    bool hasBaselineFor(const QString &routerId) const;
    void reset();

private:
    std::optional<QHash<QString, std::pair<qint64, qint64>>> m_previous;
    std::optional<QString> m_routerId;
};

// Reads and writes router_samples.
class UsageSamplesRepository {
public:
    static constexpr std::chrono::milliseconds keep{std::chrono::seconds(7776000)}; // 90 days

    explicit UsageSamplesRepository(std::shared_ptr<db::Database> database);

    // A row of the same router and time is replaced.
    QCoro::Task<> insert(UsageSample sample) const;
    // Deletes the rows of every router older than 90 days before `now`.
    QCoro::Task<qint64> prune(QDateTime now) const;
    QCoro::Task<QList<UsageSample>> range(QString routerId, QDateTime since) const;
    // One bucket per local clock hour that has samples, oldest first. Each row is placed by its
    // own local offset, so the hours stay right across a change of daylight-saving time.
    QCoro::Task<QList<UsageBucket>> hourly(QString routerId, QDateTime since) const;
    static QList<UsageBucket> daily(const QList<UsageBucket> &hourly);

private:
    std::shared_ptr<db::Database> m_db;
};

// Takes the samples of one runner; its tracker and the time of the last pruning live as long
// as it does.
class UsageSampler {
public:
    static constexpr std::chrono::seconds requestLimit{25};
    static constexpr std::chrono::seconds pruneEvery{21600};

    UsageSampler();

    // One sample of the active router, stored; none for a guest, the demo client, a router whose
    // settings are not there, or a failed read. Never fails: storage failures are printed as
    // "usage sampler: " lines.
    QCoro::Task<std::optional<UsageSample>> sampleNow(QPointer<state::ProviderContainer> container);
    // Reads the sessions (failing when they cannot be read within the limit) and the CPU load
    // (none when it cannot), and works out the bytes since the previous sample.
    QCoro::Task<UsageSample> collect(std::shared_ptr<mikrotik::MikroTikClient> client, QString routerId,
                                     QDateTime now, std::shared_ptr<AppClock> clock);

    const SessionBytesTracker &tracker() const { return m_state->tracker; }

private:
    struct State {
        SessionBytesTracker tracker;
        std::optional<QDateTime> lastPrune;
    };
    static QCoro::Task<std::optional<UsageSample>> sample(std::shared_ptr<State> state,
                                                          QPointer<state::ProviderContainer> container);
    static QCoro::Task<UsageSample> collectInto(std::shared_ptr<State> state,
                                                std::shared_ptr<mikrotik::MikroTikClient> client, QString routerId,
                                                QDateTime now, std::shared_ptr<AppClock> clock);
    std::shared_ptr<State> m_state;
};

// The runner row of usage sampling: 30 s after start, then every 300 s of the application
// clock; a tick while a sample is still being taken is dropped. Whether a sample is taken is
// the sampler's decision (not for a guest or the demo client).
class UsageSamplerRunner : public runners::BackgroundRunner {
    Q_OBJECT
public:
    static inline const QString name = QStringLiteral("UsageSamplerRunner");
    static runners::RunnerSchedule defaultSchedule();

    explicit UsageSamplerRunner(state::ProviderContainer &container, QObject *parent = nullptr);

    const UsageSampler &sampler() const { return *m_sampler; }

private:
    UsageSamplerRunner(state::ProviderContainer &container, std::shared_ptr<UsageSampler> sampler,
                       QObject *parent);
    std::shared_ptr<UsageSampler> m_sampler;
};

std::shared_ptr<UsageSamplesRepository> buildUsageSamplesRepository(state::Ref &ref);
inline const state::Provider<std::shared_ptr<UsageSamplesRepository>> usageSamplesRepositoryProvider{
    QStringLiteral("usageSamplesRepository"), buildUsageSamplesRepository};

// Raised by one after every stored sample.
inline const state::StateProvider<int> usageSamplesVersionProvider{QStringLiteral("usageSamplesVersion"),
                                                                   [](state::Ref &) { return 0; }};

// The usage report of a range for the active router, worked out again after every stored
// sample; empty for a guest. A screen that stops showing a range drops it with dropUsageReport.
const state::AsyncProvider<UsageReport> &usageReportProvider(UsageRange range);
void dropUsageReport(state::ProviderContainer &container, UsageRange range);

namespace detail {
// Tells the waiter of a time-limited request that it is settled.
class Settled : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};
} // namespace detail

// Awaits `work` for at most `limit` of the clock's time: true when it ended in time (its error
// is rethrown), false when the time ran out (the work goes on and what it gives is dropped).
QCoro::Task<bool> endsWithin(std::shared_ptr<AppClock> clock, std::chrono::milliseconds limit, QCoro::Task<> work);

} // namespace tavix::reports
