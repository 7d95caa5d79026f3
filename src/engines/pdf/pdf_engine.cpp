/*
 * Renders a document to PDF bytes by running worker programs through PdfWorkerSession: one worker
 * for a document that gets a single worker, or several that share the pages in interleaved order,
 * their part files then joined on a pool thread. SharedRender sits between the workers and the
 * caller: it turns each worker's count of built pages into progress in document order and keeps
 * the failure of the earliest page. It emits settled once the outcome is known. renderShared waits
 * for that signal and stops every session before it rethrows an error or joins the parts.
 */
#include "engines/pdf/pdf_engine.h"

#include "engines/pdf/data_directory.h"
#include "engines/pdf/pdf_worker_protocol.h"
#include "engines/pdf/pdf_worker_session.h"

#include "core/utils/tasks.h"
#include "engines/pdf/pdf_join.h"

#include <QDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

namespace {

// Pages a worker builds at least.
constexpr int kMinPagesPerWorker = 1;

} // namespace

// What the caller sees of the workers that share one document: their pages put back in the
// document's order for the progress reports, and their failures as a single worker would have
// met them: the failure of the earliest page, once every page before it is built.
class SharedRender : public QObject {
    Q_OBJECT
public:
    // m_built holds one flag per page of the document, and m_builtBy holds the last count each
    // worker reported.
    SharedRender(int pages, int workers, PdfProgress progress)
        : m_pages(pages)
        , m_workers(workers)
        , m_progress(std::move(progress))
        , m_built(std::size_t(pages), false)
        , m_builtBy(std::size_t(workers), 0) {}

    bool isSettled() const { return m_settled; }
    std::exception_ptr error() const { return m_error; }

    // Worker j has built `built` of its pages: j, j + k, ... Progress goes out as a single
    // worker reports it, for each page once every page before it is built too.
    void pageBuilt(int worker, int built) {
        if (m_settled || built <= 0) {
            return;
        }
        m_builtBy[std::size_t(worker)] = built;
        // Worker j's built-th page is j + (built - 1) * k; with 3 workers, worker 1 reporting 2
        // built has finished page 1 + 1 * 3 = 4.
        const std::size_t page = std::size_t(worker) + std::size_t(built - 1) * std::size_t(m_workers);
        if (page >= m_built.size()) {
            return;
        }
        m_built[page] = true;
        // m_prefix only moves over an unbroken run of built pages from 0. If pages 0 and 2 are
        // built and page 1 is not, the prefix stops at 1; when page 1 arrives, pages 1 and 2 are
        // reported together.
        while (m_prefix < m_pages && m_built[std::size_t(m_prefix)]) {
            const int i = m_prefix++;
            if (i % 4 == 0 || i == m_pages - 1) {
                report(double(i + 1) / (m_pages + 1), u"بناء الصفحة %1 من %2"_s.arg(i + 1).arg(m_pages));
            }
            // The last page also reports the compression step, at the same fraction
            // buildPdfDocument gives it before closing.
            if (i == m_pages - 1) {
                report(double(m_pages) / (m_pages + 1), u"ضغط الملف"_s);
            }
        }
        settleIfDue();
    }

    void workerDone(int worker, std::exception_ptr error) {
        if (m_settled) {
            return;
        }
        ++m_done;
        if (error) {
            // The page it was building when it failed; past its last page, the file's closing.
            const int page = std::min(m_pages, worker + m_builtBy[std::size_t(worker)] * m_workers);
            // Only an earlier page replaces the stored failure; on a tie the first failure
            // reported is kept.
            if (!m_error || page < m_errorPage) {
                m_error = std::move(error);
                m_errorPage = page;
            }
        }
        settleIfDue();
    }

    void finished() { report(1.0, u"اكتمل"_s); }

Q_SIGNALS:
    void settled();

private:
    void settleIfDue() {
        // Once an error is known and every page before its page is built, no earlier page can
        // still fail, so the outcome is settled without waiting for the other workers.
        if (!m_settled && (m_done == m_workers || (m_error && m_prefix >= m_errorPage))) {
            m_settled = true;
            Q_EMIT settled();
        }
    }

    void report(double fraction, const QString &text) {
        if (!m_progress) {
            return;
        }
        // The callback runs inside pageBuilt, called through a worker's callback, so its
        // exceptions are reported and swallowed here rather than thrown through the session.
        try {
            m_progress(fraction, text);
        } catch (...) {
            reportUncaughtError(std::current_exception(), u"PDF progress"_s);
        }
    }

