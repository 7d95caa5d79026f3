#pragma once

#include "infrastructure/mikrotik/api/api_transport.h"
#include "infrastructure/mikrotik/net/cert_trust.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class QTcpSocket;

namespace tavix::mikrotik::api {

// Where and how one API connection is opened.
struct ApiEndpoint {
    QString host; // a name, an IPv4 address or an IPv6 address without brackets
    int port = 8728;
    bool tls = false;
    std::shared_ptr<net::CertTrust> trust = std::make_shared<net::CertTrust>();
    std::chrono::milliseconds connectTimeout{8000};
    // The certificate authorities the system trusts; none means the operating system's store.
    std::optional<QList<QSslCertificate>> trustedAuthorities;

    // "host:port", an IPv6 host in brackets.
    QString label() const;
    // "api-ssl" with TLS, "api" without.
    QString service() const;
};

// A socket failure while opening a connection.
struct SocketFailure {
    bool tls = false;  // it happened while securing the connection
    QString message;   // the socket layer's message
    QString osMessage; // the operating system's message, when known
    std::optional<int> osCode;
};

// The router exception for a failure to open the connection (usually a RouterConnectException).
std::exception_ptr mapApiSocketError(const SocketFailure &failure, const ApiEndpoint &endpoint);
// A MikroTikException passes unchanged; anything else is "تعذر الاتصال بالراوتر".
std::exception_ptr mapApiSocketError(std::exception_ptr failure, const ApiEndpoint &endpoint);

// The transport over a plain or TLS socket.
class SocketTransport final : public ApiTransport {
    Q_OBJECT
public:
    explicit SocketTransport(std::unique_ptr<QTcpSocket> socket);
    ~SocketTransport() override;
    void add(const QByteArray &bytes) override;
    void destroy() override;

private:
    std::unique_ptr<QTcpSocket> m_socket;
    bool m_ended = false;
};

// Opens the byte connection to the router's api or api-ssl service: TCP with a time limit per
// step, no-delay on, TLS with the certificate check of `endpoint.trust`. Fails with the router
// exception of the failure.
QCoro::Task<std::unique_ptr<ApiTransport>> connectApiTransport(ApiEndpoint endpoint);

} // namespace tavix::mikrotik::api
