/*
 * Polls the router's resources and hotspot users on the PollingMonitor timer. It keeps the
 * previous byte totals and time to derive rates, plus a rolling processor history for the chart.
 * Each poll reads resources first; if that read fails, only the error changes and the shown values
 * remain. The getters format the stored state for QML.
 */
#include "features/router_tools/live_health_controller.h"

#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "features/router_tools/monitor_colours.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

LiveHealthController::LiveHealthController(QObject *parent)
    : LiveHealthController(*state::viewContainer(), parent) {}

LiveHealthController::LiveHealthController(state::ProviderContainer &container, QObject *parent)
    : PollingMonitor(&container, u"router_health"_s, period, parent) {}

QString LiveHealthController::pillTone() const {
    if (demo()) {
        return u"demo"_s;
    }
    // A failed poll after a successful one keeps m_resource but sets m_error, so the tone turns
    // offline while the last numbers stay shown.
    return m_resource && m_error.isEmpty() ? u"online"_s : u"offline"_s;
}

QString LiveHealthController::pillText() const {
    const QString tone = pillTone();
    if (tone == u"demo") {
        return u"وضع تجريبي — بيانات غير حقيقية"_s;
    }
    return tone == u"online" ? u"متصل • "_s + displayName() : u"غير متصل — "_s + displayName();
}

QString LiveHealthController::cpuText() const {
    return QString::number(m_resource ? m_resource->cpuLoad : 0) + u"%"_s;
}

double LiveHealthController::cpuFraction() const {
    // For example, a load of 130 gives 1.0, and no resource gives 0.
    return std::clamp((m_resource ? double(m_resource->cpuLoad) : 0.0) / 100.0, 0.0, 1.0);
}

QColor LiveHealthController::cpuColorOf(qint64 load) {
    // The threshold is inclusive: 85 is bad, 84 is neutral.
    return load >= 85 ? monitor::bad : monitor::neutral;
}

QString LiveHealthController::memoryText() const {
    if (!m_resource) {
        return {};
    }
    // Used memory is total minus free.
    return fmtBytes(double(m_resource->totalMemory - m_resource->freeMemory)) + u" / "_s +
           fmtBytes(double(m_resource->totalMemory));
}

double LiveHealthController::memoryFraction() const {
    return m_resource ? std::clamp(m_resource->memoryUsage(), 0.0, 1.0) : 0.0;
}

QColor LiveHealthController::memoryColor() const {
    // Uses the same inclusive 85% threshold as the processor.
    return m_resource && m_resource->memoryUsage() >= 0.85 ? monitor::bad : monitor::neutral;
}

QVariantList LiveHealthController::cpuPoints() const {
    QVariantList points;
    for (double point : m_cpu) {
        points << point;
    }
    return points;
}

QString LiveHealthController::rateText(double bytesPerSecond) {
    return fmtBytes(bytesPerSecond) + u"/ث"_s;
}

QVariantList LiveHealthController::infoRows() const {
    if (!m_resource) {
        return {};
    }
    auto row = [](const QString &label, const QString &value) {
        return QVariantMap{{u"label"_s, label}, {u"value"_s, value}};
    };
    QVariantList rows{row(u"المتصلون الآن"_s, QString::number(m_users)), row(u"مدة التشغيل"_s, m_resource->uptime),
                      row(u"اللوحة"_s, m_resource->boardName), row(u"الإصدار"_s, m_resource->version)};
    // The storage row is added only when the router reports a total above 0.
    if (m_resource->totalHddSpace > 0) {
        rows << row(u"التخزين الحر"_s, fmtBytes(double(m_resource->freeHddSpace)));
    }
    return rows;
}

QCoro::Task<> LiveHealthController::poll() {
    const std::shared_ptr<bool> alive = this->alive();
    const std::shared_ptr<mikrotik::MikroTikClient> router = client();
    if (!router) {
        // Without a client the poll does nothing, not even mark itself loaded.
        co_return;
    }
    std::optional<mikrotik::RouterResource> resource;
    QString error;
    try {
        resource = co_await router->getSystemResource();
    } catch (...) {
        error = userErrorText(std::current_exception());
    }
    if (!*alive) {
        co_return;
    }
    // The resource read failed. The last resource, users, rates and history stay as they were.
    if (!resource) {
        m_error = error;
        markLoaded();
        Q_EMIT changed();
        co_return;
    }
    // Starts from the previous values. If the user read fails, users stay unchanged and the sums
    // equal the previous totals.
    int users = m_users;
    std::optional<qint64> sumIn = m_previousIn;
    std::optional<qint64> sumOut = m_previousOut;
    try {
        const QList<mikrotik::ActiveHotspotUser> active = co_await router->getActiveUsers();
        users = int(active.size());
        qint64 in = 0;
        qint64 out = 0;
        for (const mikrotik::ActiveHotspotUser &user : active) {
            in += user.bytesIn;
            out += user.bytesOut;
        }
        // The bytesIn total feeds the upload rate and the bytesOut total feeds the download rate
        // below.
        sumIn = in;
        sumOut = out;
    } catch (...) {
        // The counters stay as they were, so this poll's speed is 0.
    }
    if (!*alive) {
        co_return;
    }
    // Uses the app clock from the container when there is one, otherwise the system time.
    const QDateTime now = container() ? container()->read(appClockProvider)->now() : QDateTime::currentDateTime();
    // The first successful read only stores a baseline. For example, 1,000,000 then 1,500,000
    // bytes in, 2 s apart, gives 250,000 B/s upload. A zero or negative interval keeps the old
    // rates, and a total that shrinks gives 0.
    if (sumIn && sumOut && m_previousIn && m_previousOut && m_previousTime) {
        const double seconds = double(m_previousTime->msecsTo(now)) / 1000.0;
        if (seconds > 0) {
            m_uploadRate = std::max(0.0, double(*sumIn - *m_previousIn) / seconds);
            m_downloadRate = std::max(0.0, double(*sumOut - *m_previousOut) / seconds);
        }
    }
    m_resource = resource;
    m_users = users;
    m_previousIn = sumIn;
    m_previousOut = sumOut;
    m_previousTime = now;
    m_error.clear();
    // The history is capped at maxCpuPoints by dropping the oldest points.
    m_cpu << double(resource->cpuLoad);
    while (m_cpu.size() > maxCpuPoints) {
        m_cpu.removeFirst();
    }
    markLoaded();
    Q_EMIT changed();
}

} // namespace tavix::router_tools
