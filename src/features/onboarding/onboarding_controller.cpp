#include "features/onboarding/onboarding_controller.h"

#include <QVariantMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::onboarding {

namespace {

QVariantMap bullet(const QString &icon, const QString &text) {
    return {{u"icon"_s, icon}, {u"text"_s, text}};
}

QVariantMap page(const QString &icon, const QString &title, const QString &text, const QString &from,
                 const QString &to, QVariantList bullets, bool settingsButton = false) {
    return {{u"icon"_s, icon},       {u"title"_s, title},
            {u"text"_s, text},       {u"colors"_s, QStringList{from, to}},
            {u"bullets"_s, bullets}, {u"settingsButton"_s, settingsButton}};
}

} // namespace

QVariantList OnboardingController::pages() {
    return {
        page(u"waving_hand"_s, u"أهلاً بك في تافكس برو"_s,
             u"أدِر كروت الهوتسبوت على راوتر MikroTik من مكان واحد: توليد، طباعة، مخزن، ومبيعات."_s,
             u"#FF184D93"_s, u"#FF4781CC"_s,
             {bullet(u"dashboard"_s, u"لوحة تحكم لحالة الراوتر والتنبيهات"_s),
              bullet(u"radar"_s, u"رادار للمتصلين الآن"_s)}),
        page(u"router"_s, u"اربط الراوتر"_s,
             u"من الإعدادات أدخل عنوان الراوتر واسم المستخدم وكلمة المرور، ثم اضغط "_s +
                 u"\"اختبار الاتصال\""_s + u". بدون راوتر يعمل التطبيق في الوضع التجريبي."_s,
             u"#FF255BA2"_s, u"#FF6492CE"_s,
             {bullet(u"settings_ethernet"_s, u"فعّل خدمة api (8728) على الراوتر — RouterOS 6 أو 7"_s),
              bullet(u"lock"_s, u"كلمة المرور تُحفظ في التخزين الآمن للجهاز"_s)},
             true),
        page(u"print"_s, u"استوديو الطباعة"_s,
             u"اختر البروفايل والعدد والسعر، ثم صمّم الكرت من القوالب الجاهزة وولّد ملف PDF جاهزاً للطباعة."_s,
             u"#FF1C5299"_s, u"#FF5187CD"_s,
             {bullet(u"palette"_s, u"قوالب وخلفيات وشعار خاص بشبكتك"_s),
              bullet(u"cloud_upload"_s, u"رفع المستخدمين إلى الراوتر تلقائياً"_s)}),
        page(u"inventory_2"_s, u"المخزن والمالية"_s,
             u"كل دفعة تُحفظ في المخزن بحالة كل كرت، ومن المالية تبيع للموزعين وتتابع الأرباح والأرصدة."_s,
             u"#FF20579E"_s, u"#FF5A8CCD"_s,
             {bullet(u"notifications_active"_s, u"تنبيه عند اقتراب نفاد كروت أي بروفايل"_s),
              bullet(u"backup"_s, u"نسخة احتياطية تلقائية يومية على الجهاز"_s)}),
    };
}

void OnboardingController::setIndex(int index) {
    index = std::clamp(index, 0, lastIndex);
    if (m_index != index) {
        m_index = index;
        Q_EMIT indexChanged();
    }
}

QString OnboardingController::counterText() const {
    return QString::number(m_index + 1) + u" / "_s + QString::number(pageCount);
}

QString OnboardingController::nextText() const {
    return lastPage() ? u"ابدأ الآن"_s : u"التالي"_s;
}
QString OnboardingController::nextIcon() const {
    return lastPage() ? u"check"_s : u"arrow_forward"_s;
}

QUrl OnboardingController::route() {
    return QUrl(u"qrc:/Tavix/Onboarding/OnboardingRoute.qml"_s);
}

void OnboardingController::next() {
    if (lastPage()) {
        Q_EMIT finished();
        return;
    }
    setIndex(m_index + 1);
}

void OnboardingController::skip() {
    if (!lastPage()) {
        Q_EMIT finished();
    }
}

} // namespace tavix::onboarding
