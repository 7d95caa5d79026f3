#pragma once

// Public face: the router connection a client seals into a grant and the administration gets
// back after opening it; the deliveries and the remote management build their router clients
// from it.

#include "engines/batch/router_user_format.h"
#include "infrastructure/mikrotik/client/router_connection.h"

#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

namespace tavix::admin_delivery {

struct RouterAccessCredentials {
    QString host;
    QString username = QStringLiteral("admin");
    QString password;
    bool useTls = false;
    QString certSha256;
    QString apiCertSha256;
    QString mode = QStringLiteral("auto"); // "auto", "api" or "rest"
    std::optional<int> apiPort;            // none: the default port for the TLS setting
    QString routerId;
    QString routerName;
    QString commentTemplate = QStringLiteral("{batch} {card}");
    QString emailTemplate;
    bool usageMinutesBlank = true;
    bool noValidityMarker = false;
    QString cardIdPrefix = QStringLiteral("MO");
    QString currency = QStringLiteral("ج");
    QString networkName;
    QString defaultTimeMode = QStringLiteral("usage");

    // The 18 members in their fixed order; what is sealed.
    nlohmann::ordered_json toMap() const;
    // Lenient per member, with the defaults above; "apiPort" must be a number or null and
    // "commentTemplate" text, or the whole payload is unreadable (FormatError).
    static RouterAccessCredentials fromMap(const nlohmann::ordered_json &map);

    // The router connection: no detected mode, an unknown mode name is automatic.
    mikrotik::RouterConnectionConfig connection() const;
    // The router user format cards are written with: always the application's fixed VuvaZuv
    // format, whatever templates travelled with the payload.
    batch::RouterUserFormat format() const { return batch::RouterUserFormat::vuvazuv(); }

    bool operator==(const RouterAccessCredentials &) const = default;
};

} // namespace tavix::admin_delivery
