#include "loopback_service.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <algorithm>

namespace tavix::routersim {

class LoopbackService::TlsServer : public QTcpServer {
public:
    TlsServer(LoopbackService &service, QSslCertificate certificate, QSslKey key)
        : m_service(service)
        , m_certificate(std::move(certificate))
        , m_key(std::move(key)) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            socket->deleteLater();
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        m_service.accept(socket);
        socket->startServerEncryption();
    }

private:
    LoopbackService &m_service;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

LoopbackService::LoopbackService(Handler accept)
    : m_accept(std::move(accept)) {}

LoopbackService::~LoopbackService() {
    close();
}

bool LoopbackService::listen(quint16 port) {
    return listenOn(QHostAddress::LocalHost, port);
}

bool LoopbackService::listenOn(const QHostAddress &address, quint16 port) {
    m_plain = std::make_unique<QTcpServer>();
    QObject::connect(m_plain.get(), &QTcpServer::newConnection, m_plain.get(), [this] {
        while (QTcpSocket *socket = m_plain->nextPendingConnection()) {
            accept(socket);
        }
    });
    return m_plain->listen(address, port);
}

bool LoopbackService::listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port) {
    m_tls = std::make_unique<TlsServer>(*this, certificate, key);
    return m_tls->listen(QHostAddress::LocalHost, port);
}

quint16 LoopbackService::port() const {
    return m_plain ? m_plain->serverPort() : 0;
}

quint16 LoopbackService::tlsPort() const {
    return m_tls ? m_tls->serverPort() : 0;
}

int LoopbackService::openConnections() const {
    return static_cast<int>(std::count_if(m_sockets.cbegin(), m_sockets.cend(), [](const QPointer<QTcpSocket> &s) {
        return s && s->state() == QAbstractSocket::ConnectedState;
    }));
}

void LoopbackService::dropAll() {
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket) {
            socket->abort();
        }
    }
}

void LoopbackService::close() {
    dropAll();
    // The accepted sockets are the servers' children.
    m_tls.reset();
    m_plain.reset();
}

void LoopbackService::accept(QTcpSocket *socket) {
    ++m_connections;
    m_sockets << socket;
    m_accept(socket);
}

} // namespace tavix::routersim
