#include "core/cloud/account.h"
#include "core/security/lock_exceptions.h"
#include "core/utils/error_text.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/router_text.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tavix;
using namespace Qt::StringLiterals;

namespace {
struct NotAnException {};

template <typename E> std::exception_ptr thrown(E e) {
    return std::make_exception_ptr(std::move(e));
}
} // namespace

TEST(UserErrorText, EachKindOfFailureReadsAsOneArabicSentence) {
    const mikrotik::MikroTikException router(u"اسم المستخدم أو كلمة المرور غير صحيحة"_s, 401,
                                             u"invalid user name"_s);
    struct Case {
        const char *name;
        std::exception_ptr error;
        QString text;
    } cases[] = {
        {"router failure", thrown(router), mikrotik::routerErrorText(thrown(router))},
        {"guest refusal", thrown(security::GuestModeException(u"بيع كروت"_s)),
         u"وضع الضيف للاستعراض فقط — أنشئ حساباً لاستخدام هذه الميزة"_s},
        {"pending lock", thrown(security::EmergencyLockedException(u"أي شيء"_s, true)),
         u"جارٍ التحقق من حالة قفل الطوارئ — أعد المحاولة بعد لحظة"_s},
        {"lock on", thrown(security::EmergencyLockedException(u"حذف دفعة"_s, false)),
         u"قفل الطوارئ مفعّل — العملية \"حذف دفعة\" موقوفة"_s},
        {"account failure", thrown(cloud::AccountException(u"Account suspended"_s, u"auth/x"_s)),
         u"Account suspended"_s},
        {"state error", thrown(StateError(u"قاعدة البيانات لم تُفتح بعد"_s)), u"قاعدة البيانات لم تُفتح بعد"_s},
        {"argument error", thrown(ArgumentError(u"السعر يجب أن يكون موجباً"_s)), u"السعر يجب أن يكون موجباً"_s},
        {"argument error without message", thrown(ArgumentError()), u"قيمة غير صالحة"_s},
        {"range error", thrown(std::out_of_range("index 7 out of range")), u"index 7 out of range"_s},
        {"empty invalid argument", thrown(std::invalid_argument("")), u"قيمة غير صالحة"_s},
        {"format error", thrown(FormatError(u"ملف غير صالح"_s)), u"ملف غير صالح"_s},
        {"plain Arabic exception", thrown(std::runtime_error("Exception: تعذّر الحفظ")), u"تعذّر الحفظ"_s},
        {"own Arabic failure", thrown(AppException(u"تعذّر إنشاء مجلد الملفات"_s)),
         u"تعذّر إنشاء مجلد الملفات"_s},
        {"plain English exception", thrown(std::runtime_error("disk full")),
         u"حدث خطأ غير متوقع: disk full"_s},
        {"network in the text", thrown(std::runtime_error("Network is unreachable")),
         u"لا يوجد اتصال بالإنترنت"_s},
        {"network error", thrown(NetworkError(u"socket"_s)), u"لا يوجد اتصال بالإنترنت"_s},
        {"time-out", thrown(TimeoutError(u"timeout"_s)),
         u"انتهت مهلة الاتصال — تحقق من الإنترنت ثم أعد المحاولة"_s},
        {"not an exception", thrown(NotAnException{}),
         u"حدث خطأ غير متوقع: exception of type (anonymous namespace)::NotAnException"_s},
        {"a thrown number", thrown(42), u"حدث خطأ غير متوقع: exception of type int"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(userErrorText(c.error), c.text) << c.name;
    }
    EXPECT_EQ(mikrotik::routerErrorText(thrown(router)), u"اسم المستخدم أو كلمة المرور غير صحيحة"_s);
}

TEST(ErrorDetails, TheTechnicalTextWhenItAddsSomething) {
    const QString long601(601, QLatin1Char('x'));
    struct Case {
        const char *name;
        std::exception_ptr error;
        std::optional<QString> details;
    } cases[] = {
        {"router failure without details", thrown(mikrotik::MikroTikException(u"تعذّر"_s)), std::nullopt},
        {"router details equal to the user text",
         thrown(mikrotik::MikroTikException(u"تعذّر الحذف"_s, 400, u" تعذّر الحذف "_s)), std::nullopt},
        {"router details", thrown(mikrotik::MikroTikException(u"تعذّر"_s, 400, u"no such item (4)"_s)),
         u"no such item (4)"_s},
        {"long text", thrown(std::runtime_error(long601.toStdString())), long601.left(600) + QChar(0x2026)},
        {"plain Arabic exception", thrown(std::runtime_error("Exception: تعذّر الحفظ")),
         u"Exception: تعذّر الحفظ"_s},
        {"own failure", thrown(StateError(u"مغلقة"_s)), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorDetails(c.error), c.details) << c.name;
    }
}
