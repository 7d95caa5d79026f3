/*
 * Drives the cloud routers sheet from two providers: the consent provider sets the switch, and
 * myCloudRoutersProvider sets the loading flag, the error and the list. Both are listened to, read
 * once at attach, and each read emits changed(). Flipping the switch updates the local value at
 * once, then runs setConsent in the background followed by a live-data refresh. Rows are built
 * from the held copies on each call; copyAddress and copyAt index that same list, and the free
 * functions turn a copy into a map and back.
 */
#include "features/routers/cloud_routers_sheet_controller.h"

#include "core/settings/app_preferences.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "features/routers/cloud_router_sync.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tavix::routers {

CloudRoutersSheetController::CloudRoutersSheetController(QObject *parent)
    : QObject(parent) {
    // When viewContainer() gives null, attach leaves the controller with no container and no
    // subscriptions.
    attach(state::viewContainer());
}

CloudRoutersSheetController::CloudRoutersSheetController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

CloudRoutersSheetController::~CloudRoutersSheetController() {
    *m_alive = false;
}

void CloudRoutersSheetController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // The listeners capture this; the subscriptions are kept in m_subscriptions.
    m_subscriptions.push_back(container->listen(settings::cloudRouterSyncConsentProvider, [this] { readConsent(); }));
    m_subscriptions.push_back(container->listen(myCloudRoutersProvider, [this] { readCopies(); }));
    readConsent();
    readCopies();
}

void CloudRoutersSheetController::readConsent() {
    const auto &consent = m_container->read(settings::cloudRouterSyncConsentProvider);
    // While consent is still loading, the previous value stays; an answer never given shows as
    // off.
    if (consent.hasData()) {
        m_consent = consent.value()->value_or(false);
        Q_EMIT changed();
    }
}

void CloudRoutersSheetController::readCopies() {
    const CloudRoutersStream &copies = m_container->read(myCloudRoutersProvider);
    // Loading counts only when there is no value at all, so a reload that still holds the previous
    // list keeps showing it.
    m_loading = copies.isLoading() && !copies.value();
    m_error = copies.hasError() ? copies.error() : nullptr;
    m_copies = copies.value().value_or(QList<cloud::CloudRouterProfile>());
    Q_EMIT changed();
}

QString CloudRoutersSheetController::switchSubtitle() const {
    return m_consent ? u"تُحدَّث عند حفظ إعدادات أي راوتر"_s : u"لا يُرفع شيء — الإطفاء يحذف المحفوظ في الحساب"_s;
}

bool CloudRoutersSheetController::loading() const {
    return m_loading;
}

QString CloudRoutersSheetController::errorText() const {
    return m_error ? userErrorText(m_error) : QString();
}

QVariantList CloudRoutersSheetController::routers() const {
    // While an error stands, no rows are shown, even when the stream still carries the last good
    // copies.
    if (m_error) {
        return {};
    }
    QVariantList rows;
    for (const cloud::CloudRouterProfile &copy : m_copies) {
        // The line joins address, username and date, dropping the empty ones: a copy with an
        // address and a username but no date gives "address · username".
        QStringList parts{copy.address};
        if (!copy.username.isEmpty()) {
            parts << copy.username;
        }
        if (copy.updatedAt) {
            parts << fmtDateTime(*copy.updatedAt);
        }
        rows << QVariantMap{{u"id"_s, copy.id},
                            {u"name"_s, copy.name},
                            {u"line"_s, parts.join(u" · "_s)},
                            {u"address"_s, copy.address},
                            {u"tls"_s, copy.useTls}};
    }
    return rows;
}

bool CloudRoutersSheetController::empty() const {
    // Empty is only claimed once the list has loaded without error, so the sheet never shows both
    // the empty text and a spinner or an error.
    return !m_loading && !m_error && m_copies.isEmpty();
}

QString CloudRoutersSheetController::emptyText() const {
    return m_consent ? u"لا توجد راوترات محفوظة في حسابك بعد — تُحفظ عند حفظ إعدادات اتصال راوتر."_s
                     : u"لا توجد راوترات محفوظة في حسابك. فعّل الخيار أعلاه لتُحفظ عند حفظ إعدادات الاتصال."_s;
}

void CloudRoutersSheetController::setConsentOn(bool on) {
    if (!m_container) {
        return;
    }
    // The switch moves before the store answers, so it responds to the tap at once.
    m_consent = on;
    Q_EMIT changed();
    std::shared_ptr<CloudRouterSync> sync = m_container->read(cloudRouterSyncProvider);
    spawn([](std::shared_ptr<CloudRouterSync> sync, bool consent) -> QCoro::Task<> {
        co_await sync->setConsent(consent);
        // The list shows what the account holds now, not at its next poll.
        cloud::LiveData::refreshNow();
    }(sync, on),
          u"cloud routers sheet: consent"_s);
}

void CloudRoutersSheetController::copyAddress(int index) {
    // Indexes are positions in m_copies, the same order that routers() lists them in.
    if (index < 0 || index >= m_copies.size()) {
        return;
    }
    QGuiApplication::clipboard()->setText(m_copies[index].address);
    ui_kit::AppSnack::instance().show(u"نُسخ العنوان"_s, ui_kit::SnackKind::Info, 4000);
}

QVariantMap CloudRoutersSheetController::copyAt(int index) const {
    if (index < 0 || index >= m_copies.size()) {
        return {};
    }
    return cloudCopyToMap(m_copies[index]);
}

QVariantMap cloudCopyToMap(const cloud::CloudRouterProfile &copy) {
    return {{u"id"_s, copy.id},
            {u"name"_s, copy.name},
            {u"address"_s, copy.address},
            {u"username"_s, copy.username},
            {u"useTls"_s, copy.useTls},
            {u"apiPort"_s, copy.apiPort},
            {u"connectionMode"_s, copy.connectionMode}};
}

// Missing keys read as an empty string, false or 0.
cloud::CloudRouterProfile cloudCopyFromMap(const QVariantMap &map) {
    cloud::CloudRouterProfile copy;
    copy.id = map.value(u"id"_s).toString();
    copy.name = map.value(u"name"_s).toString();
    copy.address = map.value(u"address"_s).toString();
    copy.username = map.value(u"username"_s).toString();
    copy.useTls = map.value(u"useTls"_s).toBool();
    copy.apiPort = map.value(u"apiPort"_s).toInt();
    copy.connectionMode = map.value(u"connectionMode"_s).toString();
    return copy;
}

} // namespace tavix::routers
