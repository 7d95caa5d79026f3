#include "core/security/emergency_lock_controller.h"

#include "core/cloud/account.h"
#include "core/security/emergency_lock.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"

using namespace Qt::StringLiterals;

namespace tavix::security {

namespace {
QPointer<state::ProviderContainer> &currentContainer() {
    static QPointer<state::ProviderContainer> container;
    return container;
}
} // namespace

void EmergencyLockController::setContainer(state::ProviderContainer *container) {
    currentContainer() = container;
}

EmergencyLockController::EmergencyLockController(QObject *parent)
    : QObject(parent) {
    try {
        m_lock = emergencyLock();
    } catch (...) {
        m_errorText = userErrorText(std::current_exception()); // the database is not open yet
    }
    if (m_lock) {
        connect(m_lock.get(), &EmergencyLock::stateChanged, this, &EmergencyLockController::changed);
    }
}

std::shared_ptr<EmergencyLock> EmergencyLockController::emergencyLock() const {
    if (!currentContainer()) {
        throw StateError(u"قاعدة البيانات لم تُفتح بعد"_s);
    }
    return currentContainer()->read(emergencyLockProvider);
}

bool EmergencyLockController::locked() const {
    return m_lock && m_lock->state().locked;
}

QString EmergencyLockController::title() const {
    return locked() ? u"قفل الطوارئ مفعّل"_s : u"قفل الطوارئ"_s;
}

QString EmergencyLockController::subtitle() const {
    if (!locked()) {
        return u"يوقف العمليات الحساسة فوراً عند الاشتباه بمشكلة؛ يُسجَّل في سجل التدقيق"_s;
    }
    QString text = u"موقوف: التوليد، البيع، الحذف، الإلغاء، شحن الرصيد، أوامر الراوتر"_s;
    const QString &reason = m_lock->state().reason;
    if (!reason.isEmpty()) {
        text += u" • "_s + reason;
    }
    return text;
}

QString EmergencyLockController::lockDialogTitle() {
    return u"تفعيل قفل الطوارئ؟"_s;
}
QString EmergencyLockController::lockDialogText() {
    return u"سيتم إيقاف: توليد الدفعات، البيع، الإلغاء، الحذف، شحن الأرصدة، وأوامر الراوتر (فصل/TTL). "
           "المراقبة والقراءة تبقى متاحة.\nيُسجَّل الحدث في سجل التدقيق."_s;
}
QString EmergencyLockController::reasonLabel() {
    return u"السبب (اختياري)"_s;
}
QString EmergencyLockController::cancelText() {
    return u"إلغاء"_s;
}
QString EmergencyLockController::confirmLockText() {
    return u"تفعيل القفل"_s;
}
QString EmergencyLockController::unlockDialogTitle() {
    return u"إلغاء قفل الطوارئ؟"_s;
}
QString EmergencyLockController::unlockDialogText() {
    return u"ستعود كل العمليات للعمل. يُسجَّل الحدث في سجل التدقيق."_s;
}
QString EmergencyLockController::keepLockedText() {
    return u"إبقاء القفل"_s;
}
QString EmergencyLockController::confirmUnlockText() {
    return u"إلغاء القفل"_s;
}

bool EmergencyLockController::requestLock() {
    return m_lock && !(currentContainer() && cloud::blockGuest(*currentContainer()));
}

bool EmergencyLockController::requestUnlock() {
    return requestLock();
}

void EmergencyLockController::confirmLock(const QString &reason) {
    spawn(run(true, reason.trimmed()), u"emergency lock"_s);
}

void EmergencyLockController::confirmUnlock() {
    spawn(run(false, QString()), u"emergency unlock"_s);
}

QCoro::Task<> EmergencyLockController::run(bool lock, QString reason) {
    QPointer<EmergencyLockController> self(this);
    std::shared_ptr<EmergencyLock> emergency = m_lock;
    if (!emergency) {
        co_return;
    }
    m_busy = true;
    m_errorText.clear();
    Q_EMIT changed();
    QString error;
    try {
        if (lock) {
            co_await emergency->lock(reason);
        } else {
            co_await emergency->unlock();
        }
    } catch (...) {
        error = userErrorText(std::current_exception());
    }
    if (self) {
        self->m_busy = false;
        self->m_errorText = error;
        Q_EMIT self->changed();
    }
}

} // namespace tavix::security
