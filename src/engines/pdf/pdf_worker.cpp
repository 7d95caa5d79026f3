#include "engines/pdf/pdf_worker.h"

#include "core/utils/app_exception.h"
#include "engines/pdf/pdf_document.h"
#include "engines/pdf/pdf_worker_protocol.h"

#include <QDataStream>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <execinfo.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

namespace {

using protocol::Message;
using protocol::MessageType;

// Writes one frame whole to standard output; a caller that has gone away ends the worker.
void send(const Message &message) {
    const QByteArray frame = protocol::encodeMessage(message);
    qsizetype done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, frame.constData() + done, std::size_t(frame.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            std::_Exit(3);
        }
        done += n;
    }
}

QByteArray readStandardInput() {
    QByteArray data;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        data.append(chunk, n);
    }
    return data;
}

QString stackTrace() {
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    char **symbols = ::backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i) {
        lines.append(QString::fromLocal8Bit(symbols[i]));
    }
    std::free(symbols);
    return lines.join(u'\n');
}

// An error that escapes everything (a throw where none may pass) still reaches the caller as an
// error report with its stack trace before the worker ends.
[[noreturn]] void onTerminate() {
    Message report;
    report.type = MessageType::errorReport;
    const std::exception_ptr error = std::current_exception();
    report.text = error ? describeException(error) : u"terminate"_s;
    report.stackTrace = stackTrace();
    send(report);
    std::_Exit(70);
}

} // namespace

int runPdfWorker(int argc, char **argv) {
    std::set_terminate(onTerminate);
    // Fonts and images need a GUI application, but the worker never shows anything: it needs no
    // display, whatever platform the application itself runs on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    try {
        const protocol::Job job = protocol::decodeJob(readStandardInput());
        QDataStream in(job.document);
        in.setVersion(QDataStream::Qt_6_4);
        const std::unique_ptr<PdfDocumentSpec> spec = readDocument(job.kind, in);
        Message result;
        result.type = MessageType::result;
        if (job.isPart()) {
            result.pdf = buildPdfPart(*spec, job.assets, job.firstPage, job.pageStep, [](int built) {
                Message progress;
                progress.type = MessageType::progress;
                progress.pagesBuilt = built;
                send(progress);
            });
        } else {
            result.pdf = buildPdfDocument(*spec, job.assets, [](double fraction, const QString &text) {
                Message progress;
                progress.type = MessageType::progress;
                progress.fraction = fraction;
                progress.text = text;
                send(progress);
            });
        }
        // The peak resident memory of this process image. (getrusage's maxrss would also count
        // what the caller held when it forked the worker.)
        result.peakMemoryKb = protocol::peakMemoryKb(u"self"_s);
        send(result);
    } catch (...) {
        Message failure;
        failure.type = MessageType::failure;
        failure.text = describeException(std::current_exception());
        send(failure);
    }
    return 0;
}

} // namespace tavix::pdf
