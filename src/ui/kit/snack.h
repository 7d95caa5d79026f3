#pragma once

#include "core/utils/app_clock.h"
#include "ui/kit/kit_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace tavix::ui_kit {

// The snack bar of the window: one message at a time. A new message replaces the one shown and
// gets its kind's full time (info and success 3.5 s, error 5 s). Only a placed SnackHost shows
// it; without one the messages go nowhere.
class AppSnack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int kind READ kindIndex NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    Q_PROPERTY(bool hostPresent READ hostPresent NOTIFY hostPresentChanged)
public:
    enum Kind { Info, Success, Error };
    Q_ENUM(Kind)

    static AppSnack &instance();
    static AppSnack *create(QQmlEngine *, QJSEngine *);

    // "info", "success" or "error" (anything else: info).
    Q_INVOKABLE void show(const QString &message, const QString &kind = QStringLiteral("info"));
    // With a duration of its own (ms) instead of the kind's.
    void show(const QString &message, SnackKind kind, int durationMs = 0);
    Q_INVOKABLE void hide();

    // A SnackHost announces itself while it is placed.
    Q_INVOKABLE void attachHost();
    Q_INVOKABLE void detachHost();

    bool visible() const { return m_visible; }
    QString message() const { return m_message; }
    SnackKind kind() const { return m_kind; }
    int kindIndex() const { return int(m_kind); }
    int serial() const { return m_serial; }
    bool hostPresent() const { return m_hosts > 0; }

Q_SIGNALS:
    void changed();
    void hostPresentChanged();

private:
    explicit AppSnack(QObject *parent = nullptr);

    std::unique_ptr<ClockTimer> m_timer;
    std::shared_ptr<AppClock> m_timerClock;
    bool m_visible = false;
    QString m_message;
    SnackKind m_kind = SnackKind::Info;
    int m_serial = 0;
    int m_hosts = 0;
};

} // namespace tavix::ui_kit
