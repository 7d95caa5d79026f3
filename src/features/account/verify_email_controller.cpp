/*
 * Runs the e-mail verification page. attach reads the signed-in address once and starts a poll
 * timer on the application clock whose timeouts spawn silent checks, while check and resend spawn
 * the manual coroutines. checkAndWait asks the auth service to reload and report verification; on
 * success it sets m_done, stops the poll and emits verified. resendAndWait sends a new mail and
 * starts a one-second ticker that counts m_cooldown down to zero. Each coroutine keeps a QPointer
 * to itself and touches nothing after an await once the controller is gone.
 */
#include "features/account/verify_email_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/account_ui.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace tavix::account {

VerifyEmailController::VerifyEmailController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

VerifyEmailController::VerifyEmailController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void VerifyEmailController::attach(state::ProviderContainer *container) {
    m_container = container;
    // With no container no timer is made, so pollActive stays false and both coroutines return at
    // once.
    if (!container) {
        return;
    }
    // An account with no current e-mail shows an empty address; it is read only here because the
    // property is CONSTANT.
    m_email = container->read(cloud::authServiceProvider)->currentEmail().value_or(QString());
    m_clock = container->read(appClockProvider);
    m_poll = m_clock->createTimer();
    // A silent check neither raises the checking flag nor shows a snack, so only a confirmed
    // address changes the page.
    connect(m_poll.get(), &ClockTimer::timeout, this,
            [this] { spawn(checkAndWait(/*silent=*/true), u"e-mail verification poll"_s); });
    m_poll->start(std::chrono::seconds(pollSeconds));
}

bool VerifyEmailController::pollActive() const {
    return m_poll && m_poll->isActive();
}

QString VerifyEmailController::resendText() const {
    // Zero or below gives the plain resend label; 42 gives the waiting label followed by "42" and
    // the seconds suffix.
    if (m_cooldown <= 0) {
        return u"إعادة إرسال الرسالة"_s;
    }
    return u"إعادة الإرسال بعد "_s + QString::number(m_cooldown) + u" ث"_s;
}

void VerifyEmailController::check() {
    spawn(checkAndWait(), u"e-mail verification check"_s);
}
void VerifyEmailController::resend() {
    spawn(resendAndWait(), u"verification e-mail"_s);
}

QCoro::Task<> VerifyEmailController::checkAndWait(bool silent) {
    // A manual check under way also skips a periodic one that falls due meanwhile.
    if (m_checking || m_done || !m_container) {
        co_return;
    }
    if (!silent) {
        m_checking = true;
        Q_EMIT changed();
    }
    // The controller may be destroyed while the reload is awaited; self is checked right after
    // each await.
    QPointer<VerifyEmailController> self(this);
    std::shared_ptr<cloud::AuthService> auth = m_container->read(cloud::authServiceProvider);
    try {
        const bool ok = co_await auth->reloadAndCheckVerified();
        if (!self) {
            co_return;
        }
        if (ok) {
            // Silent checks do not set m_checking, so two of them can overlap; m_done keeps
            // verified to one emission and stops the poll only once.
            if (!m_done) {
                m_done = true;
                m_poll->stop();
                Q_EMIT verified();
            }
        } else if (!silent) {
            showSnack(u"لم يُؤكَّد البريد بعد — افتح رسالة التأكيد واضغط الرابط"_s, true);
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        if (!silent) {
            showSnack(cloud::friendlyError(std::current_exception()), true);
        }
    }
    // The flag is cleared on both success and failure paths, so a failed manual check leaves the
    // button usable.
    if (!silent) {
        m_checking = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> VerifyEmailController::resendAndWait() {
    if (!m_container) {
        co_return;
    }
    QPointer<VerifyEmailController> self(this);
    std::shared_ptr<cloud::AuthService> auth = m_container->read(cloud::authServiceProvider);
    try {
        co_await auth->sendEmailVerification();
    } catch (...) {
        if (self) {
            showSnack(cloud::friendlyError(std::current_exception()), true);
        }
        // A failed send starts no cooldown, so the user can try again at once.
        co_return;
    }
    if (!self) {
        co_return;
    }
    showSnack(u"أُرسلت رسالة التأكيد من جديد — تحقق أيضاً من مجلد الرسائل غير المرغوبة"_s);
    // Each successful send restarts at cooldownSeconds with a new ticker; assigning m_ticker
    // destroys the previous timer, so only one ticker counts.
    m_cooldown = cooldownSeconds;
    m_ticker = m_clock->createTimer();
    connect(m_ticker.get(), &ClockTimer::timeout, this, &VerifyEmailController::tick);
    m_ticker->start(std::chrono::seconds(1));
    Q_EMIT changed();
}

void VerifyEmailController::tick() {
    // From 60, the sixtieth tick reaches 0; the clamp holds it there and stops the ticker, and
    // resendText falls back to the plain label.
    --m_cooldown;
    if (m_cooldown <= 0) {
        m_cooldown = 0;
        m_ticker->stop();
    }
    Q_EMIT changed();
}

void VerifyEmailController::signOut() {
    signOutInBackground(m_container);
}

} // namespace tavix::account
