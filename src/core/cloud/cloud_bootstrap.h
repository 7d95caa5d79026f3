#pragma once

#include "core/state/provider_container.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tavix::cloud {

// Starts the cloud client once per process. `init` never throws: it answers whether the cloud
// is ready and keeps the text of the last failure for the cloud setup screen.
class CloudBootstrap {
public:
    // What starting the cloud client does; it throws on failure. The cloud layer installs the
    // real one; without it the cloud counts as not configured.
    using Initializer = std::function<QCoro::Task<void>()>;

    static QCoro::Task<bool> init();
    static std::optional<QString> lastInitError();

    static void setInitializer(Initializer initializer);
    // Forgets the process-wide state (tests only).
    static void resetForTests();
};

// Whether the cloud client is ready; false until start-up overrides it for the whole run.
inline const state::Provider<bool> firebaseReadyProvider{QStringLiteral("firebaseReady"),
                                                          [](state::Ref &) { return false; }};

} // namespace tavix::cloud
