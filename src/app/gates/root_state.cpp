/*
 * Holds the pure decision and text functions behind the root gate. rootScreen checks the providers
 * in a fixed priority order: database, cloud, identity, account deletion, the email and password
 * checks, profile, and then build. It returns the first screen that blocks, or ready if none does.
 * The other functions turn screens and errors into strings for QML, and profileProblemKind
 * classifies an error description by substring.
 */
#include "app/gates/root_state.h"

#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/db/app_database.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace tavix::gates {

namespace {

// A value being read again after a change still counts as that value; only a first load
// counts as loading.
template <typename T> bool settled(const state::AsyncValue<T> &value) {
    return value.hasError() || value.value().has_value();
}

} // namespace

QString rootScreenName(RootScreen screen) {
    switch (screen) {
    case RootScreen::databaseOpening:
        return u"databaseOpening"_s;
    case RootScreen::databaseFailed:
        return u"databaseFailed"_s;
    case RootScreen::cloudMissing:
        return u"cloudMissing"_s;
    case RootScreen::identityLoading:
        return u"identityLoading"_s;
    case RootScreen::identityFailed:
        return u"identityFailed"_s;
    case RootScreen::signedOut:
        return u"signedOut"_s;
    case RootScreen::accountDeleting:
        return u"accountDeleting"_s;
    case RootScreen::verifyEmail:
        return u"verifyEmail"_s;
    case RootScreen::createPassword:
        return u"createPassword"_s;
    case RootScreen::profileLoading:
        return u"profileLoading"_s;
    case RootScreen::profileFailed:
        return u"profileFailed"_s;
    case RootScreen::profileBootstrap:
        return u"profileBootstrap"_s;
    case RootScreen::suspended:
        return u"suspended"_s;
    case RootScreen::buildLoading:
        return u"buildLoading"_s;
    case RootScreen::updateRequired:
        return u"updateRequired"_s;
    case RootScreen::ready:
        break;
    }
    // Both ready and any value outside the enumerators yield "ready".
    return u"ready"_s;
}

// The address is the expansion of the TAVIX_DOWNLOAD_URL macro, decoded as UTF-8.
QString downloadPageUrl() { return QString::fromUtf8(TAVIX_DOWNLOAD_URL); }

RootScreen rootScreen(state::ProviderContainer &container) {
    // The order matters: each check assumes that the earlier ones passed, so later steps may
    // dereference the uid and the profile that earlier returns guarantee.
    const auto &database = container.read(db::appDatabaseProvider);
    if (database.hasError()) {
        return RootScreen::databaseFailed;
    }
    if (!database.hasData()) {
        return RootScreen::databaseOpening;
    }
    // Application::start sets this value from the result of the cloud start. False sends every
    // user to cloudMissing before the identity is read.
    if (!container.read(cloud::firebaseReadyProvider)) {
        return RootScreen::cloudMissing;
    }

    const cloud::UidStream &uid = container.read(cloud::authUidProvider);
    if (uid.hasError()) {
        return RootScreen::identityFailed;
    }
    if (!settled(uid)) {
        return RootScreen::identityLoading;
    }
    // A settled uid holding nullopt means no user is signed in.
    if (!*uid.value()) {
        return RootScreen::signedOut;
    }
    if (container.read(cloud::accountDeletionInProgressProvider)) {
        return RootScreen::accountDeleting;
    }
    const std::shared_ptr<cloud::AuthService> &auth = container.read(cloud::authServiceProvider);
    // Once either confirmation override is true, the matching auth service check is bypassed, so
    // the screen can move on before the service reflects the change.
    if (!container.read(emailVerifiedOverrideProvider) && auth->needsEmailVerification()) {
        return RootScreen::verifyEmail;
    }
    if (!container.read(passwordCreatedOverrideProvider) && auth->needsPasswordSetup()) {
        return RootScreen::createPassword;
    }

    const cloud::ProfileStream &profileStream = container.read(cloud::myProfileStreamProvider);
    if (profileStream.hasError()) {
        return RootScreen::profileFailed;
    }
    if (!settled(profileStream)) {
        return RootScreen::profileLoading;
    }
    const std::optional<cloud::AccountProfile> &profile = *profileStream.value();
    // A settled but empty profile means none exists yet, and RootController starts creating one.
    if (!profile) {
        return RootScreen::profileBootstrap;
    }
    if (profile->disabled) {
        return RootScreen::suspended;
    }
    const auto &build = container.read(cloud::appBuildNumberProvider);
    if (!settled(build)) {
        return RootScreen::buildLoading;
    }
    // A build number that cannot be read, or a configuration not loaded yet, never blocks.
    const std::optional<int> buildNumber = build.hasData() ? *build.value() : std::nullopt;
    const cloud::AppConfig &config = container.read(cloud::appConfigProvider);
    // Example: build 40 with a loaded minimum of 42 and a non-admin role gives updateRequired,
    // while the same numbers with the admin role give ready.
    if (buildNumber && config.loaded && *buildNumber < config.minAppVersion &&
        profile->role != cloud::UserRole::admin) {
        return RootScreen::updateRequired;
    }
    return RootScreen::ready;
}

QString updateRequiredText(int buildNumber, int minAppVersion, const QString &downloadUrl,
                           const QString &supportPhone) {
    const QUrl url(downloadUrl);
    const QString address = url.isValid() && !url.scheme().isEmpty()
                                ? url.toString(QUrl::RemoveScheme).mid(2)
                                : downloadUrl;
    // Builds the text on two or three lines: the current and minimum numbers, then the download
    // address, then the support phone, which is added only when one is given.
    QString text = u"إصدارك الحالي ("_s + QString::number(buildNumber) + u") أقدم من الحد الأدنى المسموح ("_s +
                   QString::number(minAppVersion) + u")."_s + u'\n' + u"حمّل النسخة الجديدة من: "_s + address;
    if (!supportPhone.isEmpty()) {
        text += u'\n' + u"للاستفسار: "_s + supportPhone;
    }
    return text;
}

ProfileProblemKind profileProblemKind(const QString &errorText) {
    // The match is case-sensitive, so both spellings are checked. access wins when a description
    // matches both kinds.
    if (errorText.contains(u"permission-denied"_s) || errorText.contains(u"PERMISSION_DENIED"_s)) {
        return ProfileProblemKind::access;
    }
    // The "network" match catches any description that contains that lowercase word.
    if (errorText.contains(u"unavailable"_s) || errorText.contains(u"UNAVAILABLE"_s) ||
        errorText.contains(u"network"_s)) {
        return ProfileProblemKind::connection;
    }
    return ProfileProblemKind::unexpected;
}

QString profileProblemExplanation(ProfileProblemKind kind) {
    // Returns a fixed user-facing text for each kind. unexpected and any out-of-range value share
    // the last text.
    switch (kind) {
    case ProfileProblemKind::access:
        return u"تعذّر الوصول إلى بيانات حسابك. حدّث التطبيق لآخر إصدار ثم أعد المحاولة، وإن استمر الخطأ تواصل مع الدعم."_s;
    case ProfileProblemKind::connection:
        return u"لا يوجد اتصال بالإنترنت أو الخادم غير متاح مؤقتاً."_s;
    case ProfileProblemKind::unexpected:
        break;
    }
    return u"حدث خطأ غير متوقع."_s;
}

} // namespace tavix::gates
