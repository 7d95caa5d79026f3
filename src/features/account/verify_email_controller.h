#pragma once

#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tavix::account {

// The e-mail verification page: a silent check every 5 s from the moment it is shown, the
// manual check, the re-send with its 60 s cooldown counted down every second on the
// application clock, and sign-out. `verified` is emitted once the e-mail is confirmed.
class VerifyEmailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(int cooldown READ cooldown NOTIFY changed)
    Q_PROPERTY(QString resendText READ resendText NOTIFY changed)
public:
    static constexpr int pollSeconds = 5;
    static constexpr int cooldownSeconds = 60;

    explicit VerifyEmailController(QObject *parent = nullptr);
    explicit VerifyEmailController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString email() const { return m_email; }
    bool checking() const { return m_checking; }
    int cooldown() const { return m_cooldown; }
    QString resendText() const;
    bool pollActive() const;

    Q_INVOKABLE void check();
    Q_INVOKABLE void resend();
    Q_INVOKABLE void signOut();

    QCoro::Task<> checkAndWait(bool silent = false);
    QCoro::Task<> resendAndWait();

Q_SIGNALS:
    void changed();
    void verified();

private:
    void attach(state::ProviderContainer *container);
    void tick();

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<AppClock> m_clock;
    std::unique_ptr<ClockTimer> m_poll;
    std::unique_ptr<ClockTimer> m_ticker;
    QString m_email;
    int m_cooldown = 0;
    bool m_checking = false;
    bool m_done = false;
};

} // namespace tavix::account
