#pragma once

// Public face: the cloud copies of router connections that the settings screen saves through.
//
// Copies of this computer's router connections in the signed-in user's cloud account, so that
// another device can import them. Only with the user's consent (`cloud.routerSync`), only for a
// signed-in account that is not a guest, and never with the router password: that stays in the
// credential store of this device.

#include "core/cloud/account.h"
#include "core/cloud/cloud_records.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace tavix::routers {

class CloudRouterSync {
public:
    explicit CloudRouterSync(state::ProviderContainer &container)
        : m_container(&container) {}

    // True only for a signed-in account that is not a guest and was never asked.
    QCoro::Task<bool> needsConsent() const;
    // Stores the answer ("1" or "0"); a refusal then removes every cloud copy.
    QCoro::Task<> setConsent(bool consent);
    // Uploads the active router's connection in the background when allowed; nothing is
    // reported, whatever happens.
    void pushActive(QString routerName);
    // What pushActive runs: each unmet condition ends it silently; a failing upload throws.
    QCoro::Task<> uploadActive(QString routerName);
    // Deletes the signed-in user's copies one after another; a list that does not arrive within
    // `listWait`, or a failing deletion, ends it there, silently.
    QCoro::Task<> removeAll();

    static constexpr std::chrono::milliseconds listWait{10000};

private:
    QPointer<state::ProviderContainer> m_container;
};

// The signed-in user id, none when signed out, while the sign-in state is unknown, or for a
// guest.
std::optional<QString> cloudRouterUid(state::ProviderContainer &container);

std::shared_ptr<CloudRouterSync> buildCloudRouterSync(state::Ref &ref);
inline const state::Provider<std::shared_ptr<CloudRouterSync>> cloudRouterSyncProvider{
    QStringLiteral("cloudRouterSync"), buildCloudRouterSync};

// The signed-in user's cloud copies as their polled list stands: an empty list when signed out
// or a guest. Follows the sign-in and the repository; discarding it reads the list again.
using CloudRoutersStream = state::AsyncValue<QList<cloud::CloudRouterProfile>>;
CloudRoutersStream buildMyCloudRouters(state::Ref &ref);
inline const state::StateProvider<CloudRoutersStream> myCloudRoutersProvider{QStringLiteral("myCloudRouters"),
                                                                             buildMyCloudRouters};

} // namespace tavix::routers
