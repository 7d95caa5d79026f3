#pragma once

#include "core/state/provider_container.h"

#include <QString>
#include <optional>

namespace tavix::gates {

// The one full screen the root shows, in the order the gates decide it.
enum class RootScreen {
    databaseOpening,
    databaseFailed,
    cloudMissing,
    identityLoading,
    identityFailed,
    signedOut,
    accountDeleting,
    verifyEmail,
    createPassword,
    profileLoading,
    profileFailed,
    profileBootstrap,
    suspended,
    buildLoading,
    updateRequired,
    ready,
};

QString rootScreenName(RootScreen screen);

// Set once the user confirmed the e-mail or created a password since the last change of user.
inline const state::StateProvider<bool> emailVerifiedOverrideProvider{QStringLiteral("emailVerifiedOverride"),
                                                                      [](state::Ref &) { return false; }};
inline const state::StateProvider<bool> passwordCreatedOverrideProvider{
    QStringLiteral("passwordCreatedOverride"), [](state::Ref &) { return false; }};

// Where the update message sends the user (a setting of the deployment).
QString downloadPageUrl();

// The screen for the current state of the providers; reads them without building anything new
// beyond what they need.
RootScreen rootScreen(state::ProviderContainer &container);

// The text of the update message.
QString updateRequiredText(int buildNumber, int minAppVersion, const QString &downloadUrl,
                           const QString &supportPhone);

// How a profile failure reads: by what its text names.
enum class ProfileProblemKind { access, connection, unexpected };
ProfileProblemKind profileProblemKind(const QString &errorText);
QString profileProblemExplanation(ProfileProblemKind kind);

} // namespace tavix::gates
