#include "core/cloud/account.h"
#include "core/security/guest_guard.h"
#include "core/security/lock_exceptions.h"
#include "support/fake_account.h"
#include "support/wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::security;
using namespace Qt::StringLiterals;

TEST(GuestGuard, OnlyALoadedGuestProfileCountsAsGuest) {
    state::ProviderContainer container;
    test::FakeAccount account(container);
    EXPECT_FALSE(container.read(cloud::isGuestProvider)); // no profile (signed out, loading or failed)
    account.signInAsOperator();
    EXPECT_FALSE(container.read(cloud::isGuestProvider));
    account.signInAsGuest();
    EXPECT_TRUE(container.read(cloud::isGuestProvider));
    // The application's guard asks at every check.
    const auto guard = container.read(guestGuardProvider);
    EXPECT_TRUE(guard->isGuest());
    account.signOut();
    EXPECT_FALSE(guard->isGuest());
    EXPECT_NO_THROW(guard->ensureNotGuest(u"حذف راوتر"_s));
}

TEST(GuestGuard, RefusalIsAnnouncedToCurrentListenersThenThrown) {
    state::ProviderContainer container;
    test::FakeAccount account(container);
    account.signInAsGuest();
    std::vector<QString> early, late;
    auto earlyListener = BlockedActions::listen([&](const QString &action) { early.push_back(action); });
    try {
        container.read(guestGuardProvider)->ensureNotGuest(u"تسجيل معاملة"_s);
        FAIL() << "a guest was let through";
    } catch (const EmergencyLockedException &e) { // guest refusals are emergency-lock refusals
        EXPECT_NE(dynamic_cast<const GuestModeException *>(&e), nullptr);
        EXPECT_EQ(e.action(), u"تسجيل معاملة"_s);
        EXPECT_FALSE(e.pending());
        EXPECT_EQ(e.message(), u"وضع الضيف للاستعراض فقط — أنشئ حساباً لاستخدام هذه الميزة"_s);
    }
    auto lateListener = BlockedActions::listen([&](const QString &action) { late.push_back(action); });
    EXPECT_TRUE(early.empty()); // delivered asynchronously
    QCoreApplication::processEvents();
    EXPECT_EQ(early, std::vector<QString>{u"تسجيل معاملة"_s});
    EXPECT_TRUE(late.empty());

    // The constant guard never refuses, even for a guest account.
    EXPECT_NO_THROW(GuestGuard::never()->ensureNotGuest(u"تبديل الراوتر"_s));
}

TEST(GuestGuard, BlockGuestOpensThePromptOnlyForGuests) {
    state::ProviderContainer container;
    test::FakeAccount account(container);
    EXPECT_FALSE(cloud::blockGuest(container));
    EXPECT_EQ(account.prompts, 0);
    account.signInAsGuest();
    EXPECT_TRUE(cloud::blockGuest(container));
    EXPECT_EQ(account.prompts, 1);
}
