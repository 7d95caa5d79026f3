#pragma once

#include "engines/export/export_platform.h"
#include "host/api/plugin_registry.h"

namespace tavix::exports {

// The host's printing and sharing plug-ins behind ExportPlatform, and the user's folders from
// Qt. A plug-in the host did not register makes its operations fail with a message (a save then
// falls back to the media exports folder); so does a plug-in that reports a failure. The
// plug-ins' own failure texts go to the console.
class HostExportPlatform final : public ExportPlatform {
public:
    explicit HostExportPlatform(const host::PluginRegistry *plugins);

    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes) override;
    QCoro::Task<ShareOutcome> sharePdf(QByteArray bytes, QString fileName, QString subject) override;
    QCoro::Task<ShareOutcome> shareFiles(std::vector<SharedFile> files, QString title,
                                         QString subject) override;
    QCoro::Task<bool> printPdf(QString documentName, PrintFormat initial,
                               std::function<QByteArray(QSizeF)> layout) override;
    std::optional<QString> downloadsDir() override;
    std::optional<QString> documentsDir() override;

private:
    const host::PluginRegistry *m_plugins;
};

} // namespace tavix::exports
