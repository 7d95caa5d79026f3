#pragma once

#include "features/router_tools/net_quality.h"
#include "features/router_tools/polling_monitor.h"

#include <QColor>
#include <QVariantList>
#include <optional>

namespace tavix::router_tools {

// The network quality monitor: a probe every 3 s (the router's answer time, then whether it has
// its internet), the availability and the outages since the screen opened, and the finished
// outages of earlier visits, kept per router for a real router and an account that is not a
// guest.
class NetQualityController : public PollingMonitor {
    Q_OBJECT
    QML_ELEMENT
    // "demo", "online" or "offline".
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString latencyText READ latencyText NOTIFY changed)
    Q_PROPERTY(QColor latencyColor READ latencyColor NOTIFY changed)
    Q_PROPERTY(QVariantList latencyPoints READ latencyPoints NOTIFY changed)
    Q_PROPERTY(double latencyTop READ latencyTop NOTIFY changed)
    Q_PROPERTY(QString availabilityText READ availabilityText NOTIFY changed)
    Q_PROPERTY(QColor availabilityColor READ availabilityColor NOTIFY changed)
    Q_PROPERTY(double availabilityFraction READ availabilityFraction NOTIFY changed)
    Q_PROPERTY(QString internetText READ internetText NOTIFY changed)
    Q_PROPERTY(QString sessionText READ sessionText NOTIFY changed)
    Q_PROPERTY(int outageCount READ outageCount NOTIFY changed)
    // [{icon, color, start, length, open}], the first 20.
    Q_PROPERTY(QVariantList outageRows READ outageRows NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds period{3000};

    explicit NetQualityController(QObject *parent = nullptr);
    explicit NetQualityController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString pillTone() const;
    QString pillText() const;
    bool errorShown() const;
    QString errorText() const { return m_error; }
    QString latencyText() const;
    QColor latencyColor() const;
    QVariantList latencyPoints() const;
    double latencyTop() const;
    QString availabilityText() const { return availabilityTextOf(m_tracker.uptimePercent()); }
    QColor availabilityColor() const { return availabilityColorOf(m_tracker.uptimePercent()); }
    double availabilityFraction() const { return m_tracker.uptimePercent() / 100.0; }
    QString internetText() const;
    QString sessionText() const;
    int outageCount() const;
    QVariantList outageRows() const;
    const NetQualityTracker &tracker() const { return m_tracker; }
    bool persists() const { return m_persist; }

    static QString availabilityTextOf(double percent);
    static QColor availabilityColorOf(double percent);

protected:
    QCoro::Task<> open() override;
    QCoro::Task<> poll() override;

private:
    NetQualityTracker m_tracker;
    QString m_error;
    bool m_persist = false;
    std::optional<OutageLogStore> m_store;
};

} // namespace tavix::router_tools
