/*
 * Builds modified copies of SystemStatus and its one-line label. In copyWith, the four named
 * fields always take the given values, and each change field applies only when it is set, so an
 * empty SystemStatusChange keeps everything else.
 */
#include "domain/router_status/system_status.h"

using namespace Qt::StringLiterals;

namespace tavix::router_status {

SystemStatus SystemStatus::copyWith(QString displayName, bool connected, bool isDemo,
                                    std::optional<QDateTime> updatedAt, SystemStatusChange change) const {
    SystemStatus copy = *this;
    copy.displayName = std::move(displayName);
    copy.connected = connected;
    copy.isDemo = isDemo;
    copy.updatedAt = std::move(updatedAt);
    if (change.resource) {
        copy.resource = std::move(change.resource);
    }
    // clearError takes precedence: when it is true, any lastError in the same change is ignored.
    if (change.clearError) {
        copy.lastError.reset();
    } else if (change.lastError) {
        copy.lastError = std::move(change.lastError);
    }
    if (change.history) {
        copy.history = std::move(*change.history);
    }
    if (change.activeUsers) {
        copy.activeUsers = *change.activeUsers;
    }
    if (change.identity) {
        copy.identity = std::move(*change.identity);
    }
    // mode is an optional of an optional: an outer value holding nullopt clears the mode, and an
    // unset outer value keeps it.
    if (change.mode) {
        copy.mode = std::move(*change.mode);
    }
    if (change.activeKnown) {
        copy.activeKnown = *change.activeKnown;
    }
    return copy;
}

// The checks run in order, so demo beats loading, and loading beats disconnected. A disconnected
// status without updatedAt has never completed a poll and shows connecting text; one with
// updatedAt shows the lost connection. The router identity is preferred to the display name.
QString SystemStatus::sourceLabel() const {
    if (isDemo) {
        return u"وضع تجريبي — بيانات غير حقيقية"_s;
    }
    if (settingsLoading) {
        return u"جارٍ تحميل إعدادات الراوتر…"_s;
    }
    if (!connected) {
        if (!updatedAt) {
            return u"جارٍ الاتصال بـ "_s + displayName + u"…"_s;
        }
        return u"غير متصل — "_s + displayName;
    }
    const QString name = identity.isEmpty() ? displayName : identity;
    if (mode) {
        return u"متصل عبر "_s + *mode + u" • "_s + name;
    }
    return u"متصل • "_s + name;
}

} // namespace tavix::router_status
