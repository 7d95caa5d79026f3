#pragma once

#include "core/state/provider_container.h"
#include "engines/export/export_engine.h"
#include "engines/export/export_platform.h"

#include <memory>

namespace tavix::exports {

// The host's printing, saving and sharing, through the plug-ins the host registered.
std::shared_ptr<ExportPlatform> buildExportPlatform(state::Ref &ref);
inline const state::Provider<std::shared_ptr<ExportPlatform>> exportPlatformProvider{
    QStringLiteral("exportPlatform"), buildExportPlatform};

// The app-wide engine. A change of the card store, the media store, the audit log, the clock,
// the cloud configuration (its "qr_card" switch) or the platform yields a new engine.
std::shared_ptr<ExportEngine> buildExportEngine(state::Ref &ref);
inline const state::Provider<std::shared_ptr<ExportEngine>> exportEngineProvider{QStringLiteral("exportEngine"),
                                                                                 buildExportEngine};

} // namespace tavix::exports
