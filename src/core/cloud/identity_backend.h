#pragma once

// What the authentication service needs of an identity service: the signed-in user as the
// service reports it and the few calls that change it. Two back ends implement it: the cloud
// project's Identity Toolkit over REST, and the embedded accounts of the local back end.
//
// Failures of the service are CloudServiceException carrying the service's code (the REST
// error names become codes through identityServiceError, so both back ends fail alike);
// an unreachable service is NetworkError or TimeoutError.

#include "core/cloud/account_profile.h"
#include "core/cloud/cloud_errors.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tavix::cloud {

// The signed-in user as the service reports it.
struct IdentityUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    bool anonymous = false;
    bool emailVerified = false;
    std::optional<QDateTime> lastSignInAt;
    QList<LinkedProvider> providers;

    bool hasProvider(const QString &providerId) const {
        for (const LinkedProvider &provider : providers) {
            if (provider.providerId == providerId) {
                return true;
            }
        }
        return false;
    }
};

// What proves the identity of the signed-in user again: an e-mail and password, or the access
// token a social login client handed out.
struct IdentityCredential {
    QString providerId;
    QString email;
    QString password;
    QString accessToken;

    static IdentityCredential withPassword(QString email, QString password) {
        return {QStringLiteral("password"), std::move(email), std::move(password), {}};
    }
    static IdentityCredential withFacebook(QString accessToken) {
        return {QStringLiteral("facebook.com"), {}, {}, std::move(accessToken)};
    }
};

class IdentityBackend {
public:
    virtual ~IdentityBackend() = default;

    // Brings back the session kept from the last run, if any. Until it has finished nobody is
    // signed in; a session the service no longer accepts is dropped.
    virtual QCoro::Task<> restoreSession() = 0;

    // The signed-in user, none while signed out.
    virtual const std::optional<IdentityUser> &currentUser() const = 0;

    // Each signs the account in and answers its user.
    virtual QCoro::Task<IdentityUser> signInWithPassword(QString email, QString password) = 0;
    virtual QCoro::Task<IdentityUser> createUserWithPassword(QString email, QString password) = 0;
    virtual QCoro::Task<IdentityUser> signInAnonymously() = 0;

    // Adds an e-mail-and-password sign-in to the signed-in user, who keeps its user id.
    virtual QCoro::Task<> linkPassword(QString email, QString password) = 0;
    virtual QCoro::Task<> updateDisplayName(QString displayName) = 0;
    virtual QCoro::Task<> sendEmailVerification() = 0;
    virtual QCoro::Task<> sendPasswordReset(QString email) = 0;
    // Reads the signed-in user again from the service.
    virtual QCoro::Task<> reload() = 0;
    virtual QCoro::Task<> reauthenticate(IdentityCredential credential) = 0;
    // Deletes the signed-in user; its session ends with it.
    virtual QCoro::Task<> deleteUser() = 0;
    virtual QCoro::Task<> signOut() = 0;

    // The signed-in user's ID token, refreshed first when it is about to expire or when
    // `forceRefresh` is set; none while signed out.
    virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) = 0;

    // Called after every change of the signed-in user: another user or none, or a field of the
    // same user.
    void setUserListener(std::function<void()> listener) { m_listener = std::move(listener); }

protected:
    void notifyUserChanged() const {
        if (m_listener) {
            m_listener();
        }
    }

private:
    std::function<void()> m_listener;
};

// The failure for an error name of the identity service's REST interface ("EMAIL_EXISTS",
// "WEAK_PASSWORD : Password should be at least 6 characters", …): the code the account layer
// branches on, with the service's text kept as the message. An unknown name becomes
// "internal-error" so that its message still names it.
CloudServiceException identityServiceError(const QString &restMessage);

} // namespace tavix::cloud
