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

// Renders documents to PDF bytes in worker processes of their own: a worker gets the document
// and its assets on its standard input, answers with progress and then the bytes or a failure,
// and is ended as soon as it has answered. A document of several pages is shared by up to
// `maxWorkers` workers, each building every k-th page, and their files are joined into one; the
// progress reports and failures are those of a single worker. Renders may run side by side.
class PdfEngine {
public:
    // The worker program shipped in the data folder.
    static QString defaultWorkerProgram();
    // One worker per processor core.
    static int defaultMaxWorkers();
    // How many workers share a document of `pages` pages: one page each at least
    // `minPagesPerWorker` apart, never more than `maxWorkers`.
    static int workerCount(int pages, int maxWorkers);

    explicit PdfEngine(QString workerProgram = defaultWorkerProgram(), int maxWorkers = defaultMaxWorkers());

    struct Rendered {
        QByteArray pdf;
        // The workers' peak resident memory as they reported it, added up over the workers that ran
        // side by side (pages they share are counted by each; a sampled figure of the process
        // tree's proportional memory is the one to compare).
        qint64 workerPeakMemoryKb = 0;
        int workers = 1;
    };

    // Progress goes to `progress` (when given) on the caller's thread, fractions from 0 to 1
    // with an Arabic step text. The caller loads the fonts (PdfFonts) into `assets`.
    QCoro::Task<QByteArray> render(std::shared_ptr<const PdfDocumentSpec> spec, PdfAssets assets,
                                   PdfProgress progress = {}) const;
    QCoro::Task<Rendered> renderWithStats(std::shared_ptr<const PdfDocumentSpec> spec, PdfAssets assets,
                                          PdfProgress progress = {}) const;

private:
    QCoro::Task<Rendered> renderWhole(std::shared_ptr<const PdfDocumentSpec> spec, PdfAssets assets,
                                      PdfProgress progress) const;
    QCoro::Task<Rendered> renderShared(std::shared_ptr<const PdfDocumentSpec> spec, PdfAssets assets,
                                       PdfProgress progress, int workers) const;

    QString m_workerProgram;
    int m_maxWorkers;
};

} // namespace tavix::pdf
