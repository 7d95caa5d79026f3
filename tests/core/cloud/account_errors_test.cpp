/*
 * Checks friendlyError and errorCodeOf, which turn a captured exception into a message for the
 * user or into a short code. Each test builds a table of Case rows, each holding a label, an
 * exception_ptr made by errorOf and the exact expected text, and checks every row in one loop. The
 * tables cover cloud service codes with and without a slash prefix, and codes that carry no
 * meaning of their own and are read through their message. They also cover sign-in plugin errors
 * keyed by numeric API codes found in the message or details, and the fallbacks for account,
 * timeout, network and arbitrary exceptions.
 */
#include "core/cloud/account.h"
#include "core/cloud/cloud_errors.h"
#include "core/utils/app_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

// Wraps any thrown value, not only std::exception subclasses, in an exception_ptr; the row that
// throws the int 42 needs this to reach the fallback for values with no text of their own.
template <typename E> std::exception_ptr errorOf(E error) { return std::make_exception_ptr(std::move(error)); }

// One table row; name is streamed after a failed EXPECT_EQ so the shared loop can report which row
// broke.
struct Case {
    const char *name;
    std::exception_ptr error;
    QString text;
};

// Shared expected texts, because several different inputs must give exactly the same message, and
// one constant keeps those rows in step.
const QString wrongCredentials = u"البريد أو كلمة المرور غير صحيحة"_s;
const QString noConnection = u"لا يوجد اتصال بالإنترنت"_s;
// Expected when a code without meaning of its own, such as unknown-error, has a message that names
// nothing recognised, or has no message at all.
const QString generalFailure =
    u"تعذّر إتمام العملية — تأكد من البريد وكلمة المرور ومن اتصال الإنترنت، ثم أعد المحاولة"_s;

} // namespace

