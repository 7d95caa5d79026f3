#include "ui/kit/snack.h"

#include "ui/kit/kit_clock.h"

#include <QJSEngine>
#include <chrono>

namespace tavix::ui_kit {

AppSnack &AppSnack::instance() {
    static AppSnack *snack = new AppSnack();
    return *snack;
}

AppSnack *AppSnack::create(QQmlEngine *, QJSEngine *) {
    AppSnack *snack = &instance();
    QJSEngine::setObjectOwnership(snack, QJSEngine::CppOwnership);
    return snack;
}

AppSnack::AppSnack(QObject *parent)
    : QObject(parent) {}

void AppSnack::show(const QString &message, const QString &kind) {
    SnackKind parsed = SnackKind::Info;
    if (kind == QLatin1String("success")) {
        parsed = SnackKind::Success;
    } else if (kind == QLatin1String("error")) {
        parsed = SnackKind::Error;
    }
    show(message, parsed);
}

void AppSnack::show(const QString &message, SnackKind kind, int durationMs) {
    if (m_hosts == 0) {
        return;
    }
    // The timer belongs to the clock it was made on; a changed clock gets a new timer.
    if (!m_timer || m_timerClock != uiClock()) {
        m_timerClock = uiClock();
        m_timer = m_timerClock->createTimer();
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &ClockTimer::timeout, this, &AppSnack::hide);
    }
    m_timer->stop();
    m_message = message;
    m_kind = kind;
    m_visible = true;
    ++m_serial;
    m_timer->start(std::chrono::milliseconds(durationMs > 0 ? durationMs : snackDurationMs(kind)));
    Q_EMIT changed();
}

void AppSnack::hide() {
    if (m_timer) {
        m_timer->stop();
    }
    if (m_visible) {
        m_visible = false;
        Q_EMIT changed();
    }
}

void AppSnack::attachHost() {
    if (++m_hosts == 1) {
        Q_EMIT hostPresentChanged();
    }
}

void AppSnack::detachHost() {
    if (m_hosts > 0 && --m_hosts == 0) {
        hide();
        Q_EMIT hostPresentChanged();
    }
}

} // namespace tavix::ui_kit
