#include "features/account/account_links.h"

#include "core/cloud/account.h"
#include "core/settings/settings_store.h"
#include "engines/export/export_providers.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::account {

namespace {

// The build settings of this folder's CMakeLists.txt.
QString setting(const char *value) { return QString::fromUtf8(value); }

QString platformIcon(cloud::SocialPlatform platform) {
    switch (platform) {
    case cloud::SocialPlatform::whatsapp:
        return u"chat"_s;
    case cloud::SocialPlatform::facebook:
        return u"facebook"_s;
    case cloud::SocialPlatform::telegram:
        return u"send"_s;
    case cloud::SocialPlatform::youtube:
        return u"smart_display"_s;
    case cloud::SocialPlatform::tiktok:
        return u"music_note"_s;
    case cloud::SocialPlatform::instagram:
        return u"photo_camera"_s;
    case cloud::SocialPlatform::twitter:
        return u"tag"_s;
    case cloud::SocialPlatform::website:
        return u"language"_s;
    }
    return u"link"_s;
}

} // namespace

bool defaultOpenUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

QString defaultSupportNumber() { return builtInSupportNumber(); }

SupportContacts supportContacts(const cloud::AppConfig &config) {
    SupportContacts contacts;
    const QString whatsapp = config.supportWhatsapp.trimmed();
    contacts.whatsapp = whatsapp.isEmpty() ? defaultSupportNumber() : whatsapp;
    const QString phone = config.supportPhone.trimmed();
    contacts.phone = phone.isEmpty() ? contacts.whatsapp : phone;
    contacts.groupLink = config.whatsappGroupLink.trimmed();
    return contacts;
}

void openSupportAddress(state::ProviderContainer &container, const QUrl &url, const QString &whatsapp) {
    const UrlOpener open = container.read(urlOpenerProvider);
    if (open(url)) {
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(whatsapp);
    }
    ui_kit::AppSnack::instance().show(u"نُسخ الرقم "_s + whatsapp);
}

QVariantList socialChips(const QList<cloud::SocialLink> &links) {
    QVariantList chips;
    for (const cloud::SocialLink &link : links) {
        const QString url = link.url();
        if (url.isEmpty()) {
            continue;
        }
        const QString label = link.label.trimmed();
        chips.append(QVariantMap{{u"label"_s, label.isEmpty() ? cloud::socialPlatformLabel(link.platform) : label},
                                 {u"iconName"_s, platformIcon(link.platform)},
                                 {u"url"_s, url}});
    }
    return chips;
}

QString inviteText() {
    return u"جرّب تطبيق «تافكس برو» لإدارة شبكات المايكروتك وطباعة كروت الهوتسبوت بسهولة.\nحمّله الآن: "_s +
           setting(TAVIX_INVITE_DOWNLOAD_URL);
}

QCoro::Task<> shareTavixApp(state::ProviderContainer *container) {
    if (!container) {
        co_return;
    }
    try {
        std::shared_ptr<exports::ExportEngine> engine = container->read(exports::exportEngineProvider);
        co_await engine->shareBytes(inviteText().toUtf8(), u"tavix-pro.txt"_s, u"text/plain"_s,
                                    u"تطبيق تافكس برو"_s);
    } catch (...) {
        // Sharing the invitation is best effort.
    }
}

bool openStoreReview(const UrlOpener &open) {
    for (const char *address : {TAVIX_STORE_APP_URL, TAVIX_STORE_WEB_URL}) {
        try {
            if (open(QUrl(setting(address)))) {
                return true;
            }
        } catch (...) {
            // An opener that throws did not open the page.
        }
    }
    return false;
}

QCoro::Task<> requestAppReview(state::ProviderContainer *container) {
    if (!container || !openStoreReview(container->read(urlOpenerProvider))) {
        co_return;
    }
    try {
        std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
        co_await store->set(u"rate_app.done"_s, u"1"_s);
    } catch (...) {
        // A guest's write is refused; nothing depends on the mark.
    }
}

QString receiptWebsite() { return setting(TAVIX_RECEIPT_WEBSITE); }
QString receiptPhone() { return setting(TAVIX_RECEIPT_PHONE); }

} // namespace tavix::account
