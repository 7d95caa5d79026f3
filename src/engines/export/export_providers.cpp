#include "engines/export/export_providers.h"

#include "core/cloud/app_config.h"
#include "core/utils/platform_plugins.h"
#include "domain/cards/cards_providers.h"
#include "engines/export/host_export_platform.h"

using namespace Qt::StringLiterals;

namespace tavix::exports {

std::shared_ptr<ExportPlatform> buildExportPlatform(state::Ref &ref) {
    return std::make_shared<HostExportPlatform>(ref.watch(pluginRegistryProvider));
}

std::shared_ptr<ExportEngine> buildExportEngine(state::Ref &ref) {
    return std::make_shared<ExportEngine>(ref.watch(cards::cardsRepositoryProvider),
                                          ref.watch(media::mediaStoreProvider), ref.watch(audit::auditLogProvider),
                                          ref.watch(appClockProvider),
                                          ref.watch(cloud::appConfigProvider).feature(u"qr_card"_s),
                                          ref.watch(exportPlatformProvider));
}

} // namespace tavix::exports
