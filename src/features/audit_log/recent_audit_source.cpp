#include "features/audit_log/recent_audit_source.h"

#include "core/audit/audit_log.h"
#include "core/state/provider_container.h"
#include "core/utils/app_exception.h"
#include "features/audit_log/audit_log_controller.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavix::audit_log {

namespace {

AuditEntry toEntry(const audit::AuditEvent &event) {
    AuditEntry entry;
    entry.at = event.at;
    entry.actor = event.actor;
    entry.actionLabel = audit::auditActionLabel(event.action);
    entry.entityType = event.entityType;
    entry.entityId = event.entityId;
    entry.detailsJson = event.detailsJson.isEmpty() ? u"{}"_s : event.detailsJson;
    return entry;
}

QCoro::Task<std::vector<AuditEntry>> readRecent(QPointer<state::ProviderContainer> container) {
    if (!container) {
        throw StateError(u"انتهى عمل التطبيق"_s);
    }
    // The records may have grown since the provider was last read.
    container->invalidate(audit::recentAuditProvider);
    const std::vector<audit::AuditEvent> events = co_await container->future(audit::recentAuditProvider);
    std::vector<AuditEntry> entries;
    entries.reserve(events.size());
    for (const audit::AuditEvent &event : events) {
        entries.push_back(toEntry(event));
    }
    co_return entries;
}

} // namespace

void useRecentAudit(state::ProviderContainer &container) {
    QPointer<state::ProviderContainer> target(&container);
    AuditLogController::setSource([target] { return readRecent(target); });
}

} // namespace tavix::audit_log
