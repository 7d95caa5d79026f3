#pragma once

#include "core/state/provider_container.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tavix::cloud {

class DocumentStore;
class IdentityBackend;

// The cloud client of this process once it has been started: what the account services of a
// state container are made over (the cloud project's services, or the local back end's).
class CloudApp {
public:
    virtual ~CloudApp() = default;
    // The sign-in client for the services of the container `ref` belongs to.
    virtual std::shared_ptr<IdentityBackend> createIdentity(state::Ref &ref) const = 0;
    // The document store for the services of that container.
    virtual std::shared_ptr<DocumentStore> createDocumentStore(state::Ref &ref) const = 0;
    // True for the embedded back end on this machine (its own account rules apply).
    virtual bool onThisMachine() const { return false; }
};

// Starts the cloud client once per process. `init` never throws: it answers whether the cloud
// is ready and keeps the text of the last failure for the cloud setup screen.
class CloudBootstrap {
public:
    // What starting the cloud client does; it throws on failure. The cloud layer installs the
    // real one; without it the cloud counts as not configured.
    using Initializer = std::function<QCoro::Task<void>()>;

    static QCoro::Task<bool> init();
    static std::optional<QString> lastInitError();
    // The last failure's text for the user, or what is most likely missing when none was kept.
    static QString initErrorText();
    // The started client; none before a successful start. The initializer sets it.
    static std::shared_ptr<const CloudApp> app();
    static void setApp(std::shared_ptr<const CloudApp> app);

    static void setInitializer(Initializer initializer);
    // Forgets the process-wide state (tests only).
    static void resetForTests();
};

// Whether the cloud client is ready; false until start-up overrides it for the whole run.
inline const state::Provider<bool> firebaseReadyProvider{QStringLiteral("firebaseReady"),
                                                          [](state::Ref &) { return false; }};

// The document store of the started client (the cloud project's or the local back end's).
// While the cloud is not ready it refuses to be built (AccountException).
std::shared_ptr<DocumentStore> buildDocumentStore(state::Ref &ref);
inline const state::Provider<std::shared_ptr<DocumentStore>> documentStoreProvider{QStringLiteral("documentStore"),
                                                                                   buildDocumentStore};

} // namespace tavix::cloud
