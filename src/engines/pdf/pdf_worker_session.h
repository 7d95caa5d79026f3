#pragma once

#include "engines/pdf/pdf_document.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace tavix::pdf {

// One worker process for one document, seen from the caller: starts it, hands it the job,
// follows its answers and ends it.
class PdfWorkerSession : public QObject {
    Q_OBJECT
public:
    PdfWorkerSession(const QString &program, QByteArray job, PdfProgress progress);
    ~PdfWorkerSession() override;

    // For a worker that builds one part of a document: called with the count of the part's pages
    // built so far, instead of the progress callback.
    void setPageBuilt(std::function<void(int built)> pageBuilt) { m_pageBuilt = std::move(pageBuilt); }

    void start();
    bool isDone() const { return m_done; }
    // Ends the worker if it still runs and waits until it is gone.
    QCoro::Task<> stop();

    // After done(): the bytes, or the failure to raise.
    QByteArray pdf() const { return m_pdf; }
    // The worker's peak resident memory as it reported it with the result.
    qint64 peakMemoryKb() const { return m_peakMemoryKb; }
    std::exception_ptr error() const { return m_error; }

Q_SIGNALS:
    void done();

private:
    void readAnswers();
    void onFinished();
    void onError(QProcess::ProcessError error);
    void succeed(QByteArray pdf, qint64 peakMemoryKb);
    void fail(std::exception_ptr error);

    QProcess m_process;
    QByteArray m_job;
    PdfProgress m_progress;
    std::function<void(int)> m_pageBuilt;
    QByteArray m_buffer;
    bool m_done = false;
    QByteArray m_pdf;
    qint64 m_peakMemoryKb = 0;
    std::exception_ptr m_error;
};

} // namespace tavix::pdf
