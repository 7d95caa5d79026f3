#pragma once

#include "engines/export/export_platform.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace tavix::test {

// The host's dialogs for export tests: a save dialog that writes into a folder of the test or is
// cancelled, a share that the user takes (counted) or dismisses.
class TestPlatform final : public exports::ExportPlatform {
public:
    QString folder;
    int shares = 0;
    bool cancelSave = false;
    exports::ShareOutcome::Status shareAnswer = exports::ShareOutcome::Status::shared;
    QStringList shared;

    QCoro::Task<std::optional<QString>> saveFile(QString, QString suggestedName, QByteArray bytes) override {
        if (cancelSave) {
            co_return std::nullopt;
        }
        const QString path = QDir(folder).filePath(suggestedName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        co_return QUrl::fromLocalFile(path).toString();
    }
    QCoro::Task<exports::ShareOutcome> sharePdf(QByteArray, QString, QString) override {
        ++shares;
        co_return exports::ShareOutcome{shareAnswer, {}};
    }
    QCoro::Task<exports::ShareOutcome> shareFiles(std::vector<exports::SharedFile> files, QString, QString) override {
        for (const exports::SharedFile &f : files) {
            shared << f.fileName;
        }
        co_return exports::ShareOutcome{shareAnswer, {}};
    }
    QCoro::Task<bool> printPdf(QString, exports::PrintFormat, std::function<QByteArray(QSizeF)>) override {
        co_return false;
    }
    std::optional<QString> downloadsDir() override { return std::nullopt; }
    std::optional<QString> documentsDir() override { return std::nullopt; }
};

} // namespace tavix::test
