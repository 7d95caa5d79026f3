/*
 * Runs each form_rules validator over a table of inputs and compares the message it returns with
 * the expected one, where an empty message means the text is accepted. Two further calls check
 * that confirmation returns a message for differing passwords and an empty string for equal ones.
 */
#include "features/account/form_rules.h"

#include <gtest/gtest.h>

using namespace tavix::account;
using namespace Qt::StringLiterals;

namespace {

// One table row: the validator to call, the text to give it, and the message expected back.
struct Case {
    const char *field;
    QString text;
    QString message; // empty: accepted
};

// Picks the validator by exact comparison of the field name. Any name not matched above falls
// through to upgradePassword, so a misspelt field in the table quietly tests that validator.
QString check(const Case &c) {
    const QString field = QString::fromLatin1(c.field);
    if (field == u"name"_s) {
        return form_rules::name(c.text);
    }
    if (field == u"whatsApp"_s) {
        return form_rules::whatsApp(c.text);
    }
    if (field == u"email"_s) {
        return form_rules::email(c.text);
    }
    if (field == u"password"_s) {
        return form_rules::password(c.text);
    }
    if (field == u"upgradeEmail"_s) {
        return form_rules::upgradeEmail(c.text);
    }
    return form_rules::upgradePassword(c.text);
}

TEST(FormRules, EveryFieldAndItsMessage) {
    const QString name = u"اكتب اسمك"_s;
    const QString phone = u"أدخل رقم واتساب صحيح"_s;
    const QString email = u"بريد إلكتروني غير صالح"_s;
    const QString password = u"كلمة المرور 6 أحرف على الأقل"_s;
    const Case cases[] = {
        {"name", u"  س  "_s, name},
        {"name", u""_s, name},
        {"name", u" سا "_s, {}},
        {"whatsApp", u"0912-345-6x"_s, phone}, // eight digits, separators do not count
        {"whatsApp", u"٠٩١٢٣٤٥٦٧٨"_s, phone},  // only the digits 0-9 count
        {"whatsApp", u"+963 912 345 678"_s, {}},
        {"whatsApp", u"091234567"_s, {}},
        {"email", u"   "_s, email},
        {"email", u"a@bc"_s, email},
        {"email", u"a.b.c"_s, email},
        {"email", u"  a@b.c  "_s, {}},
        {"password", u"12345"_s, password},
        {"password", u"      "_s, {}}, // six blanks pass; the service decides on them
        {"upgradeEmail", u"ab.c"_s, u"بريد غير صالح"_s},
        {"upgradeEmail", u"a@b"_s, {}},
        {"upgradePassword", u"12345"_s, u"6 أحرف على الأقل"_s},
        {"upgradePassword", u"123456"_s, {}},
    };
    for (const Case &c : cases) {
        // Streaming the field and the quoted text names the failing row in the test output.
        EXPECT_EQ(check(c), c.message) << c.field << " '" << c.text.toStdString() << "'";
    }
    EXPECT_EQ(form_rules::confirmation(u"secret1"_s, u"secret2"_s), u"كلمتا المرور غير متطابقتين"_s);
    EXPECT_EQ(form_rules::confirmation(u"secret1"_s, u"secret1"_s), QString());
}

} // namespace
