#pragma once

#include "infrastructure/mikrotik/router_values.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace tavix::mikrotik::api {

// The received bytes are not RouterOS API words (a control byte where a length was expected).
class ApiFormatException : public std::runtime_error {
public:
    explicit ApiFormatException(const QString &message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Words on the wire: a length prefix of one to five bytes, then the word's UTF-8 bytes. A
// sentence is a run of words ended by an empty word (one zero byte).
struct ApiCodec {
    // Throws std::out_of_range ("len") below 0 or above 0xFFFFFFFF.
    static QByteArray encodeLength(qint64 length);
    static QByteArray encodeSentence(const QStringList &words);
    // How many bytes the prefix starting with `first` has; throws ApiFormatException for the
    // control bytes 0xF1 to 0xFF.
    static int prefixSize(quint8 first);
    // The length whose prefix starts at `pos` (the whole prefix must be there).
    static quint32 decodeLength(QByteArrayView buffer, qsizetype pos);
};

// Turns received chunks, split anywhere, into complete sentences. One buffer for the life of
// the connection, compacted in place and grown by doubling; words are decoded once complete.
class ApiSentenceDecoder {
public:
    ApiSentenceDecoder();
    // The sentences completed by this chunk; incomplete data waits for the next one. Throws
    // ApiFormatException on a control byte.
    QList<QStringList> add(QByteArrayView chunk);
    qsizetype bufferSize() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    qsizetype m_read = 0;
    qsizetype m_write = 0;
    QStringList m_words;
};

// One reply sentence.
struct ApiSentence {
    QString reply; // "!re", "!done", "!trap", "!fatal", ...; empty for an empty sentence
    TextRow attributes;
    std::optional<QString> tag;
    QStringList otherWords;

    // The "message" attribute, else the other words joined with blanks.
    QString message() const;
    static ApiSentence parse(const QStringList &words);
};

} // namespace tavix::mikrotik::api
