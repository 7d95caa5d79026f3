#include "infrastructure/mikrotik/api/api_socket.h"

#include "infrastructure/mikrotik/net/socket_wait.h"
#include "infrastructure/mikrotik/net/wifi_route.h"

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::api {

QString ApiEndpoint::label() const {
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

QString ApiEndpoint::service() const {
    return tls ? u"api-ssl"_s : u"api"_s;
}

namespace {

QString timeoutText(const ApiEndpoint &endpoint, bool availableFrom) {
    return u"انتهت مهلة الاتصال بالراوتر ("_s + endpoint.label() +
           u") — تأكد أنك على نفس الشبكة وأن خدمة "_s + endpoint.service() + u" مسموحة من عنوانك"_s +
           (availableFrom ? u" (Available From)"_s : QString());
}

} // namespace

std::exception_ptr mapApiSocketError(const SocketFailure &failure, const ApiEndpoint &endpoint) {
    const QString details =
        failure.osMessage.isEmpty() ? failure.message : failure.message + u' ' + failure.osMessage;
    const auto &trust = *endpoint.trust;
    if (trust.mismatch()) {
        return std::make_exception_ptr(MikroTikException(
            u"بصمة شهادة API-SSL للراوتر ("_s + endpoint.label() +
                u") تغيّرت! قد يكون الاتصال معترَضاً. إن كنت غيّرت الشهادة بنفسك فأعد تعيين الشهادة الموثوقة من الإعدادات."_s,
            std::nullopt,
            u"expected "_s + trust.pinned().value_or(QString()) + u" got "_s + *trust.mismatch()));
    }
    if (failure.tls) {
        return std::make_exception_ptr(RouterConnectException(
            RouterConnectFailure::tls,
            u"فشل اتصال API-SSL الآمن بالراوتر ("_s + endpoint.label() +
                u") — عيّن شهادة لخدمة api-ssl في IP → Services أو عطّل الاتصال المشفّر"_s,
            details));
    }
    const QString text = (failure.message + u' ' + failure.osMessage).toLower();
    const int code = failure.osCode.value_or(0);
    if (text.contains(u"refused"_s) || code == 61 || code == 111 || code == 10061) {
        return std::make_exception_ptr(RouterConnectException(
            RouterConnectFailure::refused,
            u"المنفذ "_s + QString::number(endpoint.port) + u" مغلق على الراوتر ("_s + endpoint.host +
                u") — فعّل خدمة "_s + endpoint.service() + u" في IP → Services"_s,
            details));
    }
    if (text.contains(u"timed out"_s) || code == 60 || code == 110 || code == 10060) {
        return std::make_exception_ptr(
            RouterConnectException(RouterConnectFailure::timeout, timeoutText(endpoint, false), details));
    }
    if (text.contains(u"host lookup"_s) || text.contains(u"no address"_s) || text.contains(u"nodename"_s)) {
        return std::make_exception_ptr(RouterConnectException(
            RouterConnectFailure::unreachable,
            u"تعذر العثور على الراوتر ("_s + endpoint.host + u") — تحقق من العنوان"_s, details));
    }
    return std::make_exception_ptr(RouterConnectException(
        RouterConnectFailure::unreachable,
        u"تعذر الوصول إلى الراوتر ("_s + endpoint.label() + u") — تأكد أنك على نفس الشبكة"_s, details));
}

std::exception_ptr mapApiSocketError(std::exception_ptr failure, const ApiEndpoint &endpoint) {
    if (asMikroTikException(failure)) {
        return failure;
    }
    return std::make_exception_ptr(
        RouterConnectException(RouterConnectFailure::unreachable,
                               u"تعذر الاتصال بالراوتر ("_s + endpoint.label() + u')', errorText(failure)));
}

SocketTransport::SocketTransport(std::unique_ptr<QTcpSocket> socket)
    : m_socket(std::move(socket)) {
    QTcpSocket *s = m_socket.get();
    connect(s, &QIODevice::readyRead, this, [this] {
        const QByteArray chunk = m_socket->readAll();
        if (!chunk.isEmpty()) {
            Q_EMIT received(chunk);
        }
    });
    connect(s, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_ended) {
            return;
        }
        m_ended = true;
        if (error == QAbstractSocket::RemoteHostClosedError) {
            Q_EMIT ended();
        } else {
            Q_EMIT failed(m_socket->errorString());
        }
    });
    connect(s, &QAbstractSocket::disconnected, this, [this] {
        if (!m_ended) {
            m_ended = true;
            Q_EMIT ended();
        }
    });
}

