#pragma once

#include "core/utils/app_exception.h"
#include "engines/pdf/pdf_document.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace tavix::pdf {

// A render failed: the worker reported an error, or ended without an answer.
class PdfEngineException : public AppException {
public:
    explicit PdfEngineException(QString message, QString stackTrace = QString());
    const QString &stackTrace() const { return m_stackTrace; }
    // "PdfEngine: " and the message.
    QString toString() const;
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_stackTrace;
    std::string m_text;
};

// A document without pages.
class EmptyPdfDocumentException : public AppException {
public:
    EmptyPdfDocumentException();
};

// The worker program could not be started.
class PdfWorkerStartException : public AppException {
public:
    explicit PdfWorkerStartException(const QString &reason);
};

// Renders documents to PDF bytes, each in a worker process of its own: the worker gets the
// document and its assets on its standard input, answers with progress and then the bytes or a
// failure, and is ended as soon as it has answered. Renders may run side by side.
class PdfEngine {
public:
    // The worker program shipped in the data folder.
    static QString defaultWorkerProgram();

    explicit PdfEngine(QString workerProgram = defaultWorkerProgram());

    struct Rendered {
        QByteArray pdf;
        // The worker's peak resident memory.
        qint64 workerPeakMemoryKb = 0;
    };

    // Progress goes to `progress` (when given) on the caller's thread, fractions from 0 to 1
    // with an Arabic step text. The caller loads the fonts (PdfFonts) into `assets`.
    QCoro::Task<QByteArray> render(std::shared_ptr<const PdfDocumentSpec> spec, PdfAssets assets,
                                   PdfProgress progress = {}) const;
    QCoro::Task<Rendered> renderWithStats(std::shared_ptr<const PdfDocumentSpec> spec, PdfAssets assets,
                                          PdfProgress progress = {}) const;

private:
    QString m_workerProgram;
};

} // namespace tavix::pdf
