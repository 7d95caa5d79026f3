/*
 * Turns the tracker's state into the texts, colours and rows of the network quality screen, and
 * runs the probes. On opening, a real router with a non-guest account gets its stored outage log
 * merged into the tracker. Each poll times a ping to the router, then asks about internet only if
 * the ping succeeded, and records the sample. When an outage opened or closed, the poll saves the
 * finished outages. Every property is recomputed from the tracker when changed is emitted.
 */
#include "features/router_tools/net_quality_controller.h"

#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/settings/settings_store.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "features/router_tools/internet_state.h"
#include "features/router_tools/monitor_colours.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

namespace {
// Uses the container's application clock when there is a container, so every time here follows
// that clock.
QDateTime nowOf(state::ProviderContainer *container) {
    return container ? container->read(appClockProvider)->now() : QDateTime::currentDateTime();
}
// Negative spans are shown as zero.
QString fmtSpan(qint64 ms) {
    return fmtDuration(std::chrono::milliseconds(std::max<qint64>(0, ms)));
}
} // namespace

NetQualityController::NetQualityController(QObject *parent)
    : NetQualityController(*state::viewContainer(), parent) {}

NetQualityController::NetQualityController(state::ProviderContainer &container, QObject *parent)
    : PollingMonitor(&container, u"net_quality"_s, period, parent)
    , m_tracker(nowOf(&container)) {}

QString NetQualityController::pillTone() const {
    if (demo()) {
        return u"demo"_s;
    }
    const auto &last = m_tracker.lastSample();
    return last && last->online ? u"online"_s : u"offline"_s;
}

QString NetQualityController::pillText() const {
    const QString tone = pillTone();
    if (tone == u"demo") {
        return u"وضع تجريبي — بيانات غير حقيقية"_s;
    }
    return tone == u"online" ? u"الإنترنت متصل • "_s + displayName() : u"الإنترنت منقطع — "_s + displayName();
}

bool NetQualityController::errorShown() const {
    const auto &last = m_tracker.lastSample();
    return !m_error.isEmpty() && !(last && last->reachable);
}

QString NetQualityController::latencyText() const {
    const auto &last = m_tracker.lastSample();
    if (last && last->reachable && last->latencyMs) {
        return QString::number(*last->latencyMs) + u" مللي ثانية"_s;
    }
    return u"لا استجابة"_s;
}

// No sample or an unreachable router is bad. Under 200 ms is good, anything else a warning. A
// reachable sample without latency counts as 0 ms, so good.
QColor NetQualityController::latencyColor() const {
    const auto &last = m_tracker.lastSample();
    if (!last || !last->reachable) {
        return monitor::bad;
    }
    return last->latencyMs.value_or(0) < 200 ? monitor::good : monitor::warning;
}

QVariantList NetQualityController::latencyPoints() const {
    QVariantList points;
    for (double point : m_tracker.latencyHistory()) {
        points << point;
    }
    return points;
}

// The scale never drops below 100: points of 40 ms top at 100, while a 250 ms spike tops at 250.
double NetQualityController::latencyTop() const {
    const QList<double> &history = m_tracker.latencyHistory();
    const double top = history.isEmpty() ? 0.0 : *std::max_element(history.cbegin(), history.cend());
    return std::max(100.0, top);
}

// From 99.95 up the value is rounded to a whole number, so 99.96 shows 100%, while 99.94 keeps one
// decimal as 99.9%.
QString NetQualityController::availabilityTextOf(double percent) {
    if (percent >= 99.95) {
        return QString::number(qRound(percent)) + u"%"_s;
    }
    return QString::number(percent, 'f', 1) + u"%"_s;
}

// Example: 95.0 falls between the thresholds, so warning.
QColor NetQualityController::availabilityColorOf(double percent) {
    return percent >= 99 ? monitor::good : percent >= 90 ? monitor::warning : monitor::bad;
}

QString NetQualityController::internetText() const {
    const auto &last = m_tracker.lastSample();
    return last && last->online ? u"متصل"_s : u"منقطع"_s;
}

QString NetQualityController::sessionText() const {
    return fmtSpan(m_tracker.started().msecsTo(nowOf(container())));
}

int NetQualityController::outageCount() const {
    return m_tracker.closedCount() + (m_tracker.openOutage() ? 1 : 0);
}

// Rows follow outages(): the open one first, then finished ones newest first, at most 20. An open
// outage's length runs to now.
QVariantList NetQualityController::outageRows() const {
    QVariantList rows;
    const QDateTime now = nowOf(container());
    const QList<OutageRecord> outages = m_tracker.outages();
    for (qsizetype i = 0; i < std::min<qsizetype>(20, outages.size()); ++i) {
        const OutageRecord &outage = outages.at(i);
        const QDateTime start = outage.start.toLocalTime();
        const QString startText = fmtDate(start) + u" "_s + pad2(start.time().hour()) + u":"_s +
                                  pad2(start.time().minute());
        const bool open = !outage.end.has_value();
        rows << QVariantMap{
            {u"icon"_s, open ? u"cloud_off"_s : u"cloud_done"_s},
            {u"color"_s, open ? monitor::bad : monitor::warning},
            {u"start"_s, startText},
            {u"length"_s, open ? u"مستمر ("_s + fmtSpan(outage.start.msecsTo(now)) + u")"_s
                               : fmtSpan(outage.start.msecsTo(*outage.end))},
            {u"open"_s, open}};
    }
    return rows;
}

// Persistence is decided once here. No client, a demo client or a guest account leaves m_persist
// false, so poll never saves. The alive flag is checked after the load, since the controller may
// be destroyed meanwhile.
QCoro::Task<> NetQualityController::open() {
    const std::shared_ptr<bool> alive = this->alive();
    QPointer<state::ProviderContainer> owner = container();
    if (!owner) {
        co_return;
    }
    const std::shared_ptr<mikrotik::MikroTikClient> router = client();
    m_persist = router && !router->isDemo() && !owner->read(cloud::isGuestProvider);
    if (!m_persist) {
        co_return;
    }
    m_store.emplace(owner->read(settings::settingsStoreProvider), owner->read(db::dbProvider));
    OutageLogStore store = *m_store;
    const QList<OutageRecord> stored = co_await store.load();
    if (*alive && !stored.isEmpty()) {
        m_tracker.addHistory(stored);
        Q_EMIT changed();
    }
}

// The sample time is taken before the ping, so intervals in the tracker run between probe starts.
// A failed ping leaves reachable and online false and keeps its error text.
QCoro::Task<> NetQualityController::poll() {
    const std::shared_ptr<bool> alive = this->alive();
    const std::shared_ptr<mikrotik::MikroTikClient> router = client();
    if (!router) {
        co_return;
    }
    NetSample sample;
    sample.time = nowOf(container());
    QElapsedTimer stopwatch;
    stopwatch.start();
    QString error;
    try {
        co_await router->ping();
        sample.latencyMs = stopwatch.elapsed();
        sample.reachable = true;
    } catch (...) {
        error = userErrorText(std::current_exception());
    }
    if (sample.reachable) {
        sample.online = co_await internetUp(router);
    }
    // After the suspensions, members are touched only if the controller still exists.
    if (!*alive) {
        co_return;
    }
    const bool outagesChanged = m_tracker.record(sample);
    m_error = error;
    markLoaded();
    Q_EMIT changed();
    // Saves only on an outage change, working from a copy of the store so the save does not rely
    // on the controller's member.
    if (outagesChanged && m_persist && m_store) {
        OutageLogStore store = *m_store;
        co_await store.save(m_tracker.snapshotForStorage());
    }
}

} // namespace tavix::router_tools
