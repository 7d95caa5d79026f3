#include "mndp_responder.h"

#include <QNetworkDatagram>
#include <QtEndian>

namespace tavix::routersim {

MndpResponder::MndpResponder(QList<QByteArray> announcements)
    : m_announcements(std::move(announcements)) {
    m_socket.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = m_socket.receiveDatagram();
            ++m_requests;
            for (const QByteArray &reply : m_announcements) {
                m_socket.writeDatagram(reply, request.senderAddress(), quint16(request.senderPort()));
            }
        }
    });
}

QByteArray MndpResponder::announcement(const QByteArray &identity, quint32 address, const QByteArray &board,
                                       const QByteArray &version) {
    QByteArray reply = QByteArray::fromHex("00000001");
    auto entry = [&reply](quint16 type, const QByteArray &value) {
        QByteArray head(4, '\0');
        qToBigEndian<quint16>(type, head.data());
        qToBigEndian<quint16>(quint16(value.size()), head.data() + 2);
        reply += head + value;
    };
    if (!identity.isEmpty()) {
        entry(5, identity);
    }
    if (!version.isEmpty()) {
        entry(7, version);
    }
    if (!board.isEmpty()) {
        entry(12, board);
    }
    QByteArray ip(4, '\0');
    qToBigEndian<quint32>(address, ip.data());
    entry(17, ip);
    return reply;
}

} // namespace tavix::routersim
