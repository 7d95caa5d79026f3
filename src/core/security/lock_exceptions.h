#pragma once

#include "core/utils/app_exception.h"

#include <QString>

namespace tavix::security {

// A sensitive operation refused by the emergency lock: while it is on, or (pending) while its
// saved state is still being read. Carries the refused action's Arabic name.
class EmergencyLockedException : public AppException {
public:
    EmergencyLockedException(QString action, bool pending);
    const QString &action() const { return m_action; }
    bool pending() const { return m_pending; }

protected:
    EmergencyLockedException(QString action, bool pending, QString message);

private:
    QString m_action;
    bool m_pending;
};

// A write refused to a guest account. A kind of emergency-lock refusal, so a handler of those
// also receives it; its text is always the guest text.
class GuestModeException : public EmergencyLockedException {
public:
    explicit GuestModeException(QString action);
};

} // namespace tavix::security
