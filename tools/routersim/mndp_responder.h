#pragma once

// MNDP answers on 127.0.0.1 for tests and tools: every discovery request that reaches the socket
// is answered with the given announcements.

#include <QByteArray>
#include <QList>
#include <QUdpSocket>

namespace tavix::routersim {

class MndpResponder {
public:
    explicit MndpResponder(QList<QByteArray> announcements = {});

    // One neighbour announcement: identity, version, board and the IPv4 address (host order),
    // leaving out the texts that are empty.
    static QByteArray announcement(const QByteArray &identity, quint32 address, const QByteArray &board = {},
                                   const QByteArray &version = {});

    quint16 port() const { return m_socket.localPort(); }
    int requests() const { return m_requests; }

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_announcements;
    int m_requests = 0;
};

} // namespace tavix::routersim
