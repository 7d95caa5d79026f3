#pragma once

namespace tavix::state {
class ProviderContainer;
}

namespace tavix::audit_log {

// Makes every audit screen read the latest records of the container's audit log, read afresh
// each time a screen opens or retries.
void useRecentAudit(state::ProviderContainer &container);

} // namespace tavix::audit_log
