#pragma once

// The account layer of a container on the local back ends (tests that use it link
// tavix_core_cloud_services): local accounts and documents in the local back end's file beside
// the test's database, sessions in a secret store of the test's own. A second container can
// share the first one's file, as a second device signed in to the same accounts would.

#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/cloud_services.h"
#include "core/cloud/local_cloud_database.h"
#include "core/security/secret_store.h"
#include "support/wait.h"

#include <memory>

namespace tavix::test {

// Starts the local back ends for the process (once per test; see resetForTests).
inline bool startLocalCloud() {
    cloud::CloudBootstrap::resetForTests();
    cloud::CloudBootstrap::setInitializer(cloud::cloudInitializer({}, {}));
    return tavix::test::waitFor(cloud::CloudBootstrap::init());
}

// Before the container's first read of the account providers. With `sharedFile`, the container
// reads and writes that local back end's file instead of opening its own.
inline void useLocalCloud(state::ProviderContainer &container, std::shared_ptr<security::SecretStore> secrets,
                          std::shared_ptr<db::Database> sharedFile = nullptr) {
    container.overrideWithValue(cloud::firebaseReadyProvider, true);
    container.overrideWithValue(security::secretStoreProvider, std::move(secrets));
    if (sharedFile) {
        container.overrideWith(cloud::localCloudDatabaseProvider,
                               [sharedFile](state::Ref &) -> QCoro::Task<std::shared_ptr<db::Database>> {
                                   std::shared_ptr<db::Database> file = sharedFile;
                                   co_return file;
                               });
    }
}

} // namespace tavix::test
