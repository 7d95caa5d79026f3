#pragma once

#include "core/cloud/account_profile.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavix::account {

// Keeps one active device per account. After an interactive sign-in this device claims the
// account's session; when the profile later names another device, this one signs out with a
// notice. Guests are never claimed nor signed out. It checks after the first frame of its view
// and at every change of the profile.
class SessionGuardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    static inline const QString signedOutNotice =
        QStringLiteral("تم تسجيل الدخول إلى حسابك من جهاز آخر — سُجِّل خروجك من هذا الجهاز.");

    explicit SessionGuardController(QObject *parent = nullptr);
    explicit SessionGuardController(state::ProviderContainer &container, QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    bool signingOut() const { return m_signingOut; }
    // One check with the latest known profile (what the frame and the profile changes start).
    void check();

Q_SIGNALS:
    void viewChanged();

private:
    void attach(state::ProviderContainer *container);
    static QCoro::Task<> run(QPointer<SessionGuardController> self, std::optional<cloud::AccountProfile> profile);

    QPointer<state::ProviderContainer> m_container;
    QPointer<QQuickItem> m_view;
    std::optional<state::Subscription> m_subscription;
    bool m_signingOut = false;
};

} // namespace tavix::account