SocketTransport::~SocketTransport() {
    destroy();
}

void SocketTransport::add(const QByteArray &bytes) {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        throw std::runtime_error("socket is not connected");
    }
    if (m_socket->write(bytes) != bytes.size()) {
        throw std::runtime_error(m_socket->errorString().toStdString());
    }
}

void SocketTransport::destroy() {
    if (!m_socket) {
        return;
    }
    m_ended = true;
    disconnect(m_socket.get(), nullptr, this, nullptr);
    m_socket->abort();
    m_socket.release()->deleteLater();
}

namespace {

using Outcome = net::SocketWait;

SocketFailure failureOf(const QAbstractSocket &socket, bool tls, const QString &host) {
    SocketFailure failure;
    failure.tls = tls;
    failure.message = socket.errorString();
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        failure.osCode = ECONNREFUSED;
        failure.osMessage = QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
        break;
    case QAbstractSocket::SocketTimeoutError:
        failure.osCode = ETIMEDOUT;
        failure.osMessage = QString::fromLocal8Bit(std::strerror(ETIMEDOUT));
        break;
    case QAbstractSocket::HostNotFoundError:
        failure.message = u"Failed host lookup: '"_s + host + u"' ("_s + socket.errorString() + u')';
        break;
    default:
        break;
    }
    return failure;
}

} // namespace

QCoro::Task<std::unique_ptr<ApiTransport>> connectApiTransport(ApiEndpoint endpoint) {
    // No other route exists on this platform; kept so a route hook can be added in one place.
    const std::optional<int> tunnel = co_await net::WifiRoute::openTunnel(endpoint.host, endpoint.port);
    Q_UNUSED(tunnel);

    auto socket = std::make_unique<QSslSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    if (endpoint.tls) {
        QSslConfiguration config = socket->sslConfiguration();
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (endpoint.trustedAuthorities) {
            config.setCaCertificates(*endpoint.trustedAuthorities);
        }
        socket->setSslConfiguration(config);
        socket->setPeerVerifyName(endpoint.host);
        auto trust = endpoint.trust;
        QSslSocket *raw = socket.get();
        // Only certificates the system's verification rejects reach the pin check.
        QObject::connect(raw, &QSslSocket::sslErrors, raw, [raw, trust](const QList<QSslError> &) {
            if (trust->check(raw->peerCertificate().toDer())) {
                raw->ignoreSslErrors();
            }
        });
    }

    auto fail = [&](Outcome outcome, bool tlsStep) -> std::exception_ptr {
        std::exception_ptr error;
        if (outcome == Outcome::timedOut) {
            error = std::make_exception_ptr(
                RouterConnectException(RouterConnectFailure::timeout, timeoutText(endpoint, true)));
        } else {
            error = mapApiSocketError(failureOf(*socket, tlsStep, endpoint.host), endpoint);
        }
        socket->abort();
        return error;
    };

    socket->connectToHost(endpoint.host, static_cast<quint16>(endpoint.port));
    if (socket->state() == QAbstractSocket::HostLookupState) {
        const Outcome lookup =
            co_await net::waitForSocket(socket.get(), &QAbstractSocket::hostFound, endpoint.connectTimeout);
        if (lookup != Outcome::done && socket->state() != QAbstractSocket::ConnectedState) {
            std::rethrow_exception(fail(lookup, false));
        }
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        const Outcome connected =
            co_await net::waitForSocket(socket.get(), &QAbstractSocket::connected, endpoint.connectTimeout);
        if (connected != Outcome::done) {
            std::rethrow_exception(fail(connected, false));
        }
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    if (endpoint.tls) {
        socket->startClientEncryption();
        const Outcome secured =
            co_await net::waitForSocket(socket.get(), &QSslSocket::encrypted, endpoint.connectTimeout);
        if (secured != Outcome::done) {
            std::rethrow_exception(fail(secured, true));
        }
    }
    co_return std::make_unique<SocketTransport>(std::move(socket));
}

} // namespace tavix::mikrotik::api
