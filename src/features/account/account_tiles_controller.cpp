/*
 * Backs the account tiles with live values read from a provider container, computed on demand by
 * each getter. Without a container the getters fall back to false, empty texts or a default
 * configuration. Attaching subscribes to both the staff flag and the app configuration, and any
 * change re-emits `changed`, which is the NOTIFY signal of every property, so views re-read them
 * all together. The open actions go through the container's URL opener or the support-address
 * helper, with failures passed to the uncaught-error handler. Sharing and rating run as background
 * tasks through `spawn`.
 */
#include "features/account/account_tiles_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/account_links.h"
#include "ui/navigation/app_navigator.h"

using namespace Qt::StringLiterals;

namespace tavix::account {

AccountTilesController::AccountTilesController(QObject *parent)
    : QObject(parent) {
    // The QML-facing constructor takes the shared view container, which may be null; attach then
    // leaves every getter on its fallback.
    attach(state::viewContainer());
}

AccountTilesController::AccountTilesController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void AccountTilesController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // One handler serves both providers, so a change to either refreshes every property at once.
    auto again = [this] { Q_EMIT changed(); };
    m_subscriptions.push_back(container->listen(cloud::isStaffProvider, again));
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, again));
}

bool AccountTilesController::staff() const { return m_container && m_container->read(cloud::isStaffProvider); }

bool AccountTilesController::rateAppEnabled() const {
    return m_container && account::rateAppEnabled(m_container->read(cloud::appConfigProvider));
}

QString AccountTilesController::whatsappNumber() const {
    // Without a container, a default-constructed AppConfig goes through supportContacts, so the
    // number is whatever that derives from defaults rather than an empty text chosen here.
    return supportContacts(m_container ? m_container->read(cloud::appConfigProvider) : cloud::AppConfig()).whatsapp;
}

QString AccountTilesController::phoneNumber() const {
    return supportContacts(m_container ? m_container->read(cloud::appConfigProvider) : cloud::AppConfig()).phone;
}

QString AccountTilesController::groupLink() const {
    // Unlike the two numbers, no container gives an empty link, which openGroup treats as nothing
    // to open.
    return m_container ? supportContacts(m_container->read(cloud::appConfigProvider)).groupLink : QString();
}

QString AccountTilesController::supportSubtitle() const {
    const QString owner = m_container ? m_container->read(cloud::appConfigProvider).ownerName.trimmed() : QString();
    // The owner is trimmed first, so a name of only spaces counts as absent and gives the bare
    // text; otherwise the trimmed name is put before a dash and that text.
    return owner.isEmpty() ? u"للدعم والاستفسار"_s : owner + u" — للدعم والاستفسار"_s;
}

// An opener that throws is a fault of its own: it goes to the handler of uncaught errors.
template <typename Action> void guarded(Action action, const QString &what) {
    // `what` labels the failure for the handler; the exception is reported and not rethrown, so
    // the caller carries on.
    try {
        action();
    } catch (...) {
        reportUncaughtError(std::current_exception(), what);
    }
}

void AccountTilesController::openWhatsapp() {
    if (m_container) {
        // The number is read once and passed both inside the chat URL and as the separate number
        // argument.
        const QString number = whatsappNumber();
        guarded([&] { openSupportAddress(*m_container, QUrl(whatsappChatUrl(number)), number); }, u"whatsapp"_s);
    }
}

void AccountTilesController::callSupport() {
    if (m_container) {
        // The tel: URL is built from scheme and path; note the extra argument to
        // openSupportAddress is the WhatsApp number, not the phone number.
        QUrl tel;
        tel.setScheme(u"tel"_s);
        tel.setPath(phoneNumber());
        guarded([&] { openSupportAddress(*m_container, tel, whatsappNumber()); }, u"call support"_s);
    }
}

void AccountTilesController::openGroup() {
    // groupLink() is read again inside the lambda, so both reads see the current configuration.
    if (m_container && !groupLink().isEmpty()) {
        guarded([&] { m_container->read(urlOpenerProvider)(QUrl(groupLink())); }, u"support group"_s);
    }
}

void AccountTilesController::openLink(const QString &url) {
    if (!m_container || url.isEmpty()) {
        return;
    }
    // Unlike guarded, failures here are dropped without going to the uncaught-error handler.
    try {
        m_container->read(urlOpenerProvider)(QUrl(url));
    } catch (...) {
        // A link that cannot be opened does nothing visible.
    }
}

// m_container is passed as is, even when null.
void AccountTilesController::shareApp() { spawn(shareTavixApp(m_container), u"share the application"_s); }

void AccountTilesController::rateApp() { spawn(requestAppReview(m_container), u"rate the application"_s); }

void AccountTilesController::openAdministration() {
    // Staff is re-checked at call time, so a button left on screen cannot open the page once the
    // flag turns false.
    if (staff()) {
        navigation::AppNavigator::instance().push(QUrl(u"qrc:/Tavix/Account/Admin/AdminScreen.qml"_s));
    }
}

SignedInAccount::SignedInAccount(QObject *parent)
    : QObject(parent)
    , m_container(state::viewContainer()) {
    if (m_container) {
        // Without a container no subscription is made, so uid stays empty and `changed` never
        // fires.
        m_subscription = m_container->listen(cloud::authUidProvider, [this] { Q_EMIT changed(); });
    }
}

QString SignedInAccount::uid() const {
    // value() unwraps the provider's result, then value_or(nullopt) and value_or(QString())
    // collapse the two remaining optional layers, so a missing uid at either level gives an empty
    // text.
    return m_container ? m_container->read(cloud::authUidProvider).value().value_or(std::nullopt).value_or(QString())
                       : QString();
}

} // namespace tavix::account
