/*
 * Encodes and decodes what flows between the engine and its workers, using QDataStream at one
 * fixed version. A job carries a magic number and version, then the fields in a set order.
 * decodeJob rejects a wrong header, truncated data or an invalid page range. Each worker answer is
 * a frame: a 4-byte big-endian length, then a body that starts with the type byte. takeMessages
 * consumes the complete frames from a growing buffer. The field order in each encoder must match
 * its decoder exactly.
 */
#include "engines/pdf/pdf_worker_protocol.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace tavix::pdf::protocol {

namespace {

constexpr quint32 kJobMagic = 0x54565850; // "TVXP"
// decodeJob accepts only an exact match, so any change to the job layout needs this raised.
constexpr quint16 kJobVersion = 3;
// Fixing the version keeps both processes on the same encoding, whatever their Qt defaults are.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
// No answer of a sane worker comes near this; a larger length means the stream is garbage.
constexpr quint32 kMaxFrame = 1u << 30;

} // namespace

QByteArray encodeJob(const PdfDocumentSpec &spec, const PdfAssets &assets, qint32 firstPage, qint32 pageStep) {
    QByteArray document;
    {
        QDataStream out(&document, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        // A part job is written unless the job is the whole document (first page 0, step 1),
        // matching Job::isPart on the reading side.
        if (pageStep > 1 || firstPage > 0) {
            spec.writePartJob(out, firstPage, pageStep);
        } else {
            spec.writeJob(out);
        }
    }
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // This order is the wire format, and decodeJob reads the fields in the same order.
    out << kJobMagic << kJobVersion << spec.kind() << document << assets.regularFont << assets.boldFont
        << assets.images << firstPage << pageStep << assets.latinRegularFont << assets.latinBoldFont;
    return data;
}

Job decodeJob(const QByteArray &data) {
    QDataStream in(data);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    Job job;
    in >> magic >> version;
    if (magic != kJobMagic || version != kJobVersion) {
        throw AppException(u"بيانات مهمة PDF غير صالحة"_s);
    }
    in >> job.kind >> job.document >> job.assets.regularFont >> job.assets.boldFont >> job.assets.images >>
        job.firstPage >> job.pageStep >> job.assets.latinRegularFont >> job.assets.latinBoldFont;
    // A bad status catches data that ended early. A step below 1 is rejected as well, since it
    // would never move on to another page.
    if (in.status() != QDataStream::Ok || job.firstPage < 0 || job.pageStep < 1) {
        throw AppException(u"بيانات مهمة PDF ناقصة"_s);
    }
    return job;
}

QByteArray encodeMessage(const Message &message) {
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        // The type comes first so the reader knows which fields follow.
        out << quint8(message.type);
        switch (message.type) {
        case MessageType::progress:
            out << message.fraction << message.text << message.pagesBuilt;
            break;
        case MessageType::result:
            out << message.pdf << message.peakMemoryKb;
            break;
        case MessageType::failure:
            out << message.text;
            break;
        case MessageType::errorReport:
            out << message.text << message.stackTrace;
            break;
        }
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, which matches the byte-by-byte decoding in
    // takeMessages.
    out << quint32(body.size());
    frame.append(body);
    return frame;
}

std::vector<Message> takeMessages(QByteArray &buffer, bool &corrupt) {
    std::vector<Message> messages;
    qsizetype at = 0;
    while (buffer.size() - at >= 4) {
        const auto *p = reinterpret_cast<const uchar *>(buffer.constData() + at);
        // For example, the bytes 00 00 01 00 give a length of 256.
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        // The frame is left in the buffer, because at has not moved past it.
        if (length > kMaxFrame) {
            corrupt = true;
            break;
        }
        // Only part of the body has arrived. at still points at the frame's length, so the next
        // call reads it again.
        if (buffer.size() - at - 4 < qsizetype(length)) {
            break;
        }
        // fromRawData does not copy. That is sound because the buffer is not changed until the
        // remove at the end.
        QDataStream in(QByteArray::fromRawData(buffer.constData() + at + 4, length));
        in.setVersion(kStreamVersion);
        // at moves past the frame before parsing, so the continue for an unknown type skips that
        // frame.
        at += 4 + qsizetype(length);
        quint8 type = 0;
        in >> type;
        Message message;
        message.type = MessageType(type);
        switch (message.type) {
        case MessageType::progress:
            in >> message.fraction >> message.text >> message.pagesBuilt;
            break;
        case MessageType::result:
            in >> message.pdf >> message.peakMemoryKb;
            break;
        case MessageType::failure:
            in >> message.text;
            break;
        case MessageType::errorReport:
            in >> message.text >> message.stackTrace;
            break;
        default:
            continue;
        }
        // A body shorter than its fields marks the stream corrupt. That frame is already counted
        // in at, so it is removed with the others.
        if (in.status() != QDataStream::Ok) {
            corrupt = true;
            break;
        }
        messages.push_back(std::move(message));
    }
    // Only the consumed frames go; any partial or unread frame stays at the front for the next
    // call.
    buffer.remove(0, at);
    return messages;
}

qint64 peakMemoryKb(const QString &pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // A line "VmHWM:   123456 kB" gives "123456 kB" once trimmed, and its first word is
            // 123456. A value that is not a number gives 0.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

} // namespace tavix::pdf::protocol
