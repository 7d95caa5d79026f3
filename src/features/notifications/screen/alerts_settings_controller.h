#pragma once

#include "core/state/provider_container.h"
#include "features/notifications/alert_channel.h"
#include "features/notifications/alert_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

#include <optional>
#include <vector>

namespace tavix::notifications {

// The alerts settings screen: the notification permission, the mute switch, the alert types
// with the low-stock threshold and the summary time, the card-expiry alert with its lead, and
// the test notice. Every change is saved as it is made; a failed save shows the earlier value
// again. Closing the screen tells the settings screen (alertsScreenClosedProvider).
class AlertsSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool guest READ guest NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Not a guest and not muted; the mute switch itself needs only an account that is no guest.
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool muteAll READ muteAll NOTIFY changed)
    Q_PROPERTY(bool routerStatus READ routerStatus NOTIFY changed)
    Q_PROPERTY(bool lowStock READ lowStock NOTIFY changed)
    Q_PROPERTY(bool dailySummary READ dailySummary NOTIFY changed)
    Q_PROPERTY(bool cardExpiry READ cardExpiry NOTIFY changed)
    Q_PROPERTY(int leadMinutes READ leadMinutes NOTIFY changed)
    Q_PROPERTY(int summaryHour READ summaryHour NOTIFY changed)
    Q_PROPERTY(int summaryMinute READ summaryMinute NOTIFY changed)
    Q_PROPERTY(QString summaryTimeText READ summaryTimeText NOTIFY changed)
    Q_PROPERTY(int threshold READ threshold NOTIFY changed)
    Q_PROPERTY(QString thresholdText READ thresholdText NOTIFY changed)
    Q_PROPERTY(QString leadText READ leadText NOTIFY changed)
    Q_PROPERTY(bool thresholdMinusEnabled READ thresholdMinusEnabled NOTIFY changed)
    Q_PROPERTY(bool leadMinusEnabled READ leadMinusEnabled NOTIFY changed)
    // The card-expiry section: the cloud configuration is loaded with "card_expiry_alert" on.
    Q_PROPERTY(bool extraShown READ extraShown NOTIFY changed)
    // "granted", "denied", "unknown", "unsupported", or empty before the first read.
    Q_PROPERTY(QString permission READ permission NOTIFY changed)
    Q_PROPERTY(QString permissionPill READ permissionPill NOTIFY changed)
    Q_PROPERTY(QString permissionLabel READ permissionLabel NOTIFY changed)
    Q_PROPERTY(bool allowShown READ allowShown NOTIFY changed)
    Q_PROPERTY(bool testEnabled READ testEnabled NOTIFY changed)
    // The last snack the screen showed.
    Q_PROPERTY(QString lastSnack READ lastSnack NOTIFY snack)
public:
    explicit AlertsSettingsController(QObject *parent = nullptr);
    explicit AlertsSettingsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~AlertsSettingsController() override;

    // Plus and minus of the low-stock threshold: steps of 1 up to 10, of 5 above.
    static int thresholdUp(int n) { return n < 10 ? n + 1 : n + 5; }
    static int thresholdDown(int n) { return n <= 10 ? n - 1 : n - 5; }

    bool loaded() const { return m_settings.has_value(); }
    QString loadError() const { return m_loadError.value_or(QString()); }
    bool guest() const;
    bool busy() const { return m_busy; }
    bool editable() const { return !guest() && m_settings && !m_settings->muteAll; }
    bool muteAll() const { return m_settings && m_settings->muteAll; }
    bool routerStatus() const { return m_settings && m_settings->routerStatus; }
    bool lowStock() const { return m_settings && m_settings->lowStock; }
    bool dailySummary() const { return m_settings && m_settings->dailySummary; }
    bool cardExpiry() const { return m_settings && m_settings->cardExpiry; }
    int leadMinutes() const { return m_settings ? m_settings->cardExpiryLeadMinutes : AlertSettings::defaultLeadMinutes; }
    int summaryHour() const { return m_settings ? m_settings->summaryHour : 22; }
    int summaryMinute() const { return m_settings ? m_settings->summaryMinute : 0; }
    QString summaryTimeText() const { return AlertSettings::formatTime(summaryHour(), summaryMinute()); }
    int threshold() const { return m_threshold; }
    QString thresholdText() const;
    QString leadText() const;
    bool thresholdMinusEnabled() const { return editable() && m_threshold > 0; }
    bool leadMinusEnabled() const { return editable() && leadMinutes() > 5; }
    bool extraShown() const;
    QString permission() const;
    QString permissionPill() const;
    QString permissionLabel() const;
    bool allowShown() const;
    bool testEnabled() const;
    QString lastSnack() const { return m_lastSnack; }

    Q_INVOKABLE void setMuteAll(bool on);
    Q_INVOKABLE void setRouterStatus(bool on);
    Q_INVOKABLE void setLowStock(bool on);
    Q_INVOKABLE void setDailySummary(bool on);
    Q_INVOKABLE void setCardExpiry(bool on);
    Q_INVOKABLE void setSummaryTime(int hour, int minute);
    Q_INVOKABLE void leadPlus();
    Q_INVOKABLE void leadMinus();
    Q_INVOKABLE void thresholdPlus();
    Q_INVOKABLE void thresholdMinus();
    Q_INVOKABLE void requestPermission();
    Q_INVOKABLE void sendTest();
    Q_INVOKABLE void refreshPermission();

    QCoro::Task<> load();
    QCoro::Task<> update(AlertSettings changed);
    QCoro::Task<> storeThreshold(int value);
    QCoro::Task<> runRequestPermission();
    QCoro::Task<> runSendTest();
    QCoro::Task<> runRefreshPermission();

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    void attach(state::ProviderContainer *container);
    void showSnack(const QString &text);
    bool mutable_() const { return !guest() && m_settings.has_value(); }

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::optional<AlertSettings> m_settings;
    int m_threshold = 20;
    std::optional<NotificationPermission> m_permission;
    std::optional<QString> m_loadError;
    bool m_busy = false;
    QString m_lastSnack;
};

} // namespace tavix::notifications
