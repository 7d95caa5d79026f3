#pragma once

#include "core/settings/card_time_mode.h"
#include "core/utils/app_exception.h"
#include "engines/batch/router_user_format.h"
#include "infrastructure/mikrotik/validity_engine.h"

#include <QString>
#include <optional>

namespace tavix::batch {

// Who ends a card on the router.
enum class ExpiryEnforcer {
    none,           // nothing: the card would never end
    noTimeLimit,    // the card has no time at all
    mikrotikUptime, // the router's limit-uptime of the user (connected time)
    tavixEngine,    // the application's validity engine script
    vuvazuvCounter, // the VuvaZuv counter with the profile's first-login stamp
    profileScript,  // the hotspot profile's own on-login script
};

// The decision of who ends the cards of a batch. With a reason, the cards must not be created.
struct ExpiryEnforcement {
    ExpiryEnforcer enforcer = ExpiryEnforcer::none;
    QString description; // "الفصل: …"
    std::optional<QString> reason;
    // The decision rests on an assumption because reading the router failed.
    bool unverified = false;

    bool operator==(const ExpiryEnforcement &) const = default;
};

// Generation refused because nothing would end the cards; the message says why.
class ExpiryBlockedException : public AppException {
public:
    using AppException::AppException;
};

// The facts a decision may rest on besides the mode and its seconds.
struct EnforcementFacts {
    std::optional<mikrotik::ValidityEngineStatus> engine;
    QString onLogin;
    std::optional<QString> routerUptime;
    bool validityFromComment = false;
    qint64 windowSeconds = 0;
};

// Whether the validity engine is installed in its current version and runs every minute.
bool engineReady(const std::optional<mikrotik::ValidityEngineStatus> &status);

// Whether a profile's on-login text stamps the first login the way the VuvaZuv counter expects:
// the application's stamp block, or a script that names the marker address.
bool hasVuvazuvStampScript(const QString &onLogin);

// Who will end a card of this mode and validity, from facts already gathered (no router call).
ExpiryEnforcement resolveExpiryEnforcement(bool unverified, const RouterUserFormat &format, CardTimeMode mode,
                                           const QString &profile, std::optional<qint64> validitySeconds,
                                           const EnforcementFacts &facts = {});

} // namespace tavix::batch
