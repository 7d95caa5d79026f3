#pragma once

#include "core/state/provider_container.h"
#include "core/utils/shared_task.h"
#include "domain/cards/cards_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace tavix::audit {
class AuditLog;
}
namespace tavix::mikrotik {
class MikroTikClient;
}

namespace tavix::cards {

// What one drain of the removal queue achieved.
struct RouterRemovalResult {
    // Names taken off the queue: removed from the router, absent there, or still used by a live card.
    qint64 removed = 0;
    // Names left in the queue of the drained router.
    qint64 stillPending = 0;
    // No real router was there, so nothing was tried.
    bool notRun = false;
    // What stopped the run, or the first failure the router reported for a slice.
    std::exception_ptr error;
};

// Takes the user names of cancelled and deleted cards off the router, in slices, and off the
// queue as the router confirms them. One run at a time: a call while a run is going on shares it.
// A run works on the queue of the router that was active when it started, whatever happens to
// the active router meanwhile.
class RouterRemovalService {
public:
    static constexpr int maxNamesPerRun = 5000;
    static constexpr int sliceSize = 200;

    RouterRemovalService(std::shared_ptr<CardsRepository> store, std::shared_ptr<mikrotik::MikroTikClient> client,
                         std::shared_ptr<audit::AuditLog> audit);

    QCoro::Task<RouterRemovalResult> drain();
    bool canRun() const;

    // False for the demonstration client and for the client that stands in while the saved
    // connection loads; a lock-guarded client is judged by the client inside it.
    static bool isRealRouter(const std::shared_ptr<mikrotik::MikroTikClient> &client);

private:
    struct Parts {
        std::shared_ptr<CardsRepository> store;
        std::shared_ptr<mikrotik::MikroTikClient> client;
        std::shared_ptr<audit::AuditLog> audit;
    };
    static QCoro::Task<RouterRemovalResult> run(Parts parts);

    Parts m_parts;
    std::shared_ptr<SharedTask<RouterRemovalResult>> m_run;
};

// What a screen says after a drain, or none.
std::optional<QString> routerRemovalNotice(const RouterRemovalResult &result);

std::shared_ptr<RouterRemovalService> buildRouterRemovalService(state::Ref &ref);
// Rebuilt with the card store, the router client and the audit log, so a new active router gets
// a service of its own.
inline const state::Provider<std::shared_ptr<RouterRemovalService>> routerRemovalServiceProvider{
    QStringLiteral("routerRemovalService"), buildRouterRemovalService};

} // namespace tavix::cards
