/*
 * Provides notifications through the freedesktop notification server on the D-Bus session bus,
 * plus a no-op variant for when there is no session bus. The platform service asks the server
 * once, through a shared initialisation task, whether it answers and whether it renders body
 * markup. Every other call awaits that answer first and does nothing when it was negative. Shown
 * notices map our id to the server's id so a repeat replaces the earlier notice and a cancel can
 * close it; scheduled notices are single-shot application timers keyed by our id.
 */
#include "features/notifications/notification_service.h"

#include "core/utils/app_clock.h"
#include "core/utils/shared_task.h"
#include "core/utils/tasks.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDebug>
#include <QVariantMap>

#include <QCoro/QCoroDBusPendingCall>

using namespace Qt::StringLiterals;

namespace tavix::notifications {

namespace {

const QString serviceName = u"org.freedesktop.Notifications"_s;
const QString objectPath = u"/org/freedesktop/Notifications"_s;

// The service name doubles as the interface name; only the object path differs.
QDBusMessage method(const QString &name) {
    return QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, name);
}

void report(const char *step, const QString &error) {
    qWarning().noquote() << u"notifications "_s + QLatin1StringView(step) + u": "_s + error;
}

QString errorOf(const QDBusMessage &reply) {
    return reply.errorName() + u" "_s + reply.errorMessage();
}

} // namespace

// Escapes in a single pass, so an ampersand added by an escape is never escaped again: a<b&c
// becomes a&lt;b&amp;c.
QString escapeBodyMarkup(const QString &body) {
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == u'&') {
            escaped += u"&amp;"_s;
        } else if (c == u'<') {
            escaped += u"&lt;"_s;
        } else if (c == u'>') {
            escaped += u"&gt;"_s;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// ---- no-op -------------------------------------------------------------------------------------

QCoro::Task<bool> NoopNotificationService::init() { co_return false; }
QCoro::Task<> NoopNotificationService::show(int, QString, QString, AlertChannel) { co_return; }
QCoro::Task<> NoopNotificationService::scheduleOnce(QDateTime, int, QString, QString, AlertChannel) { co_return; }
QCoro::Task<> NoopNotificationService::cancel(int) { co_return; }
// The no-op service completes every call at once; init and requestPermission answer false, and
// permission is unsupported.
QCoro::Task<NotificationPermission> NoopNotificationService::permissionStatus() {
    co_return NotificationPermission::unsupported;
}
QCoro::Task<bool> NoopNotificationService::requestPermission() { co_return false; }

// ---- the desktop's notification server --------------------------------------------------------

const QString PlatformNotificationService::appName = u"تافكس برو"_s;
const QString PlatformNotificationService::channelHint = u"x-tavix-channel"_s;

// m_init wraps doInit in a SharedTask, so the first init makes the calls to the server and every
// later or concurrent caller awaits the same result.
PlatformNotificationService::PlatformNotificationService(QDBusConnection bus, std::shared_ptr<AppClock> clock)
    : m_bus(std::move(bus))
    , m_clock(std::move(clock))
    , m_init(std::make_unique<SharedTask<bool>>([this] { return doInit(); })) {}

PlatformNotificationService::~PlatformNotificationService() = default;

QCoro::Task<bool> PlatformNotificationService::init() {
    const bool ready = co_await m_init->get();
    co_return ready;
}

// Only a reply to GetServerInformation is required. A failed or empty GetCapabilities reply leaves
// markup off and bodies plain.
QCoro::Task<bool> PlatformNotificationService::doInit() {
    if (!m_bus.isConnected()) {
        report("init", u"no session bus"_s);
        co_return false;
    }
    const QDBusPendingCall infoCall = m_bus.asyncCall(method(u"GetServerInformation"_s));
    const QDBusMessage info = co_await infoCall;
    if (info.type() != QDBusMessage::ReplyMessage) {
        report("init", errorOf(info));
        co_return false;
    }
    const QDBusPendingCall capabilitiesCall = m_bus.asyncCall(method(u"GetCapabilities"_s));
    const QDBusMessage capabilities = co_await capabilitiesCall;
    if (capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty()) {
        // When the server renders markup, show escapes the body so characters such as < appear
        // literally.
        m_bodyMarkup = capabilities.arguments().constFirst().toStringList().contains(u"body-markup"_s);
    }
    co_return true;
}

QCoro::Task<> PlatformNotificationService::show(int id, QString title, QString body, AlertChannel channel) {
    // The strong reference keeps the service alive across the awaits. This requires the service to
    // be owned by a shared_ptr, as the provider below builds it.
    const auto self = shared_from_this();
    const bool ready = co_await init();
    if (!ready) {
        co_return;
    }
    QDBusMessage notify = method(u"Notify"_s);
    QVariantMap hints;
    hints.insert(channelHint, channelDetails(channel).id);
    // Notify arguments in protocol order: app name; the id to replace, where 0 asks for a new
    // notice and otherwise it is the server id last returned for our id; no icon; summary; body;
    // no actions; hints carrying the channel id; and -1 for the server's default timeout.
    notify << appName << m_shown.value(id, 0u) << QString() << title
           << (m_bodyMarkup ? escapeBodyMarkup(body) : body) << QStringList() << hints << -1;
    const QDBusPendingCall call = m_bus.asyncCall(notify);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        report("show", errorOf(reply));
        co_return;
    }
    // The returned server id is kept so the next show or cancel of this id targets the same
    // notice.
    m_shown.insert(id, reply.arguments().constFirst().toUInt());
}

