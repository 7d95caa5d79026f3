#pragma once

#include "engines/pdf/pdf_document.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavix::pdf::protocol {

// The start message: the document as plain data, and the fonts and images to build it with.
// It is written to the worker's standard input, which is then closed.
// A job builds the whole document, or, as one of several workers sharing it, every `pageStep`-th
// page from `firstPage` on.
struct Job {
    QString kind;
    QByteArray document;
    PdfAssets assets;
    qint32 firstPage = 0;
    qint32 pageStep = 1;

    bool isPart() const { return firstPage != 0 || pageStep != 1; }
};

QByteArray encodeJob(const PdfDocumentSpec &spec, const PdfAssets &assets, qint32 firstPage = 0,
                     qint32 pageStep = 1);
// Fails with AppException for data that is no job.
Job decodeJob(const QByteArray &data);

// The worker's answers on its standard output, each one frame: progress reports, then the
// finished bytes or a failure. An error report carries an error that escaped the worker's own
// handling, with the worker's stack trace.
enum class MessageType : quint8 { progress = 1, result = 2, failure = 3, errorReport = 4 };

struct Message {
    MessageType type = MessageType::progress;
    double fraction = 0;
    QString text; // progress text, failure message or error text
    qint32 pagesBuilt = 0; // with the progress of a part: how many of its pages are built
    QByteArray pdf;
    qint64 peakMemoryKb = 0; // the worker's peak resident memory, with the result
    QString stackTrace;
};

QByteArray encodeMessage(const Message &message);

// Takes the complete frames off the front of `buffer` (a partial frame stays for later). Frames
// of unknown types are dropped. Sets `corrupt` when the stream cannot be read any further.
std::vector<Message> takeMessages(QByteArray &buffer, bool &corrupt);

// The peak resident memory (VmHWM) of the live process `pid` ("self" for this one) in KiB; 0 when
// it cannot be read.
qint64 peakMemoryKb(const QString &pid);

} // namespace tavix::pdf::protocol
