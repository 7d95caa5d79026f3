#include "engines/pdf/pdf_engine.h"

#include "engines/pdf/data_directory.h"
#include "engines/pdf/pdf_worker_protocol.h"
#include "engines/pdf/pdf_worker_session.h"

#include <QDir>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

PdfEngineException::PdfEngineException(QString message, QString stackTrace)
    : AppException(std::move(message))
    , m_stackTrace(std::move(stackTrace))
    , m_text(toString().toStdString()) {}

QString PdfEngineException::toString() const { return u"PdfEngine: "_s + message(); }

EmptyPdfDocumentException::EmptyPdfDocumentException() : AppException(u"المستند بلا صفحات"_s) {}

PdfWorkerStartException::PdfWorkerStartException(const QString &reason)
    : AppException(u"تعذّر تشغيل محرك PDF: %1"_s.arg(reason)) {}

QString PdfEngine::defaultWorkerProgram() { return QDir(dataDirectory()).filePath(u"tavix-pdf-worker"_s); }

PdfEngine::PdfEngine(QString workerProgram) : m_workerProgram(std::move(workerProgram)) {}

QCoro::Task<QByteArray> PdfEngine::render(std::shared_ptr<const PdfDocumentSpec> spec, PdfAssets assets,
                                          PdfProgress progress) const {
    Rendered rendered = co_await renderWithStats(std::move(spec), std::move(assets), std::move(progress));
    co_return std::move(rendered.pdf);
}

QCoro::Task<PdfEngine::Rendered> PdfEngine::renderWithStats(std::shared_ptr<const PdfDocumentSpec> spec,
                                                            PdfAssets assets, PdfProgress progress) const {
    if (!spec || spec->pageCount() <= 0) {
        throw EmptyPdfDocumentException();
    }
    PdfWorkerSession session(m_workerProgram, protocol::encodeJob(*spec, assets), std::move(progress));
    session.start();
    if (!session.isDone()) {
        co_await qCoro(&session, &PdfWorkerSession::done);
    }
    // The worker is gone before the caller sees the outcome, whatever it is.
    co_await session.stop();
    if (session.error()) {
        std::rethrow_exception(session.error());
    }
    co_return Rendered{session.pdf(), session.peakMemoryKb()};
}

} // namespace tavix::pdf
