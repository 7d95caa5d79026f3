/*
 * Samples the active router over time. Each background runner turn asks the sampler for a sample.
 * The sampler refuses guests, demo clients and pending-config clients, then reads the hotspot
 * sessions and the CPU load, each within requestLimit. The tracker turns each session's byte
 * counters into the bytes moved since the previous sample. The sample is stored in router_samples,
 * old rows are pruned, and the samples version is bumped. Report providers, one per range, rebuild
 * on that bump: they read hourly buckets grouped by local clock hour in SQL, fold those into days,
 * and for 24 hours also read the raw samples. The tracker's baseline is state shared across
 * samples and is reset whenever a sample cannot be taken, so the next sample starts from a fresh
 * baseline.
 */
#include "features/reports/usage_sampler.h"

#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/routers/active_router.h"
#include "core/security/guest_guard.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"
#include "infrastructure/mikrotik/hotspot_records.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "infrastructure/mikrotik/system_records.h"

#include <QCoro/QCoroSignal>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::reports {

namespace {

qint64 truncated(const QVariant &value) {
    return value.isNull() ? 0 : qint64(std::trunc(value.toDouble()));
}

// The start of the local clock hour of `at`, by the offset in force at that moment.
QDateTime hourStart(qint64 atMs) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(atMs);
    // The moment moved onto the local wall clock, using the offset in force at that moment itself.
    const qint64 local = atMs + qint64(at.offsetFromUtc()) * 1000;
    // The remainder is taken on local time, so a +5:30 offset still lands on the local hour's
    // start, and the double modulo keeps it non-negative before the epoch. With a +3 h offset and
    // 10:25 local, intoHour is 25 minutes and the result is 10:00 local.
    const qint64 intoHour = ((local % 3600000) + 3600000) % 3600000;
    return QDateTime::fromMSecsSinceEpoch(atMs - intoHour);
}

} // namespace

// ---- records ---------------------------------------------------------------------------------

UsageSample UsageSample::fromRow(const db::Row &row) {
    const QVariant router = row.value(u"router_id");
    const QVariant at = row.value(u"at");
    // Only router_id and at are strict: a row without a text router or an integer time throws
    // StateError. The other columns are lenient.
    if (router.typeId() != QMetaType::QString || at.typeId() != QMetaType::LongLong) {
        throw StateError(u"صف عيّنة استهلاك غير صالح"_s);
    }
    UsageSample sample;
    sample.routerId = router.toString();
    // The stored time is in milliseconds since the epoch.
    sample.at = QDateTime::fromMSecsSinceEpoch(at.toLongLong());
    sample.activeUsers = truncated(row.value(u"active_users"));
    sample.rxBytes = truncated(row.value(u"rx_bytes"));
    sample.txBytes = truncated(row.value(u"tx_bytes"));
    const QVariant cpu = row.value(u"cpu_load");
    // A null load leaves cpuLoad empty rather than 0, so a missing reading stays distinct from an
    // idle CPU.
    if (!cpu.isNull()) {
        sample.cpuLoad = qint64(std::trunc(cpu.toDouble()));
    }
    return sample;
}

// A value outside the three ranges gives an empty label.
QString usageRangeLabel(UsageRange range) {
    switch (range) {
    case UsageRange::day: return u"24 ساعة"_s;
    case UsageRange::week: return u"7 أيام"_s;
    case UsageRange::month: return u"30 يوماً"_s;
    }
    return {};
}

// A value outside the three ranges falls back to 24 hours.
std::chrono::seconds usageRangeSpan(UsageRange range) {
    switch (range) {
    case UsageRange::day: return 24h;
    case UsageRange::week: return 7 * 24h;
    case UsageRange::month: return 30 * 24h;
    }
    return 24h;
}

// Sums over the hourly buckets; with no buckets the total is 0.
qint64 UsageReport::totalRx() const {
    qint64 sum = 0;
    for (const UsageBucket &b : hourly) {
        sum += b.rx;
    }
    return sum;
}

qint64 UsageReport::totalTx() const {
    qint64 sum = 0;
    for (const UsageBucket &b : hourly) {
        sum += b.tx;
    }
    return sum;
}

