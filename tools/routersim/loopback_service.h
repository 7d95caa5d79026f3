#pragma once

// The listening side of a simulated router service: a plain and, when asked, a TLS server on
// 127.0.0.1, the sockets they accepted and how many there were. Each accepted socket goes to the
// service's handler, which owns what speaks over it.

#include <QList>
#include <QPointer>
#include <QTcpSocket>

#include <QHostAddress>
#include <functional>
#include <memory>

class QSslCertificate;
class QSslKey;
class QTcpServer;

namespace tavix::routersim {

class LoopbackService {
public:
    using Handler = std::function<void(QTcpSocket *socket)>;

    explicit LoopbackService(Handler accept);
    ~LoopbackService();
    LoopbackService(const LoopbackService &) = delete;
    LoopbackService &operator=(const LoopbackService &) = delete;

    bool listen(quint16 port);
    // Listens on `address` instead of 127.0.0.1 (inside a network namespace of a test).
    bool listenOn(const QHostAddress &address, quint16 port);
    // Every accepted socket is secured with this certificate before it reaches the handler's reads.
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port);
    quint16 port() const;
    quint16 tlsPort() const;

    int connectionCount() const { return m_connections; }
    int openConnections() const;
    // Aborts every open connection.
    void dropAll();
    // Drops every connection and closes both servers; what the handler attached to the sockets
    // goes with them, so owners call this while their own state still exists.
    void close();

private:
    class TlsServer;
    void accept(QTcpSocket *socket);

    Handler m_accept;
    std::unique_ptr<QTcpServer> m_plain;
    std::unique_ptr<TlsServer> m_tls;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_connections = 0;
};

} // namespace tavix::routersim
