#include "features/hotspot_page/hotspot_login_mode.h"

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page {

namespace hotspot_login_mode {

QString wireValue(HotspotLoginMode mode) {
    switch (mode) {
    case HotspotLoginMode::usernameOnly:
        return u"username_only"_s;
    case HotspotLoginMode::sameCode:
        return u"same_code"_s;
    case HotspotLoginMode::separate:
        break;
    }
    return u"separate"_s;
}

std::optional<HotspotLoginMode> fromWireValue(const QString &value) {
    for (HotspotLoginMode mode : all) {
        if (wireValue(mode) == value) {
            return mode;
        }
    }
    return std::nullopt;
}

HotspotLoginMode fromValue(const QString &value) {
    return fromWireValue(value).value_or(HotspotLoginMode::sameCode);
}

QString label(HotspotLoginMode mode) {
    switch (mode) {
    case HotspotLoginMode::usernameOnly:
        return u"اسم مستخدم فقط"_s;
    case HotspotLoginMode::sameCode:
        return u"المستخدم = كلمة المرور"_s;
    case HotspotLoginMode::separate:
        break;
    }
    return u"مستخدم + كلمة مرور"_s;
}

QString description(HotspotLoginMode mode) {
    switch (mode) {
    case HotspotLoginMode::usernameOnly:
        return u"كلمة المرور تُرسل فارغة"_s;
    case HotspotLoginMode::sameCode:
        return u"كود واحد على الكارت"_s;
    case HotspotLoginMode::separate:
        break;
    }
    return u"حقلان منفصلان"_s;
}

} // namespace hotspot_login_mode

std::optional<QString> codeModeConflict(std::optional<HotspotLoginMode> loginMode,
                                        batch::CardCodeMode codeMode) {
    if (!loginMode || *loginMode == HotspotLoginMode::separate) {
        return std::nullopt;
    }
    const batch::CardCodeMode matching = *loginMode == HotspotLoginMode::usernameOnly
                                             ? batch::CardCodeMode::usernameOnly
                                             : batch::CardCodeMode::sameCode;
    if (codeMode == matching) {
        return std::nullopt;
    }
    return u"صفحة الدخول على الراوتر «"_s + hotspot_login_mode::label(*loginMode) + u"» — كروت «"_s +
           batch::card_code_mode::label(codeMode) + u"» لن تعمل معها. اختر نوع الكارت «"_s +
           batch::card_code_mode::label(matching) + u"»، أو غيّر صفحة الدخول من «صفحة الهوتسبوت»."_s;
}

} // namespace tavix::hotspot_page