QCoro::Task<> PlatformNotificationService::scheduleOnce(QDateTime at, int id, QString title, QString body,
                                                        AlertChannel channel) {
    const auto self = shared_from_this();
    const bool ready = co_await init();
    if (!ready) {
        co_return;
    }
    // The delay is measured against the application's clock. A time already reached, with a delay
    // of 0 or below, is reported and dropped rather than shown at once.
    const qint64 delay = at.toUTC().toMSecsSinceEpoch() - m_clock->nowMs();
    if (delay <= 0) {
        report("schedule", u"the time "_s + at.toUTC().toString(Qt::ISODateWithMs) + u" has passed"_s);
        co_return;
    }
    std::shared_ptr<ClockTimer> timer = m_clock->createTimer();
    timer->setSingleShot(true);
    // The timer holds only a weak reference, so a pending schedule does not keep the service
    // alive; if the service is gone when the timer fires, nothing is shown.
    const std::weak_ptr<PlatformNotificationService> weak = self;
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [weak, id, title, body, channel] {
        const auto service = weak.lock();
        if (!service) {
            return;
        }
        // The entry is removed before showing, so a later cancel finds no pending timer for this
        // id.
        service->m_scheduled.remove(id);
        spawn(service->show(id, title, body, channel), u"scheduled notice"_s);
    });
    timer->start(std::chrono::milliseconds(delay));
    // Replacing an earlier schedule of this id stops its timer.
    m_scheduled.insert(id, std::move(timer));
}

QCoro::Task<> PlatformNotificationService::cancel(int id) {
    const auto self = shared_from_this();
    const bool ready = co_await init();
    if (!ready) {
        co_return;
    }
    // A pending schedule is stopped first. The shown entry is erased before the close call is
    // awaited, so the id is forgotten even when the server refuses.
    m_scheduled.remove(id);
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end()) {
        co_return;
    }
    const uint serverId = shown.value();
    m_shown.erase(shown);
    QDBusMessage close = method(u"CloseNotification"_s);
    close << serverId;
    const QDBusPendingCall call = m_bus.asyncCall(close);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        report("cancel", errorOf(reply));
    }
}

QCoro::Task<NotificationPermission> PlatformNotificationService::permissionStatus() {
    const bool ready = co_await init();
    // The freedesktop server has no permission step, so a reachable server counts as granted.
    co_return ready ? NotificationPermission::granted : NotificationPermission::unsupported;
}

QCoro::Task<bool> PlatformNotificationService::requestPermission() {
    const bool ready = co_await init();
    co_return ready;
}

// ---- providers ---------------------------------------------------------------------------------

std::optional<QDBusConnection> buildNotificationBus(state::Ref &) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    return bus;
}

std::shared_ptr<NotificationService> buildNotificationService(state::Ref &ref) {
    const std::optional<QDBusConnection> bus = ref.watch(notificationBusProvider);
    if (!bus) {
        // One shared no-op instance serves every build that has no bus.
        static const auto none = std::make_shared<NoopNotificationService>();
        return none;
    }
    return std::make_shared<PlatformNotificationService>(*bus, ref.watch(appClockProvider));
}

} // namespace tavix::notifications
