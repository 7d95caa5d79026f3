#pragma once

#include "engines/batch/router_user_format.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::router_scripts {
class RouterScriptsStore;
}

namespace tavix::batch {

// Whether the validity engine reads a VuvaZuv card's minutes from its comment: the router's
// VuvaZuv validity source is the comment (automatic: the comment under a VuvaZuv-compatible format).
using ValidityFromCommentReader = std::function<QCoro::Task<std::optional<bool>>(RouterUserFormat)>;
ValidityFromCommentReader validityFromCommentOf(std::shared_ptr<router_scripts::RouterScriptsStore> store);

} // namespace tavix::batch