// The highest bucket maximum; 0 when there are no buckets.
qint64 UsageReport::peakUsers() const {
    qint64 peak = 0;
    for (const UsageBucket &b : hourly) {
        peak = std::max(peak, b.maxUsers);
    }
    return peak;
}

// Groups buckets by the local hour of their start across every day and weights each bucket's
// average by its sample count. For hour 9 on two days, with avg 4 over 10 samples and avg 10 over
// 5 samples, the result is (40 + 50) / 15 = 6. Hours with no samples stay empty rather than 0.
std::array<std::optional<double>, 24> UsageReport::avgUsersByHourOfDay() const {
    std::array<double, 24> weighted{};
    std::array<qint64, 24> counts{};
    for (const UsageBucket &b : hourly) {
        const int hour = b.start.toLocalTime().time().hour();
        weighted[hour] += b.avgUsers * double(b.samples);
        counts[hour] += b.samples;
    }
    std::array<std::optional<double>, 24> out;
    for (int h = 0; h < 24; ++h) {
        if (counts[h] > 0) {
            out[h] = weighted[h] / double(counts[h]);
        }
    }
    return out;
}

QList<UsageBucket> UsageReport::daily() const {
    return UsageSamplesRepository::daily(hourly);
}

// ---- the tracker -----------------------------------------------------------------------------

std::pair<qint64, qint64> SessionBytesTracker::update(const QString &routerId,
                                                      const QList<mikrotik::ActiveHotspotUser> &sessions) {
    // Without a baseline for this router, either none at all or one from a different router, this
    // call only records the counters and returns {0, 0}.
    const bool first = !hasBaselineFor(routerId);
    QHash<QString, std::pair<qint64, qint64>> current;
    qint64 rx = 0;
    qint64 tx = 0;
    // A negative counter counts 0. With no earlier value, or with a value lower than before, the
    // whole current value counts. Otherwise only the growth counts: from 1000 to 1500 gives 500,
    // and from 1500 to 200 gives 200.
    const auto counted = [](qint64 now, std::optional<qint64> before) -> qint64 {
        if (now < 0) {
            return 0;
        }
        if (!before || now < *before) {
            return now; // a new session, or a counter that restarted
        }
        return now - *before;
    };
    for (const mikrotik::ActiveHotspotUser &s : sessions) {
        // The key joins id, user and MAC, so the same id with a different user or MAC counts as a
        // new session.
        const QString key = s.id + u'|' + s.user + u'|' + s.macAddress;
        // Every session is recorded, including on the first call, and becomes the next baseline.
        current.insert(key, {s.bytesIn, s.bytesOut});
        if (first) {
            continue;
        }
        const auto found = m_previous->constFind(key);
        const bool known = found != m_previous->constEnd();
        rx += counted(s.bytesIn, known ? std::optional<qint64>(found->first) : std::nullopt);
        tx += counted(s.bytesOut, known ? std::optional<qint64>(found->second) : std::nullopt);
    }
    // The baseline is replaced whole. Sessions that ended since the last call add nothing and are
    // forgotten.
    m_previous = std::move(current);
    m_routerId = routerId;
    return {rx, tx};
}

// A baseline counts only for the router it was taken on.
bool SessionBytesTracker::hasBaselineFor(const QString &routerId) const {
    return m_previous.has_value() && m_routerId == routerId;
}

void SessionBytesTracker::reset() {
    m_previous.reset();
    m_routerId.reset();
}

// ---- the repository --------------------------------------------------------------------------

UsageSamplesRepository::UsageSamplesRepository(std::shared_ptr<db::Database> database)
    : m_db(std::move(database)) {}

QCoro::Task<> UsageSamplesRepository::insert(UsageSample sample) const {
    const db::SqlArgs args = db::sqlArgs(sample.routerId, sample.at.toMSecsSinceEpoch(), sample.activeUsers,
                                         sample.rxBytes, sample.txBytes, sample.cpuLoad);
    // INSERT OR REPLACE: a sample that clashes with a stored row on a unique key replaces that row
    // instead of failing.
    co_await m_db->execute(u"INSERT OR REPLACE INTO router_samples"
                           u"(router_id, at, active_users, rx_bytes, tx_bytes, cpu_load) VALUES(?, ?, ?, ?, ?, ?)"_s,
                           args);
}

