#pragma once

#include "infrastructure/mikrotik/client/forwarding_client.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::security {
class EmergencyLock;
}

namespace tavix::mikrotik {

// The application-wide client: every operation that writes to the router passes the emergency
// lock first (which also refuses guests), naming the action; reads go straight through. A
// refused write never reaches the inner client.
class LockGuardedMikroTikClient final : public ForwardingMikroTikClient {
public:
    using LockSource = std::function<std::shared_ptr<security::EmergencyLock>()>;
    static inline const QString commandAction = QStringLiteral("تنفيذ أمر على الراوتر");

    LockGuardedMikroTikClient(std::shared_ptr<MikroTikClient> inner, LockSource lock);

    const std::shared_ptr<MikroTikClient> &inner() const { return m_inner; }
    // Whether a typed command may change the router: anything but a verb known to only read
    // (print, get, getall) without a file to write.
    static bool changesState(const QString &path, const std::optional<TextRow> &params = std::nullopt) {
        return commandChangesState(path, params);
    }

    bool isDemo() const override { return m_inner->isDemo(); }
    QString displayName() const override { return m_inner->displayName(); }
    void close() override { m_inner->close(); }

protected:
    QCoro::Task<> forward(Call call, Step step) override;

private:
    std::shared_ptr<MikroTikClient> m_inner;
    LockSource m_lock;
};

} // namespace tavix::mikrotik
