#pragma once

#include "core/state/async_value.h"
#include "domain/router_scripts/router_scripts_settings.h"
#include "engines/batch/expiry_enforcement.h"
#include "features/print_studio/generation_params.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavix::studio {

// The first rule the params break, as the message for the user; none when a batch may be
// generated from them.
std::optional<QString> validateParams(const GenerationParams &params);

// Why a profile picked from the router's list cannot be used: the list could not be read, or
// it lacks the profile. Only judged for pushed batches of a picked (not typed) profile.
std::optional<QString> profileError(const GenerationParams &params, bool profileManual,
                                    const state::AsyncValue<QStringList> &profiles);

// Who ends the cards under the VuvaZuv-compatible user format.
batch::ExpiryEnforcement vuvazuvEnforcement(const GenerationParams &params);

// The answer for the demo router.
batch::ExpiryEnforcement demoEnforcement();

// The params with a profile's saved time and quota; none when the profile saved neither.
std::optional<GenerationParams> withProfileDefaults(const GenerationParams &params,
                                                    const router_scripts::ProfileAppConfig &config);

// The next profile after the router's list was read: none to keep the current one.
std::optional<QString> syncedProfile(const QString &current, bool profileManual, const QStringList &names);

// The host of the cards' login link from the router's address: without its port, an IPv6
// address in brackets. None for an empty or unreadable address.
std::optional<QString> loginGatewayOf(const QString &routerHost);

} // namespace tavix::studio
