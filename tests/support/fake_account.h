#pragma once

// A stand-in for the cloud account layer (tests that use it link tavix_core_cloud): signs a
// profile in or out and counts the prompts to create an account.

#include "core/cloud/account.h"

namespace tavix::test {

class FakeAccount {
public:
    explicit FakeAccount(state::ProviderContainer &container)
        : m_container(container) {
        container.overrideWithValue(cloud::guestUpgradePromptProvider,
                                    std::function<void()>([this] { ++prompts; }));
    }

    void signInAsGuest() { signIn(true); }
    void signInAsOperator() { signIn(false); }
    void signOut() { m_container.setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>()); }

    int prompts = 0;

private:
    void signIn(bool guest) {
        cloud::AccountProfile profile;
        profile.guest = guest;
        m_container.setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>(profile));
    }

    state::ProviderContainer &m_container;
};

} // namespace tavix::test
