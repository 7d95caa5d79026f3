#pragma once

// The addresses the account's tiles open and the one step that opens them: the support
// contacts, the social links, the invitation to download the application and its store page.
// Every address is a build setting (see this folder's CMakeLists.txt).

#include "core/cloud/app_config.h"
#include "core/utils/contact_links.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>

namespace tavix::account {

// Opens an address in an external application; false when nothing could open it.
using UrlOpener = std::function<bool(const QUrl &)>;
bool defaultOpenUrl(const QUrl &url);
// The desktop's opener; tests put their own here.
inline const state::StateProvider<UrlOpener> urlOpenerProvider{QStringLiteral("urlOpener"), [](state::Ref &) {
                                                                   return UrlOpener(defaultOpenUrl);
                                                               }};

// The phone numbers of the contact links (core/utils/contact_links.h).
using ::tavix::waNumber;
using ::tavix::whatsappChatUrl;

// The support contacts of the configuration, with the built-in number where it gives none.
struct SupportContacts {
    QString whatsapp;
    QString phone;
    QString groupLink;
};
SupportContacts supportContacts(const cloud::AppConfig &config);
QString defaultSupportNumber();

// Opens `url`; when that fails, copies the support's WhatsApp number and says so.
void openSupportAddress(state::ProviderContainer &container, const QUrl &url, const QString &whatsapp);

// The social links of the configuration as chips: [{ label, iconName, url }] for each link with
// an address, in order.
QVariantList socialChips(const QList<cloud::SocialLink> &links);

// The invitation to download the application, shared as a text file.
QString inviteText();
QCoro::Task<> shareTavixApp(state::ProviderContainer *container);

// The store page of the application: its store link first, then its web page; true when one
// opened.
bool openStoreReview(const UrlOpener &open);
// Opens the store page and notes that it was opened ("rate_app.done").
QCoro::Task<> requestAppReview(state::ProviderContainer *container);
// The "rate_app" switch of the configuration.
inline bool rateAppEnabled(const cloud::AppConfig &config) { return config.feature(QStringLiteral("rate_app")); }

// The web address and phone printed at the foot of an operation receipt.
QString receiptWebsite();
QString receiptPhone();

} // namespace tavix::account
