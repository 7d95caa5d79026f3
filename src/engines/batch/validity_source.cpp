/*
 * Builds the reader that decides whether a VuvaZuv card's minutes come from its comment. Each call
 * reads the router-scripts settings from the shared store; an automatic source resolves to the
 * comment under a VuvaZuv-compatible format, otherwise to the profile.
 */
#include "engines/batch/validity_source.h"

#include "domain/router_scripts/router_scripts_store.h"

namespace tavix::batch {

ValidityFromCommentReader validityFromCommentOf(std::shared_ptr<router_scripts::RouterScriptsStore> store) {
    return [store](RouterUserFormat format) -> QCoro::Task<std::optional<bool>> {
        const router_scripts::RouterScriptsSettings settings = co_await store->settings();
        router_scripts::VuvazuvValiditySource source = settings.vuvazuvValiditySource;
        if (source == router_scripts::VuvazuvValiditySource::autoSource) {
            source = format.isVuvazuvCompat() ? router_scripts::VuvazuvValiditySource::comment
                                              : router_scripts::VuvazuvValiditySource::profile;
        }
        // The result is never empty: true only when the resolved source is the comment.
        co_return std::optional<bool>(source == router_scripts::VuvazuvValiditySource::comment);
    };
}

} // namespace tavix::batch