QCoro::Task<qint64> UsageSamplesRepository::prune(QDateTime now) const {
    // Times are compared in milliseconds, so keep.count() is used as a span in milliseconds. The
    // call returns how many rows were deleted.
    const qint64 cutoff = now.toMSecsSinceEpoch() - keep.count();
    const db::ExecResult result = co_await m_db->execute(u"DELETE FROM router_samples WHERE at < ?"_s, cutoff);
    co_return result.changes;
}

// Raw samples, oldest first. One malformed row throws from fromRow and fails the whole read.
QCoro::Task<QList<UsageSample>> UsageSamplesRepository::range(QString routerId, QDateTime since) const {
    const db::Rows rows = co_await m_db->query(
        u"SELECT router_id, at, active_users, rx_bytes, tx_bytes, cpu_load FROM router_samples "
        u"WHERE router_id = ? AND at >= ? ORDER BY at ASC"_s,
        routerId, since.toMSecsSinceEpoch());
    QList<UsageSample> out;
    out.reserve(qsizetype(rows.size()));
    for (const db::Row &row : rows) {
        out.append(UsageSample::fromRow(row));
    }
    co_return out;
}

// In the inner query, strftime('%s', …, 'localtime') gives the local wall time read as if it were
// UTC seconds. Subtracting at / 1000 leaves that row's offset, and adding it back in milliseconds
// before dividing by 3600000 numbers the local hour. Example: 01:15 UTC with a +2 h offset gives
// local 03:15, so h is the hour that starts at 03:00. AVG of cpu_load skips nulls and is null only
// when no sample in the hour had a load.
QCoro::Task<QList<UsageBucket>> UsageSamplesRepository::hourly(QString routerId, QDateTime since) const {
    // h numbers local clock hours; each row's local offset is the one in force at its own time
    // (as SQLite's 'localtime' gives it), not one offset for the whole query.
    const db::Rows rows = co_await m_db->query(
        u"SELECT h, COUNT(*) AS n, AVG(active_users) AS avg_u, MAX(active_users) AS max_u, "
        u"COALESCE(SUM(rx_bytes), 0) AS rx, COALESCE(SUM(tx_bytes), 0) AS tx, AVG(cpu_load) AS cpu, "
        u"MIN(at) AS first_at FROM (SELECT *, (at + (CAST(strftime('%s', at / 1000, 'unixepoch', 'localtime') "
        u"AS INTEGER) - at / 1000) * 1000) / 3600000 AS h FROM router_samples WHERE router_id = ? AND at >= ?) "
        u"GROUP BY h ORDER BY h ASC"_s,
        routerId, since.toMSecsSinceEpoch());
    QList<UsageBucket> out;
    out.reserve(qsizetype(rows.size()));
    for (const db::Row &row : rows) {
        UsageBucket bucket;
        // The start is rebuilt from the hour's earliest sample rather than from h.
        bucket.start = hourStart(row.integer(u"first_at"));
        bucket.samples = row.integer(u"n");
        // These guards turn an all-null column into 0 rather than failing the read.
        bucket.avgUsers = row.isNull(u"avg_u") ? 0 : row.real(u"avg_u");
        bucket.maxUsers = row.isNull(u"max_u") ? 0 : row.integer(u"max_u");
        bucket.rx = row.integer(u"rx");
        bucket.tx = row.integer(u"tx");
        // cpu is set only when some sample of the hour had a load.
        if (!row.isNull(u"cpu")) {
            bucket.cpu = row.real(u"cpu");
        }
        out.append(bucket);
    }
    co_return out;
}

