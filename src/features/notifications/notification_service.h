#pragma once

// Public face: local notifications, raised by other features.

#include "core/state/provider_container.h"
#include "features/notifications/alert_channel.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tavix {
class AppClock;
class ClockTimer;
template <typename T> class SharedTask;
} // namespace tavix

namespace tavix::notifications {

// The one way to the desktop's notifications. Nothing here throws: a failure of the platform is
// printed to the console and swallowed.
class NotificationService {
public:
    virtual ~NotificationService() = default;

    // True when notifications can be shown. Only the first call asks the platform; every later
    // call answers the same.
    virtual QCoro::Task<bool> init() = 0;
    virtual QCoro::Task<> show(int id, QString title, QString body, AlertChannel channel) = 0;
    // Shows the notice at the instant `at`; a later schedule of the same id replaces it.
    virtual QCoro::Task<> scheduleOnce(QDateTime at, int id, QString title, QString body, AlertChannel channel) = 0;
    // Withdraws the notice of `id`, shown or scheduled.
    virtual QCoro::Task<> cancel(int id) = 0;
    virtual QCoro::Task<NotificationPermission> permissionStatus() = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
};

// Where the desktop has no notification service.
class NoopNotificationService final : public NotificationService {
public:
    QCoro::Task<bool> init() override;
    QCoro::Task<> show(int id, QString title, QString body, AlertChannel channel) override;
    QCoro::Task<> scheduleOnce(QDateTime at, int id, QString title, QString body, AlertChannel channel) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<NotificationPermission> permissionStatus() override;
    QCoro::Task<bool> requestPermission() override;
};

// Over the freedesktop notification server on the session bus. The server cannot show a notice
// later, so a schedule is a timer of the application's clock: a notice scheduled for a time the
// application is not running at is not shown.
class PlatformNotificationService final : public NotificationService,
                                          public std::enable_shared_from_this<PlatformNotificationService> {
public:
    static const QString appName;      // "تافكس برو"
    static const QString channelHint;  // the hint that carries the channel id

    PlatformNotificationService(QDBusConnection bus, std::shared_ptr<AppClock> clock);
    ~PlatformNotificationService() override;

    QCoro::Task<bool> init() override;
    QCoro::Task<> show(int id, QString title, QString body, AlertChannel channel) override;
    QCoro::Task<> scheduleOnce(QDateTime at, int id, QString title, QString body, AlertChannel channel) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<NotificationPermission> permissionStatus() override;
    QCoro::Task<bool> requestPermission() override;

private:
    QCoro::Task<bool> doInit();

    QDBusConnection m_bus;
    std::shared_ptr<AppClock> m_clock;
    std::unique_ptr<SharedTask<bool>> m_init;
    bool m_bodyMarkup = false;
    // The server's number of the notice last shown under each of our ids.
    QHash<int, uint> m_shown;
    QHash<int, std::shared_ptr<ClockTimer>> m_scheduled;
};

// Body text as a server that reads markup shows it literally.
QString escapeBodyMarkup(const QString &body);

// The session bus the notifications use; none where there is no session bus.
std::optional<QDBusConnection> buildNotificationBus(state::Ref &ref);
inline const state::Provider<std::optional<QDBusConnection>> notificationBusProvider{
    QStringLiteral("notificationBus"), buildNotificationBus};

// The application's notification service: the platform one over the session bus, the no-op one
// without a bus. Building it does not ask the server anything.
std::shared_ptr<NotificationService> buildNotificationService(state::Ref &ref);
inline const state::Provider<std::shared_ptr<NotificationService>> notificationServiceProvider{
    QStringLiteral("notificationService"), buildNotificationService};

} // namespace tavix::notifications
