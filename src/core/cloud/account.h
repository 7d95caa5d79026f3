#pragma once

// What the core needs of the cloud account until the account layer is built: the signed-in
// user's profile as far as the guest rule reads it, the account failure type, the general
// error text, and the prompt that offers a guest to create an account.

#include "core/state/provider_container.h"
#include "core/utils/app_exception.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace tavix::cloud {

enum class UserRole { admin, moderator, agent, operator_ };

// The fields of the cloud profile that the core reads.
struct AccountProfile {
    bool disabled = false;
    bool guest = false;
    UserRole role = UserRole::operator_;
};

// The signed-in user's cloud profile; absent while signed out, while it loads, when it failed or
// when the profile document does not exist. The account layer keeps it current.
inline const state::StateProvider<std::optional<AccountProfile>> myProfileProvider{
    QStringLiteral("myProfile"), [](state::Ref &) { return std::optional<AccountProfile>(); }};

// Whether the signed-in account is a guest: only when its profile is present and marked so.
bool buildIsGuest(state::Ref &ref);
inline const state::Provider<bool> isGuestProvider{QStringLiteral("isGuest"), buildIsGuest};

// What opens the prompt to create an account (the account layer installs it); nothing by default.
inline const state::Provider<std::function<void()>> guestUpgradePromptProvider{
    QStringLiteral("guestUpgradePrompt"), [](state::Ref &) { return std::function<void()>([] {}); }};

// True when the signed-in account is a guest, after opening the prompt to create an account;
// false otherwise, with no effect.
bool blockGuest(state::ProviderContainer &container);

// A failure of the cloud account layer; its message is shown to the user unchanged.
class AccountException : public AppException {
public:
    explicit AccountException(QString message, QString code = {})
        : AppException(std::move(message))
        , m_code(std::move(code)) {}
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// One Arabic text for any failure of the account or network layer; never fails.
QString friendlyError(std::exception_ptr error);

} // namespace tavix::cloud
