#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace tavix::mikrotik::api {

// The byte pipe under one API connection: received chunks come as signals, add() writes,
// destroy() closes at once in both directions. After destroy() no signal is emitted.
class ApiTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ApiTransport() override = default;

    // Writes the bytes; throws std::runtime_error when the pipe cannot take them.
    virtual void add(const QByteArray &bytes) = 0;
    virtual void destroy() = 0;

Q_SIGNALS:
    void received(const QByteArray &chunk);
    // The stream failed with this text.
    void failed(const QString &error);
    // The peer ended the stream.
    void ended();
};

} // namespace tavix::mikrotik::api
