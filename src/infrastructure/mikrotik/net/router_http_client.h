#pragma once

#include "core/utils/app_clock.h"
#include "infrastructure/mikrotik/net/cert_trust.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavix::mikrotik::net {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    // Applied twice: to sending the request and receiving the response head, then to the body.
    std::chrono::milliseconds timeout{20'000};
};

// How one request ended. Only `response` carries a status and a body.
struct HttpResult {
    enum class Outcome {
        response,       // an HTTP response arrived (any status)
        timedOut,       // no response head, or no whole body, within the time-out
        failed,         // a socket, TLS or HTTP client failure: see `failure`
        canceled,       // the client was shut down while the request ran
        redirectedAway, // the server redirected to another scheme, host or port (not followed)
        tooLarge,       // the body declared or grew past maxBodyBytes (not kept, not parsed)
    };
    Outcome outcome = Outcome::failed;
    int status = 0;
    QByteArray body;
    QUrl redirectTarget; // for a redirect: where it points
    PlatformFailure failure;
    // Whether the request left this computer; a request that timed out before it was sent never
    // reached the router.
    bool sent = false;
};

// The HTTP client one REST client uses for all its requests: connections are kept alive and
// reused, and closed once the client has been idle for 15 s; connecting may take 20 s;
// redirects are followed (at most 5) only within the same scheme, host and port, so the
// credentials never reach another origin; a body over maxBodyBytes is refused as soon as its
// declared length or its received bytes pass it. With TLS, a certificate the system does not
// trust reaches the pin check of `trust`.
class RouterHttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds connectTimeout{20'000};
    static constexpr std::chrono::milliseconds idleTimeout{15'000};
    static constexpr int maxRedirects = 5;
    // Far above the largest real reply (100,000 hotspot users as JSON), far below what would
    // exhaust the machine.
    static constexpr qint64 maxBodyBytes = 64 * 1024 * 1024;

    RouterHttpClient(bool tls, std::shared_ptr<CertTrust> trust, std::shared_ptr<AppClock> clock,
                     std::optional<QList<QSslCertificate>> trustedAuthorities = std::nullopt);
    ~RouterHttpClient() override;

    QCoro::Task<HttpResult> send(HttpRequest request);
    // Aborts every request in flight (they end as canceled) and refuses new ones.
    void shutdown();
    bool isShutDown() const { return m_shutDown; }

private:
    QCoro::Task<HttpResult> sendOnce(HttpRequest request);
    void requestEnded();

    bool m_tls;
    std::shared_ptr<CertTrust> m_trust;
    std::shared_ptr<AppClock> m_clock;
    std::optional<QList<QSslCertificate>> m_authorities;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<QSet<QNetworkReply *>> m_inFlight = std::make_shared<QSet<QNetworkReply *>>();
    std::unique_ptr<ClockTimer> m_idleTimer;
    bool m_shutDown = false;
};

std::unique_ptr<RouterHttpClient>
createRouterHttpClient(bool tls, std::shared_ptr<CertTrust> trust,
                       std::shared_ptr<AppClock> clock = AppClock::system(),
                       std::optional<QList<QSslCertificate>> trustedAuthorities = std::nullopt);

} // namespace tavix::mikrotik::net