    int m_pages;
    int m_workers;
    PdfProgress m_progress;
    std::vector<bool> m_built;
    std::vector<int> m_builtBy;
    int m_prefix = 0;
    int m_errorPage = 0;
    int m_done = 0;
    bool m_settled = false;
    std::exception_ptr m_error;
};

PdfEngineException::PdfEngineException(QString message, QString stackTrace)
    : AppException(std::move(message))
    , m_stackTrace(std::move(stackTrace))
    , m_text(toString().toStdString()) {}

QString PdfEngineException::toString() const { return u"PdfEngine: "_s + message(); }

EmptyPdfDocumentException::EmptyPdfDocumentException() : AppException(u"المستند بلا صفحات"_s) {}

PdfWorkerStartException::PdfWorkerStartException(const QString &reason)
    : AppException(u"تعذّر تشغيل محرك PDF: %1"_s.arg(reason)) {}

QString PdfEngine::defaultWorkerProgram() { return QDir(dataDirectory()).filePath(u"tavix-pdf-worker"_s); }

int PdfEngine::defaultMaxWorkers() { return std::max(1, QThread::idealThreadCount()); }

int PdfEngine::workerCount(int pages, int maxWorkers) {
    // Example: 3 pages with 8 allowed gives 3 workers; a maxWorkers of 0 or less still allows 1.
    return std::clamp(pages / kMinPagesPerWorker, 1, std::max(1, maxWorkers));
}

PdfEngine::PdfEngine(QString workerProgram, int maxWorkers)
    : m_workerProgram(std::move(workerProgram))
    , m_maxWorkers(maxWorkers) {}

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
    const int workers = workerCount(spec->pageCount(), m_maxWorkers);
    // A single worker gets the whole-document job and the caller's progress callback directly.
    if (workers == 1) {
        co_return co_await renderWhole(std::move(spec), std::move(assets), std::move(progress));
    }
    co_return co_await renderShared(std::move(spec), std::move(assets), std::move(progress), workers);
}

QCoro::Task<PdfEngine::Rendered> PdfEngine::renderWhole(std::shared_ptr<const PdfDocumentSpec> spec,
                                                        PdfAssets assets, PdfProgress progress) const {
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
    co_return Rendered{session.pdf(), session.peakMemoryKb(), 1};
}

QCoro::Task<PdfEngine::Rendered> PdfEngine::renderShared(std::shared_ptr<const PdfDocumentSpec> spec,
                                                         PdfAssets assets, PdfProgress progress,
                                                         int workers) const {
    const int n = spec->pageCount();
    SharedRender shared(n, workers, std::move(progress));
    std::vector<std::unique_ptr<PdfWorkerSession>> sessions;
    for (int j = 0; j < workers; ++j) {
        auto session = std::make_unique<PdfWorkerSession>(m_workerProgram,
                                                          protocol::encodeJob(*spec, assets, j, workers), PdfProgress());
        // The lambdas hold `shared` by reference; it lives in this coroutine frame until after
        // every session is stopped and cleared.
        session->setPageBuilt([&shared, j](int built) { shared.pageBuilt(j, built); });
        QObject::connect(session.get(), &PdfWorkerSession::done, &shared, [&shared, j, s = session.get()] {
            shared.workerDone(j, s->error());
        });
        sessions.push_back(std::move(session));
    }
    for (const auto &session : sessions) {
        // A worker that settles the render while starting stops the later ones from being started.
        if (!shared.isSettled()) {
            session->start();
        }
    }
    // settled may already have been emitted while the workers started, so the wait happens only if
    // it has not.
    if (!shared.isSettled()) {
        co_await qCoro(&shared, &SharedRender::settled);
    }
    // Every worker is gone before the caller sees the outcome, whatever it is.
    for (const auto &session : sessions) {
        co_await session->stop();
    }
    if (shared.error()) {
        std::rethrow_exception(shared.error());
    }
    Rendered rendered;
    rendered.workers = workers;
    // Parts are kept in worker order, so part j holds pages j, j + k, ..., the order
    // joinInterleavedParts is given along with the page count.
    std::vector<QByteArray> parts;
    for (const auto &session : sessions) {
        parts.push_back(session->pdf());
        rendered.workerPeakMemoryKb += session->peakMemoryKb();
    }
    sessions.clear();
    // The future is a named value: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<QByteArray> joining = QtConcurrent::run([parts = std::move(parts), n] {
        return joinInterleavedParts(parts, n);
    });
    try {
        rendered.pdf = co_await joining;
    } catch (const AppException &e) {
        throw PdfEngineException(e.message());
    }
    // "Done" is reported only after the joined file is ready.
    shared.finished();
    co_return rendered;
}

} // namespace tavix::pdf

#include "pdf_engine.moc"
