#include "infrastructure/mikrotik/client/lock_guarded_client.h"

#include "core/security/emergency_lock.h"

namespace tavix::mikrotik {

LockGuardedMikroTikClient::LockGuardedMikroTikClient(std::shared_ptr<MikroTikClient> inner, LockSource lock)
    : m_inner(std::move(inner))
    , m_lock(std::move(lock)) {}

QCoro::Task<> LockGuardedMikroTikClient::forward(Call call, Step step) {
    if (call.writes) {
        const std::shared_ptr<security::EmergencyLock> lock = m_lock();
        co_await lock->ensureUnlocked(call.action);
    }
    // The inner client lives as long as this wrapper, which outlives its operations.
    const std::shared_ptr<MikroTikClient> inner = m_inner;
    co_await step(*inner);
}

} // namespace tavix::mikrotik