// Folds hourly buckets into local calendar days, oldest first, since std::map keeps dates sorted.
// Averages are weighted by sample count again. CPU is weighted only by the samples of hours that
// had a load: 10 samples at 20 plus 5 samples without a load give 20, not 13.3.
QList<UsageBucket> UsageSamplesRepository::daily(const QList<UsageBucket> &hourly) {
    struct Day {
        qint64 samples = 0;
        double users = 0;
        qint64 maxUsers = 0;
        qint64 rx = 0;
        qint64 tx = 0;
        double cpu = 0;
        qint64 cpuSamples = 0;
    };
    std::map<QDate, Day> days;
    for (const UsageBucket &b : hourly) {
        Day &day = days[b.start.toLocalTime().date()];
        day.samples += b.samples;
        day.users += b.avgUsers * double(b.samples);
        day.maxUsers = std::max(day.maxUsers, b.maxUsers);
        day.rx += b.rx;
        day.tx += b.tx;
        if (b.cpu) {
            day.cpu += *b.cpu * double(b.samples);
            day.cpuSamples += b.samples;
        }
    }
    QList<UsageBucket> out;
    for (const auto &[date, day] : days) {
        UsageBucket bucket;
        // Each day's bucket starts at that date's local midnight.
        bucket.start = date.startOfDay();
        bucket.samples = day.samples;
        bucket.avgUsers = day.samples > 0 ? day.users / double(day.samples) : 0;
        bucket.maxUsers = day.maxUsers;
        bucket.rx = day.rx;
        bucket.tx = day.tx;
        if (day.cpuSamples > 0) {
            bucket.cpu = day.cpu / double(day.cpuSamples);
        }
        out.append(bucket);
    }
    return out;
}

// ---- time limits -----------------------------------------------------------------------------

