/*
 * Stateless checks that each return an error text, or an empty one when the value passes; the
 * upgrade variants are looser than the main rules.
 */
#include "features/account/form_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::account::form_rules {

QString name(const QString &text) {
    // size() counts UTF-16 code units, so a single character outside the Basic Multilingual Plane
    // counts as two and passes.
    return text.trimmed().size() >= 2 ? QString() : u"اكتب اسمك"_s;
}

QString whatsApp(const QString &text) {
    // Only ASCII 0-9 count: "+20 123 456 78" holds ten digits and passes, while digits from other
    // scripts are ignored.
    const auto digits =
        std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits >= 9 ? QString() : u"أدخل رقم واتساب صحيح"_s;
}

QString email(const QString &text) {
    const QString trimmed = text.trimmed();
    // '@' and '.' may be anywhere and in any order, so "a.b@" passes.
    return !trimmed.isEmpty() && trimmed.contains(u'@') && trimmed.contains(u'.')
               ? QString()
               : u"بريد إلكتروني غير صالح"_s;
}

QString password(const QString &text) {
    // Not trimmed, so spaces count toward the six characters.
    return text.size() >= 6 ? QString() : u"كلمة المرور 6 أحرف على الأقل"_s;
}

QString confirmation(const QString &text, const QString &password) {
    return text == password ? QString() : u"كلمتا المرور غير متطابقتين"_s;
}

QString upgradeEmail(const QString &text) {
    return text.contains(u'@') ? QString() : u"بريد غير صالح"_s;
}

QString upgradePassword(const QString &text) {
    return text.size() >= 6 ? QString() : u"6 أحرف على الأقل"_s;
}

} // namespace tavix::account::form_rules
