#pragma once

// Public face: the alert rules, driven by the alerts runner, and the test notice the alerts
// settings screen sends.

#include "features/dashboard/low_stock.h"
#include "features/notifications/alert_settings.h"
#include "features/notifications/notification_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace tavix::notifications {

// A router user whose card ends at `expiresAt`.
struct ExpiringCard {
    QString username;
    QString label;
    QDateTime expiresAt;
};

// The sales of a day, for its summary.
struct DailySales {
    qint64 sales = 0;
    qint64 cards = 0;
    double revenue = 0;
};

// The sales in [from, to).
using SalesLoader = std::function<QCoro::Task<DailySales>(QDateTime from, QDateTime to)>;

// When an unreachable router is worth a notice, and for how long a return is still news.
struct AlertTuning {
    int failuresBeforeOffline = 3;
    std::chrono::seconds minOutage{45};
    std::chrono::seconds offlineRepeat{600};
    std::chrono::seconds backOnlineWindow{86400};
};

// The rules that turn observations into notices. It reads no provider: the runner hands in what
// it gathered, one rule at a time, and stores the state whenever `dirty()` says it changed.
class AlertsEngine {
public:
    AlertsEngine(std::shared_ptr<NotificationService> service, AlertState state, AlertTuning tuning = {});

    const AlertState &state() const { return m_state; }
    AlertState &state() { return m_state; }
    bool dirty() const { return m_dirty; }
    void markSaved() { m_dirty = false; }

    // One router status seen at `at`; true when it posted a notice.
    QCoro::Task<bool> onRouterCheck(QDateTime at, bool online, QString routerKey, QString routerName,
                                    AlertSettings settings);
    // Notices posted for profiles below `threshold`, each at most once a local day.
    QCoro::Task<int> onLowStock(QList<dashboard::ProfileStock> stock, QDateTime now, AlertSettings settings,
                                int threshold);
    // True when the day's summary was shown now; keeps the next reminder scheduled. A failure
    // of `sales` ends the rule before anything is shown or recorded.
    QCoro::Task<bool> onDailySummary(QString currency, SalesLoader sales, QDateTime now, AlertSettings settings);
    // Notices posted for cards that end within `lead` from `now`.
    QCoro::Task<int> onCardExpiry(QList<ExpiringCard> cards, std::chrono::minutes lead, QDateTime now);

    static QString summaryBody(const DailySales &sales, const QString &currency);
    static QCoro::Task<> sendTest(std::shared_ptr<NotificationService> service);

private:
    std::shared_ptr<NotificationService> m_service;
    AlertState m_state;
    AlertTuning m_tuning;
    bool m_dirty = false;
};

} // namespace tavix::notifications