// A slash prefix is dropped for known auth and store codes, so auth/invalid-email and
// firestore/permission-denied get their own texts. An unlisted prefix such as storage/ stays in
// the parenthesised fallback, while an unlisted auth/ code loses it: auth/quota-exceeded gives
// (quota-exceeded). A non-empty message replaces the code inside the parentheses; an empty one
// does not.
TEST(FriendlyError, ServiceCodesAndTheirPrefixes) {
    // In the internal-error row the message names WEAK_PASSWORD before EMAIL_EXISTS, yet the
    // expected text is the already-registered one, so the match does not follow position in the
    // text. The invalid_Login_Credentials row shows names are matched regardless of case. In the
    // requires-recent-login row the code decides, not the CREDENTIAL_TOO_OLD message.
    const Case cases[] = {
        {"prefixed auth code", errorOf(CloudServiceException(u"auth/invalid-email"_s)), u"البريد الإلكتروني غير صحيح"_s},
        {"prefixed store code", errorOf(CloudServiceException(u"firestore/permission-denied"_s)),
         u"رُفضت العملية من الخادم. إن تكرر ذلك تأكد أن تاريخ ووقت الهاتف مضبوطان تلقائياً، ثم أعد المحاولة"_s},
        {"other prefix kept", errorOf(CloudServiceException(u"storage/not-found"_s)), u"تعذر إتمام العملية (storage/not-found)"_s},
        {"the REST name as a code", errorOf(CloudServiceException(u"INVALID_LOGIN_CREDENTIALS"_s)), wrongCredentials},
        {"user-not-found", errorOf(CloudServiceException(u"user-not-found"_s)), wrongCredentials},
        {"wrong-password", errorOf(CloudServiceException(u"wrong-password"_s)), wrongCredentials},
        {"invalid-credential", errorOf(CloudServiceException(u"invalid-credential"_s)), wrongCredentials},
        {"user-disabled", errorOf(CloudServiceException(u"user-disabled"_s)), u"هذا الحساب موقوف"_s},
        {"email-already-in-use", errorOf(CloudServiceException(u"email-already-in-use"_s)), u"البريد مسجّل مسبقاً — سجّل الدخول"_s},
        {"credential-already-in-use", errorOf(CloudServiceException(u"credential-already-in-use"_s)),
         u"هذا الحساب مرتبط بمستخدم آخر — سجّل الخروج ثم ادخل به مباشرة"_s},
        {"weak-password", errorOf(CloudServiceException(u"weak-password"_s)), u"كلمة المرور ضعيفة (6 أحرف على الأقل)"_s},
        {"too-many-requests", errorOf(CloudServiceException(u"too-many-requests"_s)), u"محاولات كثيرة — انتظر قليلاً ثم أعد المحاولة"_s},
        {"network-request-failed", errorOf(CloudServiceException(u"network-request-failed"_s)), noConnection},
        {"account-exists-with-different-credential",
         errorOf(CloudServiceException(u"account-exists-with-different-credential"_s)),
         u"هذا البريد مسجّل بطريقة دخول أخرى — ادخل بالطريقة التي أنشأت بها الحساب (بريد/Google)"_s},
        {"operation-not-allowed", errorOf(CloudServiceException(u"operation-not-allowed"_s)),
         u"طريقة الدخول هذه غير مفعّلة حالياً — تواصل مع الإدارة"_s},
        {"admin-restricted-operation", errorOf(CloudServiceException(u"admin-restricted-operation"_s)),
         u"طريقة الدخول هذه غير مفعّلة حالياً — تواصل مع الإدارة"_s},
        {"user-token-expired", errorOf(CloudServiceException(u"user-token-expired"_s)), u"انتهت جلستك — سجّل الدخول من جديد"_s},
        {"invalid-user-token", errorOf(CloudServiceException(u"invalid-user-token"_s)), u"انتهت جلستك — سجّل الدخول من جديد"_s},
        {"provider-already-linked", errorOf(CloudServiceException(u"provider-already-linked"_s)), u"حسابك مرتبط بهذه الطريقة مسبقاً"_s},
        {"requires-recent-login", errorOf(CloudServiceException(u"auth/requires-recent-login"_s, u"CREDENTIAL_TOO_OLD"_s)),
         u"لأمان حسابك: أعد تسجيل الدخول ثم كرر العملية"_s},
        {"user-mismatch", errorOf(CloudServiceException(u"user-mismatch"_s)), u"الحساب المختار لا يطابق حسابك الحالي"_s},
        {"missing-email", errorOf(CloudServiceException(u"missing-email"_s)), u"البريد الإلكتروني مطلوب"_s},
        {"unavailable", errorOf(CloudServiceException(u"unavailable"_s)), u"الخادم غير متاح مؤقتاً أو لا يوجد اتصال — أعد المحاولة بعد قليل"_s},
        {"aborted", errorOf(CloudServiceException(u"aborted"_s)), u"تعارضت العملية مع تحديث آخر — أعد المحاولة"_s},
        {"deadline-exceeded", errorOf(CloudServiceException(u"deadline-exceeded"_s)), u"انتهت مهلة الاتصال بالخادم — أعد المحاولة"_s},
        {"not-found", errorOf(CloudServiceException(u"not-found"_s)), u"العنصر غير موجود"_s},
        {"already-exists", errorOf(CloudServiceException(u"already-exists"_s)), u"العنصر موجود مسبقاً"_s},
        {"resource-exhausted", errorOf(CloudServiceException(u"resource-exhausted"_s)), u"تم تجاوز حد الاستخدام مؤقتاً — أعد المحاولة لاحقاً"_s},
        {"failed-precondition", errorOf(CloudServiceException(u"failed-precondition"_s)),
         u"العملية تحتاج إعداداً إضافياً في الخادم (فهرس Firestore مثلاً) — راجع الإدارة"_s},
        {"cancelled", errorOf(CloudServiceException(u"cancelled"_s)), u"أُلغيت العملية"_s},
        {"unauthenticated", errorOf(CloudServiceException(u"unauthenticated"_s)), u"سجّل الدخول أولاً"_s},
        {"unlisted code without a message", errorOf(CloudServiceException(u"auth/quota-exceeded"_s)),
         u"تعذر إتمام العملية (quota-exceeded)"_s},
        {"unlisted code with an empty message", errorOf(CloudServiceException(u"quota-exceeded"_s, QString())),
         u"تعذر إتمام العملية (quota-exceeded)"_s},
        {"unlisted code with a message", errorOf(CloudServiceException(u"quota-exceeded"_s, u"Exceeded quota"_s)),
         u"تعذر إتمام العملية (Exceeded quota)"_s},
        // Codes without meaning of their own are read by the names their message carries.
        {"unknown-error naming the credentials in any case",
         errorOf(CloudServiceException(u"unknown-error"_s, u"An internal error: invalid_Login_Credentials"_s)), wrongCredentials},
        {"internal-error with the first of two names",
         errorOf(CloudServiceException(u"auth/internal-error"_s, u"WEAK_PASSWORD then EMAIL_EXISTS"_s)),
         u"البريد مسجّل مسبقاً — سجّل الدخول"_s},
        {"unknown with a disabled user", errorOf(CloudServiceException(u"unknown"_s, u"USER_DISABLED"_s)), u"هذا الحساب موقوف"_s},
        {"unknown-error naming the network", errorOf(CloudServiceException(u"unknown-error"_s, u"NETWORK_ERROR"_s)), noConnection},
        {"unknown-error naming nothing", errorOf(CloudServiceException(u"unknown-error"_s, u"something odd"_s)), generalFailure},
        {"unknown-error without a message", errorOf(CloudServiceException(u"unknown-error"_s)), generalFailure},
    };
    for (const Case &c : cases) {
        // The row's name is appended to the failure output, since every row runs through this
        // single assertion.
        EXPECT_EQ(friendlyError(c.error), c.text) << c.name;
    }
}

