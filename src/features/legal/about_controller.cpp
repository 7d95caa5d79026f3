/*
 * Holds the about screen's state. Building a controller starts one asynchronous load of package
 * information through a replaceable loader, and the controller then publishes the resulting
 * version text. The loader is a single static shared by every controller, so setLoader affects
 * each load that starts after the call. Free functions supply the support address and the screen
 * routes.
 */
#include "features/legal/about_controller.h"

#include "core/utils/app_version.h"
#include "core/utils/tasks.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavix::legal {

namespace {

QCoro::Task<std::optional<PackageInfo>> runningProgram() {
    const AppVersion &current = AppVersion::current();
    // An empty version means there is no information, so versionText shows "—".
    if (current.version.isEmpty()) {
        co_return std::nullopt;
    }
    // A build number of zero or less becomes an empty string, which drops the build suffix. For
    // example, 1.2.0 with build 57 shows "1.2.0 (بناء 57)".
    co_return PackageInfo{current.version,
                          current.buildNumber > 0 ? QString::number(current.buildNumber) : QString()};
}

AboutController::Loader &loader() {
    static AboutController::Loader current = runningProgram;
    return current;
}

} // namespace

QString versionText(bool loading, const std::optional<PackageInfo> &info) {
    if (loading) {
        return u"…"_s;
    }
    if (!info || info->version.isEmpty()) {
        return u"—"_s;
    }
    if (info->buildNumber.isEmpty()) {
        return info->version;
    }
    return info->version + u" (بناء "_s + info->buildNumber + u')';
}

QString supportEmail() {
    return QString::fromUtf8(TAVIX_SUPPORT_EMAIL);
}

QUrl aboutAppRoute() {
    return QUrl(u"qrc:/Tavix/Legal/AboutAppScreen.qml"_s);
}
QUrl privacyPolicyRoute() {
    return QUrl(u"qrc:/Tavix/Legal/PrivacyPolicyScreen.qml"_s);
}
QUrl licensesRoute() {
    return QUrl(u"qrc:/Tavix/Legal/LicensesScreen.qml"_s);
}

void AboutController::setLoader(Loader next) {
    // An empty function restores the default instead of storing a loader that cannot be called.
    loader() = next ? std::move(next) : Loader(runningProgram);
}

AboutController::AboutController(QObject *parent)
    : QObject(parent) {
    spawn(load(), u"package information"_s);
}

QCoro::Task<> AboutController::load() {
    // The loader may suspend, and the controller may be destroyed meanwhile; after that its
    // members must not be touched.
    QPointer<AboutController> self(this);
    std::optional<PackageInfo> info;
    try {
        info = co_await loader()();
    } catch (...) {
        // A failure yields no information.
    }
    if (!self) {
        co_return;
    }
    m_info = std::move(info);
    m_loading = false;
    Q_EMIT versionTextChanged();
}

void AboutController::copySupportEmail() {
    QGuiApplication::clipboard()->setText(supportEmail());
    ui_kit::AppSnack::instance().show(u"تم نسخ بريد الدعم"_s, ui_kit::SnackKind::Info, 4000);
}

} // namespace tavix::legal
