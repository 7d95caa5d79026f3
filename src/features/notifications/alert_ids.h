#pragma once

// Public face: the ids of local notifications that other features raise.

#include <QString>

#include <cstdint>

namespace tavix::notifications {

// The numbers of notifications. One subject always gets the same number, so a newer notice about
// it replaces the older one. Ranged ids are the range's base plus the subject's stableHash
// modulo 1000.
struct AlertIds {
    static constexpr int routerStatus = 100;  // offline and back online share it
    static constexpr int dailySummary = 400;  // shown at once and scheduled
    static constexpr int test = 900;          // the settings screen's test notice
    static constexpr int lowStockBase = 2000; // + hash of the hotspot profile name
    static constexpr int newAccountBase = 4000; // + hash of the account uid
    static constexpr int cardExpiryBase = 5000; // + hash of the user name
    static constexpr int cardSharingBase = 7000;

    // 32-bit FNV-1a over the text's UTF-16 code units, each unit folded in whole; for ASCII text
    // this equals FNV-1a over its bytes.
    static std::uint32_t stableHash(const QString &text);
    static int cardSharing(const QString &userName);
};

} // namespace tavix::notifications
