#pragma once

#include "core/cloud/account.h"

namespace tavix::cloud {

// A user id is signed in and its loaded profile is not a guest's: the accounts background work
// is done for.
inline bool signedInMember(state::ProviderContainer &container) {
    const UidStream &uid = container.read(authUidProvider);
    if (!uid.value() || !uid.value()->has_value()) {
        return false;
    }
    const std::optional<AccountProfile> &profile = container.read(myProfileProvider);
    return profile && !profile->guest && !container.read(isGuestProvider);
}

} // namespace tavix::cloud
