#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tavix::cloud {

// Where the cloud document store takes the signed-in user's ID token from; the authentication
// service implements it. None while nobody is signed in (signed-out reads go without a token).
class IdTokenSource {
public:
    virtual ~IdTokenSource() = default;
    // The current token, refreshed first when it is about to expire or when `forceRefresh` is
    // set (the store asks so once after the server refused a token).
    virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) = 0;
};

} // namespace tavix::cloud
