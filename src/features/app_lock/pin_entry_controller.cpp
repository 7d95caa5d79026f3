#include "features/app_lock/pin_entry_controller.h"

#include "core/utils/app_exception.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavix::app_lock {

PinEntryController::PinEntryController(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {}

void PinEntryController::submit(const QString &text) {
    if (m_busy) {
        return;
    }
    const QString pin = text.trimmed();
    if (pin.size() < 4) {
        m_errorText = u"أدخل 4 أرقام على الأقل"_s;
        Q_EMIT changed();
        return;
    }
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();
    spawn(run(pin), u"PIN entry"_s);
}

QCoro::Task<> PinEntryController::run(QString pin) {
    QPointer<PinEntryController> self(this);
    std::optional<QString> answer;
    try {
        answer = co_await m_handler(pin);
    } catch (...) {
        answer = userErrorText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    m_busy = false;
    m_errorText = answer.value_or(QString());
    Q_EMIT changed();
    Q_EMIT clearRequested(answer.has_value());
}

} // namespace tavix::app_lock
