#pragma once

// Public face: the alert preferences and the alert rules' memory, with the providers the alerts
// settings screen and the application's settings screen read and raise.

#include "core/settings/settings_store.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace tavix::notifications {

// The date and time in the time zone of `like` (the clock's local time, or a test's UTC).
QDateTime sameZone(QDate date, QTime time, const QDateTime &like);
// `moment` as seen in the time zone of `like`.
QDateTime inZoneOf(const QDateTime &moment, const QDateTime &like);

// Which alerts the user wants and how they are tuned. Every switch is off until the user turns
// it on.
struct AlertSettings {
    bool muteAll = false;
    bool routerStatus = false;
    bool lowStock = false;
    bool dailySummary = false;
    bool cardExpiry = false;
    int cardExpiryLeadMinutes = 30; // at least 1
    int summaryHour = 22;           // 0..23, local time
    int summaryMinute = 0;          // 0..59

    static constexpr int defaultLeadMinutes = 30;

    // "H:MM" or "HH:MM" with ASCII digits, blanks allowed around; hour at most 23, minute below 60.
    static std::optional<std::pair<int, int>> parseTime(const std::optional<QString> &text);
    // Both numbers as two digits joined by ":" ("07:05").
    static QString formatTime(int hour, int minute);

    // `day`'s calendar date at the summary time, seconds zero, in `day`'s time zone.
    QDateTime summaryAt(const QDateTime &day) const;
    QString summaryTimeText() const { return formatTime(summaryHour, summaryMinute); }
    std::chrono::minutes cardExpiryLead() const { return std::chrono::minutes(cardExpiryLeadMinutes); }

    bool operator==(const AlertSettings &) const = default;
};

// What the alert rules already announced. The router check's counters and times are memory of
// the running application only; the rest is stored.
struct AlertState {
    std::optional<QString> routerKey;
    bool offlineNotified = false;
    std::optional<QDateTime> offlineNotifiedAt;
    int failures = 0;                          // not stored
    std::optional<QDateTime> firstFailureAt;   // not stored
    std::optional<QDateTime> lastCheckAt;      // not stored
    QMap<QString, QString> lowStock;           // profile -> day ("yyyy-MM-dd") of its notice
    std::optional<QString> summaryDay;         // the day whose summary was shown
    std::optional<qint64> summaryScheduled;    // ms since the epoch of the scheduled reminder
    QMap<QString, qint64> cardExpiry;          // user name -> ms since the epoch of its notice

    // Compact JSON, members in the stored order.
    QString encode() const;
    // Never fails: text that is absent, not a JSON object or holds a member of the wrong type
    // gives a fresh state, with nothing of the stored one kept.
    static AlertState decode(const std::optional<QString> &text);

    bool operator==(const AlertState &) const = default;
};

// The alert preferences and the rules' memory in the settings store. Failures of the store
// reach the caller (a guest cannot save).
class AlertSettingsRepository {
public:
    static inline const QString muteAllKey = QStringLiteral("alerts.mute_all");
    static inline const QString routerStatusKey = QStringLiteral("alerts.router_status");
    static inline const QString lowStockKey = QStringLiteral("alerts.low_stock");
    static inline const QString dailySummaryKey = QStringLiteral("alerts.daily_summary");
    static inline const QString cardExpiryKey = QStringLiteral("alerts.card_expiry");
    static inline const QString leadKey = QStringLiteral("alerts.card_expiry_lead_min");
    static inline const QString summaryTimeKey = QStringLiteral("alerts.summary_time");
    static inline const QString stateKey = QStringLiteral("device.alerts_state");

    explicit AlertSettingsRepository(std::shared_ptr<settings::SettingsStore> store)
        : m_store(std::move(store)) {}

    QCoro::Task<AlertSettings> load() const;
    QCoro::Task<> save(AlertSettings settings) const;
    QCoro::Task<std::optional<QString>> loadState() const;
    QCoro::Task<> saveState(QString json) const;

private:
    std::shared_ptr<settings::SettingsStore> m_store;
};

std::shared_ptr<AlertSettingsRepository> buildAlertSettingsRepository(state::Ref &ref);
// Over the application's settings store; rebuilt with it.
inline const state::Provider<std::shared_ptr<AlertSettingsRepository>> alertSettingsRepositoryProvider{
    QStringLiteral("alertSettingsRepository"), buildAlertSettingsRepository};

// Raised by one by whoever saved the alert settings, so every reader loads them again.
inline const state::StateProvider<int> alertSettingsVersionProvider{QStringLiteral("alertSettingsVersion"),
                                                                    [](state::Ref &) { return 0; }};

QCoro::Task<AlertSettings> buildAlertSettings(state::Ref &ref);
inline const state::AsyncProvider<AlertSettings> alertSettingsProvider{QStringLiteral("alertSettings"),
                                                                       buildAlertSettings};

// Raised by one each time the alerts settings screen closes; the settings screen takes over a
// low-stock threshold changed there.
inline const state::StateProvider<int> alertsScreenClosedProvider{QStringLiteral("alertsScreenClosed"),
                                                                  [](state::Ref &) { return 0; }};

} // namespace tavix::notifications
