/*
 * Turns text into hashes, so a subject always maps to the same notification number.
 */
#include "features/notifications/alert_ids.h"

namespace tavix::notifications {

std::uint32_t AlertIds::stableHash(const QString &text) {
    std::uint32_t hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

int AlertIds::cardSharing(const QString &userName) {
    // The modulo keeps the id within 7000..7999.
    return cardSharingBase + static_cast<int>(stableHash(userName) % 1000u);
}

} // namespace tavix::notifications
