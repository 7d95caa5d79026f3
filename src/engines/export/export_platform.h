#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace tavix::exports {

// One file handed to the desktop's share sheet.
struct SharedFile {
    QByteArray bytes;
    QString fileName;
    QString mimeType;
};

// How handing files to the desktop ended.
struct ShareOutcome {
    enum class Status {
        shared,        // the desktop reported that it took the files
        dismissed,     // the user closed what the desktop offered
        savedToFolder, // the files were only written into `folder`, which was opened
    };
    Status status = Status::shared;
    QString folder;
};

// The page format a print dialog opens with, in points.
struct PrintFormat {
    QSizeF pageSize;
    QMarginsF margins;
};

// The host's printing, saving and sharing. The application reaches them only through this, so
// tests put a fake in their place.
class ExportPlatform {
public:
    virtual ~ExportPlatform() = default;

    // A save-file dialog with `title` and the suggested name; the dialog writes `bytes` to the
    // chosen place itself. Answers the location as a URI, or none when the user cancelled.
    // Fails when no dialog can open or the write fails.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes) = 0;
    // Hands a PDF, or files, to the desktop. Fails when nothing at all happened.
    virtual QCoro::Task<ShareOutcome> sharePdf(QByteArray bytes, QString fileName, QString subject) = 0;
    virtual QCoro::Task<ShareOutcome> shareFiles(std::vector<SharedFile> files, QString title,
                                                 QString subject) = 0;
    // A print dialog for a finished document; `layout` gives the bytes to print for the page
    // format chosen. True when the document was printed.
    virtual QCoro::Task<bool> printPdf(QString documentName, PrintFormat initial,
                                       std::function<QByteArray(QSizeF)> layout) = 0;
    // The user's Downloads and Documents folders, when the host has them.
    virtual std::optional<QString> downloadsDir() = 0;
    virtual std::optional<QString> documentsDir() = 0;
};

} // namespace tavix::exports