// An API number is taken from the message or, failing that, from the details, when it sits before
// a colon: ApiException: 10:, status 10:, e :12501: and e: 12502 : all count. 12501 is accepted
// while 123456 is not, so the digit run has an upper length. 10 or DEVELOPER_ERROR gives the setup
// text, 7 or any mention of network gives noConnection, and 12501 or sign_in_canceled means
// cancelled.
TEST(FriendlyError, SignInPluginErrors) {
    // Ends in an open bracket so each row appends its own code and API number, for example
    // sign_in_failed · 10]; for DEVELOPER_ERROR, where no number is found, only the code x goes
    // inside.
    const QString googleSetup =
        u"دخول Google غير مهيّأ على هذه النسخة: بصمة توقيعها غير مسجّلة في Firebase (أضف SHA-1 ثم حدّث google-services.json). ["_s;
    // The last row shows the general fallback joins code and number, weird · 99, while the
    // six-digit row shows only the code, because its number is not taken as an API code.
    const Case cases[] = {
        {"API code 10 in the message", errorOf(SignInPluginException(u"sign_in_failed"_s, u"com.google.android.gms.common.api.ApiException: 10: "_s)),
         googleSetup + u"sign_in_failed · 10]"_s},
        {"API code in the details", errorOf(SignInPluginException(u"sign_in_failed"_s, std::nullopt, u"status 10: DEVELOPER"_s)),
         googleSetup + u"sign_in_failed · 10]"_s},
        {"DEVELOPER_ERROR", errorOf(SignInPluginException(u"x"_s, u"DEVELOPER_ERROR"_s)), googleSetup + u"x]"_s},
        {"sign_in_failed without an API code", errorOf(SignInPluginException(u"sign_in_failed"_s, u"failed"_s)),
         u"تعذر تسجيل الدخول — أعد المحاولة. [sign_in_failed]"_s},
        {"API code 7", errorOf(SignInPluginException(u"sign_in_failed"_s, u"ApiException: 7: "_s)), noConnection},
        {"network_error", errorOf(SignInPluginException(u"network_error"_s)), noConnection},
        {"network in the message", errorOf(SignInPluginException(u"oops"_s, u"A NETWORK failure"_s)), noConnection},
        {"API code 12501", errorOf(SignInPluginException(u"sign_in_failed"_s, u"e :12501:"_s)), u"أُلغي تسجيل الدخول"_s},
        {"sign_in_canceled", errorOf(SignInPluginException(u"sign_in_canceled"_s)), u"أُلغي تسجيل الدخول"_s},
        {"API code 12502", errorOf(SignInPluginException(u"sign_in_failed"_s, u"e: 12502 :"_s)),
         u"هناك محاولة تسجيل دخول جارية — انتظر قليلاً ثم أعد المحاولة"_s},
        {"API code 12500", errorOf(SignInPluginException(u"sign_in_failed"_s, u"e: 12500:"_s)),
         u"تعذر الدخول بحساب Google — حدّث «خدمات Google Play» على جهازك ثم أعد المحاولة. [sign_in_failed · 12500]"_s},
        {"API code 8", errorOf(SignInPluginException(u"sign_in_failed"_s, u"e: 8:"_s)),
         u"خطأ داخلي في خدمات Google Play — أعد تشغيل الجهاز ثم أعد المحاولة. [sign_in_failed · 8]"_s},
        {"six digits are no API code", errorOf(SignInPluginException(u"other"_s, u"e: 123456:"_s)), u"تعذر إتمام العملية (other)"_s},
        {"Facebook code", errorOf(SignInPluginException(u"FacebookAuthError"_s)), u"تعذر الدخول عبر Facebook — تأكد من تثبيت التطبيق وإعداده"_s},
        {"facebook in the message", errorOf(SignInPluginException(u"failed"_s, u"facebook app missing"_s)),
         u"تعذر الدخول عبر Facebook — تأكد من تثبيت التطبيق وإعداده"_s},
        {"anything else", errorOf(SignInPluginException(u"weird"_s, u"e: 99:"_s)), u"تعذر إتمام العملية (weird · 99)"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(friendlyError(c.error), c.text) << c.name;
    }
}

// An AccountException shows its own message unchanged and ignores its code. TimeoutError and
// NetworkError have fixed texts. A plain runtime_error mentioning the network maps to
// noConnection, and anything else gets the unexpected-error prefix followed by what(). A thrown
// int has no what(), so the type is named instead.
TEST(FriendlyError, AccountTimeoutNetworkAndEverythingElse) {
    const Case cases[] = {
        {"account message", errorOf(AccountException(u"سجّل الدخول أولاً"_s, u"x"_s)), u"سجّل الدخول أولاً"_s},
        {"time-out", errorOf(TimeoutError(u"slow"_s)), u"انتهت مهلة الاتصال — تحقق من الإنترنت ثم أعد المحاولة"_s},
        {"socket or HTTP client", errorOf(NetworkError(u"refused"_s)), noConnection},
        {"network in the text", errorOf(std::runtime_error("Network is unreachable")), noConnection},
        {"other", errorOf(std::runtime_error("boom")), u"حدث خطأ غير متوقع: boom"_s},
        {"no text of its own", errorOf(42), u"حدث خطأ غير متوقع: exception of type int"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(friendlyError(c.error), c.text) << c.name;
    }
    // A null exception_ptr must still give some text; only non-emptiness is checked, so the
    // wording is free.
    EXPECT_FALSE(friendlyError(nullptr).isEmpty());
}

// errorCodeOf returns the exception's own code where it has one, the literal account for an
// AccountException built without a code, and otherwise the bare type name without namespace, as
// TimeoutError and runtime_error show.
TEST(ErrorCodeOf, CodesAndTypeNames) {
    EXPECT_EQ(errorCodeOf(errorOf(AccountException(u"م"_s))), u"account"_s);
    EXPECT_EQ(errorCodeOf(errorOf(AccountException(u"م"_s, u"requires-recent-login"_s))), u"requires-recent-login"_s);
    // The prefix is kept here, unlike in friendlyError's lookup.
    EXPECT_EQ(errorCodeOf(errorOf(CloudServiceException(u"firestore/permission-denied"_s))), u"firestore/permission-denied"_s);
    // The plugin code is returned, not the API number found in the message.
    EXPECT_EQ(errorCodeOf(errorOf(SignInPluginException(u"sign_in_failed"_s, u"e: 10:"_s))), u"sign_in_failed"_s);
    EXPECT_EQ(errorCodeOf(errorOf(TimeoutError(u"slow"_s))), u"TimeoutError"_s);
    EXPECT_EQ(errorCodeOf(errorOf(std::runtime_error("x"))), u"runtime_error"_s);
}
