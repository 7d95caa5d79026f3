#include "ui/theme/desktop_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

namespace tavix::theme {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Only a session bus that already runs: asking for one otherwise may start a bus daemon that
// outlives the program.
bool sessionBusRunning() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DesktopAppearance &DesktopAppearance::instance() {
    static DesktopAppearance *appearance = [] {
        auto *created = new DesktopAppearance();
        created->connectPortal();
        return created;
    }();
    return *appearance;
}

DesktopAppearance::DesktopAppearance(QObject *parent)
    : QObject(parent) {}

void DesktopAppearance::setPrefersDark(bool dark) {
    if (dark != m_prefersDark) {
        m_prefersDark = dark;
        Q_EMIT prefersDarkChanged();
    }
}

void DesktopAppearance::setReduceMotion(bool reduce) {
    if (reduce != m_reduceMotion) {
        m_reduceMotion = reduce;
        Q_EMIT reduceMotionChanged();
    }
}

bool DesktopAppearance::colorSchemeIsDark(const QVariant &value) {
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    return ok && scheme == 1;
}

bool DesktopAppearance::animationsMeanReduced(const QVariant &value) {
    const QVariant plain = unwrap(value);
    return plain.isValid() && plain.typeId() == QMetaType::Bool && !plain.toBool();
}

void DesktopAppearance::connectPortal() {
    if (!sessionBusRunning()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readSetting(appearanceGroup, colorSchemeKey);
    readSetting(interfaceGroup, animationsKey);
}

void DesktopAppearance::readSetting(const QString &group, const QString &key) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    call << group << key;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (!reply.isError()) {
            applySetting(group, key, reply.value().variant());
        }
    });
}

void DesktopAppearance::onSettingChanged(const QString &group, const QString &key,
                                         const QDBusVariant &value) {
    applySetting(group, key, value.variant());
}

void DesktopAppearance::applySetting(const QString &group, const QString &key, const QVariant &value) {
    if (group == appearanceGroup && key == colorSchemeKey) {
        setPrefersDark(colorSchemeIsDark(value));
    } else if (group == interfaceGroup && key == animationsKey) {
        setReduceMotion(animationsMeanReduced(value));
    }
}

} // namespace tavix::theme
