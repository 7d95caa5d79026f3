/*
 * Runs one worker process for one job and reduces its output to one outcome. start() writes the
 * job to the worker's input, readAnswers() parses what it prints, and succeed() or fail() stores
 * the outcome and emits done(). Every way into those two first checks m_done, so done() fires at
 * most once.
 */
#include "engines/pdf/pdf_worker_session.h"

#include "core/utils/tasks.h"
#include "engines/pdf/pdf_engine.h"
#include "engines/pdf/pdf_worker_protocol.h"

#include <QCoro/QCoroProcess>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

namespace {

// The failure given when the worker exits, or its output cannot be parsed, before a result or
// failure arrived.
const QString kUnexpectedExit = u"توقّف محرك PDF بشكل غير متوقع قبل إكمال المستند"_s;
} // namespace

PdfWorkerSession::PdfWorkerSession(const QString &program, QByteArray job, PdfProgress progress)
    : m_job(std::move(job))
    , m_progress(std::move(progress)) {
    m_process.setProgram(program);
    // The worker's own diagnostics go to the console like the application's.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PdfWorkerSession::readAnswers);
    connect(&m_process, &QProcess::finished, this, &PdfWorkerSession::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &PdfWorkerSession::onError);
}

PdfWorkerSession::~PdfWorkerSession() {
    // Cut first so that killing the worker does not run onFinished and emit done() from a session
    // being destroyed.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void PdfWorkerSession::start() {
    m_process.start(QIODevice::ReadWrite);
    // A failed start may already have ended the session, and then there is no worker to hand the
    // job to.
    if (m_done || m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.write(m_job);
    // The whole job goes in one write, and closing the channel gives the worker the end of its
    // input.
    m_process.closeWriteChannel();
    m_job.clear();
}

QCoro::Task<> PdfWorkerSession::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        co_await qCoro(m_process).waitForFinished(30'000);
    }
}

void PdfWorkerSession::readAnswers() {
    // m_buffer keeps output across calls, since one read need not hold whole messages.
    m_buffer.append(m_process.readAllStandardOutput());
    bool corrupt = false;
    for (protocol::Message &message : protocol::takeMessages(m_buffer, corrupt)) {
        // After a result or failure, the rest of the batch is dropped.
        if (m_done) {
            return;
        }
        switch (message.type) {
        case protocol::MessageType::progress:
            try {
                // A page callback set by setPageBuilt replaces the progress callback. An exception
                // from either is reported instead of leaving the slot.
                if (m_pageBuilt) {
                    m_pageBuilt(message.pagesBuilt);
                } else if (m_progress) {
                    m_progress(message.fraction, message.text);
                }
            } catch (...) {
                reportUncaughtError(std::current_exception(), u"PDF progress"_s);
            }
            break;
        case protocol::MessageType::result:
            succeed(std::move(message.pdf), message.peakMemoryKb);
            break;
        case protocol::MessageType::failure:
            fail(std::make_exception_ptr(PdfEngineException(message.text)));
            break;
        case protocol::MessageType::errorReport:
            fail(std::make_exception_ptr(PdfEngineException(message.text, message.stackTrace)));
            break;
        }
    }
    // Messages read before the corrupt part were handled first.
    if (corrupt && !m_done) {
        fail(std::make_exception_ptr(PdfEngineException(kUnexpectedExit)));
    }
}

void PdfWorkerSession::onFinished() {
    // Whatever the worker wrote before it ended is read first.
    readAnswers();
    if (!m_done) {
        fail(std::make_exception_ptr(PdfEngineException(kUnexpectedExit)));
    }
}

void PdfWorkerSession::onError(QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart && !m_done) {
        fail(std::make_exception_ptr(PdfWorkerStartException(m_process.errorString())));
    }
}

void PdfWorkerSession::succeed(QByteArray pdf, qint64 peakMemoryKb) {
    m_pdf = std::move(pdf);
    // As the worker measured itself before it packed the file into its answer. (It ends once the
    // answer is written: a read of its process now could find it gone, or another in its place.)
    m_peakMemoryKb = peakMemoryKb;
    m_done = true;
    Q_EMIT done();
}

void PdfWorkerSession::fail(std::exception_ptr error) {
    m_error = std::move(error);
    m_done = true;
    Q_EMIT done();
}

} // namespace tavix::pdf
