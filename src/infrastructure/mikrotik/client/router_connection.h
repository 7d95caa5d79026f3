#pragma once

#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::mikrotik {

// How the application talks to a router. Stored as "auto", "api" and "rest".
enum class RouterConnectionMode { automatic, api, rest };

struct RouterConnectionModes {
    // The mode whose stored text equals the trimmed text; automatic for anything else.
    static RouterConnectionMode parse(const std::optional<QString> &text);
    static QString storedText(RouterConnectionMode mode);
    // "تلقائي", "API", "REST".
    static QString label(RouterConnectionMode mode);
};

// The trimmed text as a port from 1 to 65535, or none.
std::optional<int> parsePort(const std::optional<QString> &text);

// The transport found to work, saved as "<mode>@<host>" so that it is forgotten once the host
// changes.
struct DetectedModeValue {
    static QString encode(RouterConnectionMode mode, const QString &host);
    // None when the text is absent, malformed, for another host, or "auto".
    static std::optional<RouterConnectionMode> decode(const std::optional<QString> &stored, const QString &host);
};

// The saved connection of one router.
struct RouterConnectionConfig {
    QString host;
    QString user = QStringLiteral("admin");
    QString password;
    bool tls = false;
    QString certSha256;    // the pinned HTTPS (REST) fingerprint; empty for none
    QString apiCertSha256; // the pinned API-SSL fingerprint; empty for none
    RouterConnectionMode connectionMode = RouterConnectionMode::automatic;
    std::optional<int> apiPort;
    std::optional<RouterConnectionMode> detectedMode;

    // The saved API port, else 8729 with TLS and 8728 without.
    int effectiveApiPort() const { return apiPort.value_or(tls ? 8729 : 8728); }
    bool isConfigured() const { return !host.trimmed().isEmpty(); }
    bool operator==(const RouterConnectionConfig &) const = default;
};

// What a client built by createRouterClient reports back, and the test seams.
struct RouterClientHooks {
    // The automatic client settled on a transport other than the last one reported.
    std::function<void(RouterConnectionMode)> onModeDetected;
    // A certificate was pinned on first use.
    std::function<void(const QString &fingerprint)> onApiCertPinned;
    std::function<void(const QString &fingerprint)> onRestCertPinned;
    // Opens the API socket instead of the standard TCP/TLS connector (tests).
    api::ApiConnector apiConnector;
    // Supplies the REST client (tests).
    std::function<std::shared_ptr<MikroTikClient>()> restFactory;
};

// The client for the configuration's mode: the API client, the REST client, or the automatic
// client that picks between them.
std::shared_ptr<MikroTikClient> createRouterClient(const RouterConnectionConfig &config,
                                                   RouterClientHooks hooks = {});

} // namespace tavix::mikrotik
