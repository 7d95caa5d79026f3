#pragma once

// The embedded accounts of the local back end, used when no cloud project is configured. The
// accounts live in tables of their own in the local back end's database file; passwords are
// kept only as salted PBKDF2-HMAC-SHA256 hashes with their parameters, computed on a worker.
// There is no mail channel: accounts are created verified and a password cannot be reset.
// Failures carry the identity service's REST error names, so they read like the cloud's.
//
// The session is the user id and a random secret kept in the secret store; the table holds
// only the secret's SHA-256.

#include "core/cloud/identity_backend.h"
#include "core/db/database.h"
#include "core/security/secret_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/worker_thread.h"

#include <functional>
#include <memory>

namespace tavix::cloud {

class LocalIdentity final : public IdentityBackend {
public:
    using DatabaseSource = std::function<QCoro::Task<std::shared_ptr<db::Database>>()>;

    static constexpr int passwordIterations = 600000;
    // How long after a sign-in the account may still be deleted without signing in again.
    static constexpr qint64 recentLoginSeconds = 300;
    // The secret-store entry of the session.
    static QString sessionKey();

    LocalIdentity(DatabaseSource database, std::shared_ptr<security::SecretStore> secrets,
                  std::shared_ptr<AppClock> clock);
    ~LocalIdentity() override;

    QCoro::Task<> restoreSession() override;
    const std::optional<IdentityUser> &currentUser() const override { return m_user; }

    QCoro::Task<IdentityUser> signInWithPassword(QString email, QString password) override;
    QCoro::Task<IdentityUser> createUserWithPassword(QString email, QString password) override;
    QCoro::Task<IdentityUser> signInAnonymously() override;
    QCoro::Task<> linkPassword(QString email, QString password) override;
    QCoro::Task<> updateDisplayName(QString displayName) override;
    QCoro::Task<> sendEmailVerification() override;
    QCoro::Task<> sendPasswordReset(QString email) override;
    QCoro::Task<> reload() override;
    QCoro::Task<> reauthenticate(IdentityCredential credential) override;
    QCoro::Task<> deleteUser() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override;

private:
    struct PasswordHash {
        QString scheme;
        int iterations = 0;
        QByteArray salt;
        QByteArray hash;
    };

    QCoro::Task<std::shared_ptr<db::Database>> database();
    QCoro::Task<PasswordHash> hashPassword(QString password);
    QCoro::Task<bool> verifyPassword(QString password, std::optional<PasswordHash> stored);
    QCoro::Task<std::optional<IdentityUser>> readUser(QString uid);
    QCoro::Task<IdentityUser> startSession(QString uid);
    QCoro::Task<> endSession();
    QCoro::Task<IdentityUser> checkPassword(QString email, QString password);
    const IdentityUser &signedInUser() const;
    void setUser(std::optional<IdentityUser> user);
    QString nowText() const;

    DatabaseSource m_databaseSource;
    std::shared_ptr<db::Database> m_database;
    std::shared_ptr<security::SecretStore> m_secrets;
    std::shared_ptr<AppClock> m_clock;
    std::optional<IdentityUser> m_user;
    // The SHA-256 of the current session's secret, as the table holds it.
    QString m_sessionHash;
    WorkerThread m_worker;
};

} // namespace tavix::cloud
