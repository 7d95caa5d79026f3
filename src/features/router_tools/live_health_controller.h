/*
 * Declares the live health monitor. Every QML property is notified by the single changed signal
 * that poll emits. Plain getters expose the unformatted rates, user count and processor history.
 * The static helpers apply the colour and rate formats to any value, without an instance.
 */
#pragma once

#include "features/router_tools/polling_monitor.h"
#include "infrastructure/mikrotik/system_records.h"

#include <QColor>
#include <QDateTime>
#include <QVariantList>
#include <optional>

namespace tavix::router_tools {

// The live performance of the active router, read every 2 s: processor and memory, the speed of
// all hotspot users together (from the growth of their byte counters between polls, never below
// 0), the users online, and the router's uptime, board, version and free storage.
class LiveHealthController : public PollingMonitor {
    Q_OBJECT
    QML_ELEMENT
    // "demo", "online" or "offline".
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(bool hasResource READ hasResource NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString cpuText READ cpuText NOTIFY changed)
    Q_PROPERTY(QColor cpuColor READ cpuColor NOTIFY changed)
    Q_PROPERTY(double cpuFraction READ cpuFraction NOTIFY changed)
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY changed)
    Q_PROPERTY(QColor memoryColor READ memoryColor NOTIFY changed)
    Q_PROPERTY(double memoryFraction READ memoryFraction NOTIFY changed)
    Q_PROPERTY(QVariantList cpuPoints READ cpuPoints NOTIFY changed)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY changed)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY changed)
    // [{label, value}]
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY changed)
public:
    // Passed to PollingMonitor by the constructor as the poll interval.
    static constexpr std::chrono::milliseconds period{2000};
    // At the 2 s period, 40 points cover about 80 seconds.
    static constexpr int maxCpuPoints = 40;

    explicit LiveHealthController(QObject *parent = nullptr);
    explicit LiveHealthController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString pillTone() const;
    QString pillText() const;
    bool hasResource() const { return m_resource.has_value(); }
    QString errorText() const { return m_error; }
    QString cpuText() const;
    QColor cpuColor() const { return cpuColorOf(m_resource ? m_resource->cpuLoad : 0); }
    double cpuFraction() const;
    QString memoryText() const;
    QColor memoryColor() const;
    double memoryFraction() const;
    QVariantList cpuPoints() const;
    QString downloadText() const { return rateText(m_downloadRate); }
    QString uploadText() const { return rateText(m_uploadRate); }
    QVariantList infoRows() const;

    // The unformatted values behind downloadText, uploadText and the users row.
    double downloadRate() const { return m_downloadRate; }
    double uploadRate() const { return m_uploadRate; }
    int users() const { return m_users; }
    const QList<double> &cpuHistory() const { return m_cpu; }

    // At 85 or more the colour is bad, otherwise neutral.
    static QColor cpuColorOf(qint64 load);
    static QString rateText(double bytesPerSecond);

protected:
    QCoro::Task<> poll() override;

private:
    // Empty until the first successful resource read, then kept through later failures.
    std::optional<mikrotik::RouterResource> m_resource;
    QString m_error;
    int m_users = 0;
    double m_downloadRate = 0;
    double m_uploadRate = 0;
    // Byte-total baselines for the next rate. They are empty until a user read succeeds.
    std::optional<qint64> m_previousIn;
    std::optional<qint64> m_previousOut;
    // Time of the last poll whose resource read succeeded; it is the divisor base for the rates.
    std::optional<QDateTime> m_previousTime;
    // Oldest first, at most maxCpuPoints entries.
    QList<double> m_cpu;
};

} // namespace tavix::router_tools
