#pragma once

// An identity back end that passes every call on to a real one and counts the calls that reach
// it (tests that use it link tavix_core_cloud): shows what the account layer refuses without
// asking the service.

#include "core/cloud/identity_backend.h"

#include <memory>

namespace tavix::test {

class CountingIdentity final : public cloud::IdentityBackend {
public:
    explicit CountingIdentity(std::shared_ptr<cloud::IdentityBackend> inner)
        : m_inner(std::move(inner)) {
        m_inner->setUserListener([this] { notifyUserChanged(); });
    }
    ~CountingIdentity() override { m_inner->setUserListener({}); }

    QCoro::Task<> restoreSession() override { return m_inner->restoreSession(); }
    const std::optional<cloud::IdentityUser> &currentUser() const override { return m_inner->currentUser(); }
    QCoro::Task<cloud::IdentityUser> signInWithPassword(QString email, QString password) override {
        ++calls;
        return m_inner->signInWithPassword(std::move(email), std::move(password));
    }
    QCoro::Task<cloud::IdentityUser> createUserWithPassword(QString email, QString password) override {
        ++calls;
        return m_inner->createUserWithPassword(std::move(email), std::move(password));
    }
    QCoro::Task<cloud::IdentityUser> signInAnonymously() override {
        ++calls;
        return m_inner->signInAnonymously();
    }
    QCoro::Task<> linkPassword(QString email, QString password) override {
        ++calls;
        return m_inner->linkPassword(std::move(email), std::move(password));
    }
    QCoro::Task<> updateDisplayName(QString displayName) override {
        ++calls;
        return m_inner->updateDisplayName(std::move(displayName));
    }
    QCoro::Task<> sendEmailVerification() override {
        ++calls;
        ++verificationsSent;
        return m_inner->sendEmailVerification();
    }
    QCoro::Task<> sendPasswordReset(QString email) override {
        ++calls;
        return m_inner->sendPasswordReset(std::move(email));
    }
    QCoro::Task<> reload() override {
        ++calls;
        return m_inner->reload();
    }
    QCoro::Task<> reauthenticate(cloud::IdentityCredential credential) override {
        ++calls;
        return m_inner->reauthenticate(std::move(credential));
    }
    QCoro::Task<> deleteUser() override {
        ++calls;
        return m_inner->deleteUser();
    }
    QCoro::Task<> signOut() override {
        ++calls;
        return m_inner->signOut();
    }
    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override {
        ++calls;
        return m_inner->idToken(forceRefresh);
    }

    const std::shared_ptr<cloud::IdentityBackend> &inner() const { return m_inner; }

    int calls = 0;
    int verificationsSent = 0;

private:
    std::shared_ptr<cloud::IdentityBackend> m_inner;
};

} // namespace tavix::test
