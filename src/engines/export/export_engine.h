#pragma once

#include "core/audit/audit_log.h"
#include "core/media/media_store.h"
#include "core/settings/card_time_mode.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "domain/cards/cards_repository.h"
#include "domain/cards/hotspot_card.h"
#include "engines/export/export_platform.h"
#include "engines/pdf/pdf_document.h"
#include "engines/pdf/pdf_engine.h"
#include "engines/pdf/table_report.h"
#include "engines/template/card_sheet_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::exports {

// A built card sheet.
struct PdfExportResult {
    QByteArray bytes;
    QString fileName;
    int pageCount = 0;
    qsizetype sizeBytes() const { return bytes.size(); }
};

// A file of a many-file operation.
struct ExportFile {
    QByteArray bytes;
    QString fileName;
};

// What a print, save or share still has to record after the file went out.
struct PendingRecord {
    QString batchId;
    QString channel;
    int pages = 0;
    bool reprint = false;
    std::optional<QString> path;
    // The batch already counts this print; only the audit record is left.
    bool batchMarked = false;
};

// The file was printed, saved or shared, but recording it on the batch or in the audit log
// failed. The message says both; retryRecording() with `pending` finishes the record without
// counting the print twice.
class ExportRecordingException : public AppException {
public:
    ExportRecordingException(PendingRecord pending, const QString &reason);
    const PendingRecord &pending() const { return m_pending; }

private:
    PendingRecord m_pending;
};

// Images handed to a card sheet instead of those its settings name.
struct SheetImages {
    std::optional<QByteArray> background;
    std::optional<QByteArray> logo;
};

// How a share ended. Only a desktop that reports it took the file counts as shared; a desktop
// that could only show the file's folder leaves a file saved there, and says so.
struct ShareResult {
    bool shared = false;
    // The file (or the first of several files) that was only saved, with its folder opened.
    std::optional<QString> savedPath;
    // For the user when the file was only saved: "تم حفظ الملف في …"; empty otherwise.
    QString text;
};

// Whether a print, save or share is recorded on the batch, and as a reprint.
struct Recording {
    bool record = true;
    bool reprint = false;
};

// Turns cards into files and hands files to the user: builds the card sheet of a batch, names
// it, prints, saves, shares or saves it on its own into the Downloads folder, and records every
// print, save or share on the batch and in the audit log. Also renders reports and saves or
// shares any bytes for other features. Holds no state of its own. Made only as a shared_ptr:
// each operation keeps the engine alive until it ends, since the provider replaces the
// engine whenever one of its parts changes.
class ExportEngine : public std::enable_shared_from_this<ExportEngine> {
public:
    ExportEngine(std::shared_ptr<cards::CardsRepository> cards, std::shared_ptr<media::MediaStore> media,
                 std::shared_ptr<audit::AuditLog> audit, std::shared_ptr<AppClock> clock, bool qrCard,
                 std::shared_ptr<ExportPlatform> platform, pdf::PdfEngine pdfEngine = pdf::PdfEngine());

    QCoro::Task<PdfExportResult> buildPdf(QString batchId, QList<cards::HotspotCard> cards,
                                          templates::CardSheetSettings settings, CardTimeMode timeMode,
                                          QString windowLabel, SheetImages images = {}, pdf::PdfProgress onProgress = {}) const;
    QCoro::Task<PdfExportResult> buildForBatch(QString batchId, pdf::PdfProgress onProgress = {},
                                               bool onlyAvailable = false) const;
    QCoro::Task<QByteArray> renderDocument(std::shared_ptr<const pdf::TableReportSpec> report,
                                           pdf::PdfProgress onProgress = {}) const;

    QString fileNameFor(const QString &batchId, const QString &networkName, qint64 count) const;
    static QString baseNameFor(const QString &fallback, const QString &name);
    QCoro::Task<QString> nextSequencedBase(QString batchId, QString profile) const;
    QCoro::Task<QString> sequencedFileName(QString batchId, QString profile) const;

    QCoro::Task<bool> print(PdfExportResult result, QString batchId, Recording recording = {}) const;
    QCoro::Task<std::optional<QString>> save(PdfExportResult result, QString batchId, QString suggestedName,
                                             Recording recording = {}) const;
    // A share that only saved the file is recorded as a save to its folder.
    QCoro::Task<ShareResult> share(PdfExportResult result, QString batchId, Recording recording = {}) const;
    QCoro::Task<std::optional<QString>> autoSavePdf(PdfExportResult result, QString batchId) const;
    // Finishes a record that failed after its file went out.
    QCoro::Task<> retryRecording(PendingRecord pending) const;

    QCoro::Task<std::optional<QString>> saveBytes(QByteArray bytes, QString dialogTitle, QString extension,
                                                  QString fileName) const;
    QCoro::Task<ShareResult> shareBytes(QByteArray bytes, QString fileName, QString mimeType,
                                        QString subject) const;
    QCoro::Task<QStringList> saveBytesMany(std::vector<ExportFile> files) const;
    QCoro::Task<ShareResult> shareBytesMany(std::vector<ExportFile> files, QString subject) const;

    // A free file name for `path`: the path itself, else "-2" … "-99" before the extension, else
    // the current time in milliseconds.
    static QString uniquePath(const QString &path);

private:
    QCoro::Task<std::optional<QString>> pickSave(QString name, QByteArray bytes, QString title) const;
    QCoro::Task<> markPrinted(PendingRecord pending) const;
    // The folders of the saves the audit log recorded (latest first).
    QCoro::Task<QStringList> savedFolders() const;
    QCoro::Task<std::optional<QString>> writeInto(QString folder, QString fileName, QByteArray bytes) const;

    std::shared_ptr<cards::CardsRepository> m_cards;
    std::shared_ptr<media::MediaStore> m_media;
    std::shared_ptr<audit::AuditLog> m_audit;
    std::shared_ptr<AppClock> m_clock;
    bool m_qrCard;
    std::shared_ptr<ExportPlatform> m_platform;
    pdf::PdfEngine m_pdf;
};

} // namespace tavix::exports
