#include "core/security/lock_exceptions.h"

using namespace Qt::StringLiterals;

namespace tavix::security {

namespace {
QString lockedText(const QString &action, bool pending) {
    if (pending) {
        return u"جارٍ التحقق من حالة قفل الطوارئ — أعد المحاولة بعد لحظة"_s;
    }
    return u"قفل الطوارئ مفعّل — العملية \""_s + action + u"\" موقوفة"_s;
}
} // namespace

EmergencyLockedException::EmergencyLockedException(QString action, bool pending)
    : EmergencyLockedException(action, pending, lockedText(action, pending)) {}

EmergencyLockedException::EmergencyLockedException(QString action, bool pending, QString message)
    : AppException(std::move(message))
    , m_action(std::move(action))
    , m_pending(pending) {}

GuestModeException::GuestModeException(QString action)
    : EmergencyLockedException(std::move(action), false,
                               u"وضع الضيف للاستعراض فقط — أنشئ حساباً لاستخدام هذه الميزة"_s) {}

} // namespace tavix::security
