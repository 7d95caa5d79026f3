/*
 * Backs the feature switches tab with a fixed catalogue of switches. Each catalogue entry becomes
 * a row that carries the loaded configuration's value for it, and a toggle writes the whole
 * features map back. The controller listens to the app configuration provider and re-emits changed
 * on every update, so loaded and rows are computed again from the container each time they are
 * read. toggle spawns runToggle. runToggle builds the new map with toggledFeatures and hands it to
 * updateConfig together with the m_writing flag and a success message.
 */
#include "features/account/screens/admin/admin_features_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

// The list is a function-local static, built on the first call and returned by reference to every
// caller. Its order is the order of the rows.
const QList<FeatureInfo> &featureCatalogue() {
    static const QList<FeatureInfo> catalogue{
        {u"qr_card"_s, u"رمز QR على الكرت"_s, u"يطبع رمزاً يدخل الزبون بمسحه"_s},
        {u"package_pricing"_s, u"تسعير الباقات"_s, u"سعر لكل باقة + قوالب أسبوع/شهر جاهزة"_s},
        {u"card_themes"_s, u"ثيمات كروت جاهزة"_s, u"تصاميم متعددة للكروت"_s},
        {u"card_expiry_alert"_s, u"تنبيه كرت قارب الانتهاء"_s, u"إشعار محلي قبل انتهاء كرت مُفعّل"_s},
        {u"mac_block"_s, u"حظر جهاز دائم"_s, u"قائمة سوداء للأجهزة (MAC)"_s},
        {u"site_block"_s, u"حظر مواقع/تطبيقات"_s, u"حجب مواقع لكل باقة عبر الراوتر"_s},
        {u"net_quality"_s, u"مراقبة جودة النت"_s, u"زمن الاستجابة ونسبة التوفّر وسجل الانقطاع"_s},
        {u"router_health"_s, u"لوحة صحة الراوتر"_s, u"معالج/ذاكرة/متصلين/سرعة لحظية"_s},
        {u"router_quick_controls"_s, u"تحكّم سريع بالراوتر"_s, u"إعادة تشغيل/قطع الإنترنت/مسح متصل"_s},
        {u"app_lock"_s, u"قفل التطبيق"_s, u"رمز PIN أو بصمة عند الفتح"_s},
        {u"pos_mode"_s, u"وضع نقطة البيع (الكاشير)"_s, u"واجهة كاشير بصلاحيات محدودة برمز خاص"_s},
        {u"fraud_detection"_s, u"كشف مشاركة الكرت"_s, u"تنبيه المالك عند استخدام كرت من عدّة أجهزة متزامنة"_s},
        {u"rate_app"_s, u"تقييم التطبيق على Play"_s, u"دعوة لطيفة لتقييم التطبيق بعد عملية ناجحة"_s},
        {u"hotspot_countdown"_s, u"عدّاد تنازلي للعميل"_s, u"يظهر الوقت المتبقي على صفحة الدخول"_s},
        {u"push"_s, u"إشعارات Push"_s, u"رسائل الإدارة تصل كإشعار حتى والتطبيق مغلق"_s},
        {u"router_health_check"_s, u"فحص الراوتر وإصلاحه تلقائياً"_s,
         u"يفحص الراوتر بعد الاتصال ويصلح وضع الجهاز (device-mode) والصلاحيات والساعة — لحل تعذّر تثبيت "
         u"السكربتات"_s},
        {u"english"_s, u"دعم الإنجليزية"_s, u"تبديل لغة الواجهة"_s},
    };
    return catalogue;
}

cloud::DocumentFields toggledFeatures(const QVariantMap &loaded, const QString &key, bool on) {
    cloud::DocumentFields features;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        // Only a genuine Bool true is copied as true. Any other stored value, such as the string
        // "true" or the number 1, is written back as false.
        features.insert(it.key(), it.value().typeId() == QMetaType::Bool && it.value().toBool());
    }
    // This insert comes after the copy, so it overrides the key's loaded value, or adds the key
    // when it was absent.
    features.insert(key, on);
    return features;
}

AdminFeaturesController::AdminFeaturesController(QObject *parent)
    : AdminTabController(state::viewContainer(), parent) {
    attach(m_container);
}

AdminFeaturesController::AdminFeaturesController(state::ProviderContainer &container, QObject *parent)
    : AdminTabController(&container, parent) {
    attach(&container);
}

void AdminFeaturesController::attach(state::ProviderContainer *container) {
    if (container) {
        // Any configuration update re-emits changed, not only changes to features.
        m_subscriptions.push_back(container->listen(cloud::appConfigProvider, [this] { Q_EMIT changed(); }));
    }
}

bool AdminFeaturesController::loaded() const {
    // Returns false both without a container and before the configuration has arrived.
    return m_container && m_container->read(cloud::appConfigProvider).loaded;
}

QVariantList AdminFeaturesController::rows() const {
    QVariantList rows;
    // Before loading, the tab gets an empty list rather than rows filled with default values.
    if (!loaded()) {
        return rows;
    }
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    for (const FeatureInfo &info : featureCatalogue()) {
        rows << QVariantMap{{u"key"_s, info.key},
                            {u"title"_s, info.title},
                            {u"description"_s, info.description},
                            {u"on"_s, config.feature(info.key)}};
    }
    return rows;
}

void AdminFeaturesController::toggle(const QString &key, bool on) {
    spawn(runToggle(key, on), u"feature switch"_s);
}

QCoro::Task<> AdminFeaturesController::runToggle(QString key, bool on) {
    // Without a loaded configuration there is no map to build on, so nothing is written.
    if (!loaded()) {
        co_return;
    }
    // The key is only replaced when no write is running. A second toggle made during a write
    // leaves the first toggle's key in place.
    if (!m_writing) {
        m_writingKey = key;
    }
    cloud::DocumentFields fields{
        {u"features"_s, toggledFeatures(m_container->read(cloud::appConfigProvider).features, key, on)}};
    // m_writing is passed by address to the shared updateConfig helper. The success message
    // depends on on.
    co_await updateConfig(&m_writing, std::move(fields), on ? u"تم تشغيل الميزة"_s : u"تم إيقاف الميزة"_s);
}

} // namespace tavix::account::admin
