/*
 * Supplies the fixed texts of the cloud setup page: an explanation, the error CloudBootstrap
 * recorded at start-up, and four numbered steps built as QVariantMaps for QML. The console address
 * comes from a build-time macro and is also put into the first step's body.
 */
#include "features/account/cloud_setup_controller.h"

#include "core/cloud/cloud_bootstrap.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::account {

QString CloudSetupController::consoleUrl() {
    // TAVIX_CLOUD_CONSOLE_URL must be defined by the build as a string literal; QStringLiteral
    // does not compile otherwise.
    return QStringLiteral(TAVIX_CLOUD_CONSOLE_URL);
}

QString CloudSetupController::whatHappened() {
    return u"يعتمد التطبيق على Firebase لإدارة الحسابات. معرّف المشروع أو مفتاح Web API اللذان يُضبطان عند "
           u"بناء "
           u"التطبيق مفقودان أو غير صالحين، لذا فشلت تهيئة السحابة."_s;
}

QString CloudSetupController::errorText() {
    return cloud::CloudBootstrap::initErrorText();
}

QVariantList CloudSetupController::steps() {
    // `code` is shown left to right on lines of its own, `after` below it.
    auto step = [](int number, const QString &icon, const QString &title, const QString &body,
                   const QString &code = {}, const QString &after = {}) {
        return QVariantMap{{u"number"_s, number}, {u"icon"_s, icon}, {u"title"_s, title},
                           {u"body"_s, body},     {u"code"_s, code}, {u"after"_s, after}};
    };
    // The list order is the display order; each step's number is written by hand, not derived from
    // its position.
    return {
        step(1, u"cloud"_s, u"أنشئ مشروع Firebase"_s,
             u"من "_s + consoleUrl() + u"\nأنشئ مشروعاً جديداً (أو استخدم مشروعاً موجوداً)."_s),
        step(2, u"key"_s, u"انسخ معرّف المشروع ومفتاح Web API"_s,
             u"من إعدادات المشروع (Project settings → General) انسخ Project ID وWeb API Key."_s),
        step(3, u"build"_s, u"اضبطهما عند بناء التطبيق"_s, u"مرّرهما إلى CMake عند الإعداد:"_s,
             u"-DTAVIX_CLOUD_PROJECT_ID=<Project ID>\n-DTAVIX_CLOUD_API_KEY=<Web API Key>"_s,
             u"ثم أعد بناء التطبيق."_s),
        step(
            4, u"verified_user"_s, u"فعّل الخدمات"_s,
            u"Authentication → Email/Password، وأنشئ قاعدة Firestore، ثم انشر ملف firestore.rules من المشروع."_s),
    };
}

} // namespace tavix::account