namespace {

// Shared by the timer callback and drive. done lets only the first finisher settle the race.
// inTime is set only when the work finishes first, and error carries the work's exception.
struct Race {
    detail::Settled signal;
    bool done = false;
    bool inTime = false;
    std::exception_ptr error;
    std::unique_ptr<ClockTimer> timer;
};

// Holds the race alive until the work ends. If the work finishes after the timeout, its result and
// any exception are ignored.
QCoro::Task<> drive(std::shared_ptr<Race> race, QCoro::Task<> work) {
    std::exception_ptr error;
    try {
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    if (!race->done) {
        race->done = true;
        race->inTime = true;
        race->error = error;
        Q_EMIT race->signal.settled();
    }
}

} // namespace

// Answers true when the work ends within limit and false when the timer fires first. An exception
// from work that ended in time is rethrown here. On timeout the spawned work is left running on
// its own, and its late end no longer counts.
QCoro::Task<bool> endsWithin(std::shared_ptr<AppClock> clock, std::chrono::milliseconds limit, QCoro::Task<> work) {
    auto race = std::make_shared<Race>();
    race->timer = clock->createTimer();
    race->timer->setSingleShot(true);
    // The connection's context is the race's own signal object, so the connection goes away when
    // the race is destroyed. The raw pointer is used only while that connection exists.
    QObject::connect(race->timer.get(), &ClockTimer::timeout, &race->signal, [raw = race.get()] {
        if (!raw->done) {
            raw->done = true;
            Q_EMIT raw->signal.settled();
        }
    });
    race->timer->start(limit);
    spawn(drive(race, std::move(work)), u"usage sampler request"_s);
    // The work can settle before this point if it never suspends. The wait happens only while it
    // is still open, because the signal would not fire again.
    if (!race->done) {
        co_await qCoro(&race->signal, &detail::Settled::settled);
    }
    // Stops the timer so it cannot fire after the work has already won.
    race->timer->stop();
    if (race->error) {
        std::rethrow_exception(race->error);
    }
    co_return race->inTime;
}

// ---- the sampler -----------------------------------------------------------------------------

namespace {

// The results go through shared pointers because the raced tasks return nothing, and a read that
// ends after the timeout still has somewhere valid to write.
QCoro::Task<> readSessions(std::shared_ptr<mikrotik::MikroTikClient> client,
                           std::shared_ptr<QList<mikrotik::ActiveHotspotUser>> out) {
    *out = co_await client->getActiveUsers();
}

QCoro::Task<> readResource(std::shared_ptr<mikrotik::MikroTikClient> client,
                           std::shared_ptr<std::optional<mikrotik::RouterResource>> out) {
    *out = co_await client->getSystemResource();
}

} // namespace

UsageSampler::UsageSampler()
    : m_state(std::make_shared<State>()) {}

// Passes the shared state by pointer, so the sample works with the same tracker the runner keeps
// across turns.
QCoro::Task<std::optional<UsageSample>> UsageSampler::sampleNow(QPointer<state::ProviderContainer> container) {
    return sample(m_state, std::move(container));
}

QCoro::Task<UsageSample> UsageSampler::collect(std::shared_ptr<mikrotik::MikroTikClient> client, QString routerId,
                                               QDateTime now, std::shared_ptr<AppClock> clock) {
    return collectInto(m_state, std::move(client), std::move(routerId), std::move(now), std::move(clock));
}

QCoro::Task<UsageSample> UsageSampler::collectInto(std::shared_ptr<State> state,
                                                   std::shared_ptr<mikrotik::MikroTikClient> client, QString routerId,
                                                   QDateTime now, std::shared_ptr<AppClock> clock) {
    auto sessions = std::make_shared<QList<mikrotik::ActiveHotspotUser>>();
    // A timeout here throws StateError. An exception from the read itself comes back through
    // endsWithin.
    const bool read = co_await endsWithin(clock, requestLimit, readSessions(client, sessions));
    if (!read) {
        throw StateError(u"انتهت مهلة قراءة المتصلين"_s);
    }
    std::optional<qint64> cpu;
    auto resource = std::make_shared<std::optional<mikrotik::RouterResource>>();
    try {
        // A timeout or an empty resource leaves the load empty.
        if (co_await endsWithin(clock, requestLimit, readResource(client, resource)) && *resource) {
            cpu = (*resource)->cpuLoad;
        }
    } catch (...) {
        // Only the CPU load of this sample is lost.
    }
    // The tracker moves only once the session read has succeeded, so a timed-out read leaves the
    // baseline untouched here.
    const auto [rx, tx] = state->tracker.update(routerId, *sessions);
    UsageSample sample;
    sample.routerId = routerId;
    sample.at = now;
    // The active user count is the number of sessions read.
    sample.activeUsers = sessions->size();
    sample.rxBytes = rx;
    sample.txBytes = tx;
    sample.cpuLoad = cpu;
    co_return sample;
}

QCoro::Task<std::optional<UsageSample>> UsageSampler::sample(std::shared_ptr<State> state,
                                                             QPointer<state::ProviderContainer> container) {
    // With the container gone, nothing is sampled and the tracker is left as it is.
    if (!container) {
        co_return std::nullopt;
    }
    // Resetting for a guest means a later signed-in sample starts from a fresh baseline instead of
    // the counters of an old session list.
    if (container->read(security::guestGuardProvider)->isGuest()) {
        state->tracker.reset();
        co_return std::nullopt;
    }
    const std::shared_ptr<mikrotik::MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    const std::shared_ptr<mikrotik::MikroTikClient> inner = mikrotik::unwrapClient(client);
    // With no client, a demo client, or one that unwraps to a PendingConfigClient, no sample is
    // taken and the baseline is forgotten.
    if (!client || client->isDemo() || std::dynamic_pointer_cast<mikrotik::PendingConfigClient>(inner)) {
        state->tracker.reset();
        co_return std::nullopt;
    }
    const std::shared_ptr<AppClock> clock = container->read(appClockProvider);
    std::optional<UsageSample> taken;
    try {
        // Any failure reading the router id or collecting resets the baseline, so the next
        // sample's byte counts are not measured against stale counters.
        const QString routerId = co_await container->future(routers::activeRouterIdProvider);
        taken = co_await collectInto(state, client, routerId, clock->now(), clock);
    } catch (...) {
        state->tracker.reset();
        co_return std::nullopt;
    }
    try {
        // Checked again after the awaits, because the QPointer becomes null if the container was
        // destroyed while suspended.
        if (!container) {
            co_return std::nullopt;
        }
        const std::shared_ptr<UsageSamplesRepository> samples = container->read(usageSamplesRepositoryProvider);
        co_await samples->insert(*taken);
        const QDateTime now = taken->at;
        // Prunes on the first stored sample and then whenever more than pruneEvery (in seconds,
        // hence * 1000 against msecsTo) has passed. lastPrune is set before the prune runs, so a
        // failed prune waits for the next interval.
        if (!state->lastPrune || state->lastPrune->msecsTo(now) > qint64(pruneEvery.count()) * 1000) {
            state->lastPrune = now;
            co_await samples->prune(now);
        }
        if (!container) {
            co_return std::nullopt;
        }
        // Bumping the version makes providers watching it, such as the usage reports, rebuild.
        container->setState(usageSamplesVersionProvider, container->read(usageSamplesVersionProvider) + 1);
    } catch (...) {
        qWarning().noquote() << u"usage sampler: "_s + describeException(std::current_exception());
        co_return std::nullopt;
    }
    co_return taken;
}

// ---- the runner ------------------------------------------------------------------------------

namespace {

// Returns true on every turn, whether or not a sample was taken or the container was present.
QCoro::Task<bool> sampleTurn(std::shared_ptr<UsageSampler> sampler, runners::RunnerTurn turn) {
    state::ProviderContainer *container = turn.container();
    if (container) {
        co_await sampler->sampleNow(QPointer<state::ProviderContainer>(container));
    }
    co_return true;
}

} // namespace

runners::RunnerSchedule UsageSamplerRunner::defaultSchedule() {
    // No guest rule of its own: the sampler refuses a guest and forgets its baseline.
    return {name, runners::RunnerSchedule::Kind::periodic, 30s, 300s, /*skipsGuest=*/false};
}

UsageSamplerRunner::UsageSamplerRunner(state::ProviderContainer &container, QObject *parent)
    : UsageSamplerRunner(container, std::make_shared<UsageSampler>(), parent) {}

// The same sampler is captured by the turn callback and kept in m_sampler, so its tracker state
// carries over from turn to turn.
UsageSamplerRunner::UsageSamplerRunner(state::ProviderContainer &container, std::shared_ptr<UsageSampler> sampler,
                                       QObject *parent)
    : BackgroundRunner(defaultSchedule(),
                       [sampler](runners::RunnerTurn turn) { return sampleTurn(sampler, std::move(turn)); },
                       container, parent)
    , m_sampler(std::move(sampler)) {}

// ---- providers -------------------------------------------------------------------------------

std::shared_ptr<UsageSamplesRepository> buildUsageSamplesRepository(state::Ref &ref) {
    // Samples live in the application database given by dbProvider.
    return std::make_shared<UsageSamplesRepository>(ref.watch(db::dbProvider));
}

namespace {

// Every watched input (the samples version, the clock, the guest state, the active router and the
// repository) reruns the report when it changes. A guest gets an empty report. Only the 24-hour
// range also loads the raw samples, and the window is now minus the range's span.
QCoro::Task<UsageReport> buildUsageReport(state::Ref &ref, UsageRange range) {
    ref.watch(usageSamplesVersionProvider);
    const std::shared_ptr<AppClock> clock = ref.watch(appClockProvider);
    const bool guest = ref.watch(cloud::isGuestProvider);
    ref.watch(routers::activeRouterIdProvider);
    const std::shared_ptr<UsageSamplesRepository> samples = ref.watch(usageSamplesRepositoryProvider);
    QPointer<state::ProviderContainer> container(&ref.container());
    UsageReport report;
    if (guest) {
        co_return report;
    }
    const QDateTime since = clock->now().addSecs(-usageRangeSpan(range).count());
    const QString routerId = co_await container->future(routers::activeRouterIdProvider);
    report.hourly = co_await samples->hourly(routerId, since);
    if (range == UsageRange::day) {
        report.samples = co_await samples->range(routerId, since);
    }
    co_return report;
}

// Providers are only added and never erased, so the references handed out stay valid for the run.
std::map<UsageRange, std::unique_ptr<state::AsyncProvider<UsageReport>>> &reportProviders() {
    static std::map<UsageRange, std::unique_ptr<state::AsyncProvider<UsageReport>>> providers;
    return providers;
}

} // namespace

// Created on first request, labelled "usageReport:" followed by the range's number; later requests
// return the same object.
const state::AsyncProvider<UsageReport> &usageReportProvider(UsageRange range) {
    auto &providers = reportProviders();
    auto found = providers.find(range);
    if (found == providers.end()) {
        auto provider = std::make_unique<state::AsyncProvider<UsageReport>>(
            u"usageReport:%1"_s.arg(int(range)), [range](state::Ref &ref) { return buildUsageReport(ref, range); });
        found = providers.emplace(range, std::move(provider)).first;
    }
    return *found->second;
}

// Does nothing for a range never requested or not held by the container. The provider stays in the
// map for later reads.
void dropUsageReport(state::ProviderContainer &container, UsageRange range) {
    const auto &providers = reportProviders();
    const auto found = providers.find(range);
    if (found != providers.end() && container.exists(*found->second)) {
        container.invalidate(*found->second);
    }
}

} // namespace tavix::reports
