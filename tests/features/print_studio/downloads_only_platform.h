#pragma once

// An export platform for the studio's end-to-end runs: saving goes into the downloads folder and
// no dialog, share or print is ever asked for.

#include "engines/export/export_platform.h"

namespace tavix::test {

class DownloadsOnly final : public exports::ExportPlatform {
public:
    explicit DownloadsOnly(QString folder) : m_folder(std::move(folder)) {}
    QCoro::Task<std::optional<QString>> saveFile(QString, QString, QByteArray) override { co_return std::nullopt; }
    QCoro::Task<exports::ShareOutcome> sharePdf(QByteArray, QString, QString) override { co_return {}; }
    QCoro::Task<exports::ShareOutcome> shareFiles(std::vector<exports::SharedFile>, QString, QString) override {
        co_return {};
    }
    QCoro::Task<bool> printPdf(QString, exports::PrintFormat, std::function<QByteArray(QSizeF)>) override {
        co_return false;
    }
    std::optional<QString> downloadsDir() override { return m_folder; }
    std::optional<QString> documentsDir() override { return std::nullopt; }

private:
    QString m_folder;
};

} // namespace tavix::test
