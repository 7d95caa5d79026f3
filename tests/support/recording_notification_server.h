#pragma once

// A notification server of our own on a test's private bus, recording what it is asked to show
// and close: register it as org.freedesktop.Notifications at /org/freedesktop/Notifications.

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tavix::test {

class RecordingNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString app;
        uint replaces;
        QString icon;
        QString title;
        QString body;
        QVariantMap hints;
        uint serverId;
    };

    // Whether the server says it shows markup in bodies.
    bool markup = false;
    QList<Notice> notices;
    QList<uint> closed;

    QStringList bodies() const {
        QStringList out;
        for (const Notice &notice : notices) {
            out << notice.body;
        }
        return out;
    }

public Q_SLOTS:
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("recorder");
    }
    QStringList GetCapabilities() {
        return markup ? QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                      : QStringList{QStringLiteral("body")};
    }
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &title, const QString &body,
                const QStringList &, const QVariantMap &hints, int) {
        const uint id = replaces != 0 ? replaces : ++m_next;
        notices.append({app, replaces, icon, title, body, hints, id});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }

private:
    uint m_next = 0;
};

} // namespace tavix::test
