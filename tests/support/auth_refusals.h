#pragma once

// The refusals every sign-in back end gives alike, as one table for the tests of each (tests that
// use it link tavix_core_cloud): `taken` is a registered account, `disabled` a registered account
// the back end has disabled, both with the password "secret-1"; `fresh` is unused. A wrong
// password and an unknown e-mail read alike; their codes tell them apart only where the back end
// does (the cloud with its e-mail privacy off).

#include "core/cloud/account.h"
#include "support/account_failure.h"

#include <gtest/gtest.h>
#include <functional>

namespace tavix::test {

inline void expectSharedRefusals(cloud::AuthService &service, const QString &taken, const QString &disabled,
                                 const QString &fresh, const QString &wrongPasswordCode,
                                 const QString &unknownEmailCode) {
    using namespace Qt::StringLiterals;
    const QString wrong = u"البريد أو كلمة المرور غير صحيحة"_s;
    struct Case {
        const char *name;
        std::function<QCoro::Task<QString>()> run;
        QString text;
        QString code;
    } cases[] = {
        {"taken e-mail in another spelling",
         [&] { return service.registerUser(u' ' + taken.toUpper() + u' ', u"secret-1"_s, {}); },
         u"البريد مسجّل مسبقاً — سجّل الدخول"_s, u"email-already-in-use"_s},
        {"weak password", [&] { return service.registerUser(fresh, u"12345"_s, {}); },
         u"كلمة المرور ضعيفة (6 أحرف على الأقل)"_s, u"weak-password"_s},
        {"malformed e-mail", [&] { return service.registerUser(u"no-at-sign"_s, u"secret-1"_s, {}); },
         u"البريد الإلكتروني غير صحيح"_s, u"invalid-email"_s},
        {"wrong password", [&] { return service.signIn(taken, u"secret-2"_s); }, wrong, wrongPasswordCode},
        {"unknown e-mail", [&] { return service.signIn(fresh, u"secret-1"_s); }, wrong, unknownEmailCode},
        {"a disabled user", [&] { return service.signIn(disabled, u"secret-1"_s); }, u"هذا الحساب موقوف"_s, u"user-disabled"_s},
    };
    for (Case &c : cases) {
        const cloud::AccountException e = accountFailure(c.run());
        EXPECT_EQ(e.message(), c.text) << c.name;
        EXPECT_EQ(e.code(), c.code) << c.name;
        EXPECT_EQ(service.currentEmail(), std::nullopt) << c.name;
    }
}

} // namespace tavix::test
