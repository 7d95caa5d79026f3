#include "ui/kit/relative_time.h"

#include "core/utils/formatters.h"
#include "ui/kit/kit_clock.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace tavix::ui_kit {

RelativeTime::RelativeTime(QObject *parent)
    : QObject(parent)
    , m_clock(uiClock())
    , m_timer(m_clock->createTimer()) {
    connect(m_timer.get(), &ClockTimer::timeout, this, &RelativeTime::rebuild);
    m_timer->start(std::chrono::seconds(30));
    rebuild();
}

RelativeTime::~RelativeTime() = default;

QString RelativeTime::textFor(const QString &prefix, const QDateTime &time, const QDateTime &now) {
    return prefix + (time.isValid() ? fmtRelative(time, now) : u"—"_s);
}

void RelativeTime::setTime(const QDateTime &time) {
    if (time != m_time) {
        m_time = time;
        Q_EMIT timeChanged();
        rebuild();
    }
}

void RelativeTime::setPrefix(const QString &prefix) {
    if (prefix != m_prefix) {
        m_prefix = prefix;
        Q_EMIT prefixChanged();
        rebuild();
    }
}

QString RelativeTime::tooltip() const {
    return m_time.isValid() ? fmtDateTime(m_time) : QString();
}

void RelativeTime::rebuild() {
    const QString text = textFor(m_prefix, m_time, m_clock->now());
    if (text != m_text) {
        m_text = text;
    }
    Q_EMIT textChanged();
}

} // namespace tavix::ui_kit
