/*
 * Implements the router-access controls and the text helpers their views show. AccessActions holds
 * the container, one subscription per followed provider that re-emits changed, and a shared alive
 * flag the destructor clears; run wraps every action coroutine with the busy flag and a success or
 * error snack. The tile and prompt controllers compute each property from provider reads on every
 * call, so one changed signal refreshes them all. Their Q_INVOKABLE actions spawn run… coroutines
 * that return early while busy or without a container, then pass a service or repository task to
 * run.
 */
#include "features/admin_delivery/access_controllers.h"

#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/tasks.h"
#include "features/account/messages_controller.h"
#include "features/admin_delivery/router_access_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "ui/kit/snack.h"

using namespace Qt::StringLiterals;

namespace tavix::admin_delivery {

namespace {

// Duration of each error snack in milliseconds; success snacks use the caller's time or run's
// default of 0.
constexpr int errorSnackMs = 6000;
constexpr int shownRequests = 5;
constexpr int profileChipCount = 8;

} // namespace

// Whitespace is trimmed and toInt must accept the whole text, so " 12 " gives 12 while "12a", "0"
// and "1001" give none.
std::optional<int> requestCountOf(const QString &text) {
    bool ok = false;
    const int count = text.trimmed().toInt(&ok);
    if (!ok || count < 1 || count > 1000) {
        return std::nullopt;
    }
    return count;
}

QString requestRowText(const cloud::CardRequest &request) {
    QStringList details;
    if (!request.profile.isEmpty()) {
        details << request.profile;
    }
    // The created count is added only for done requests that delivered something other than the
    // count asked, e.g. 50 asked and 40 delivered adds the 40.
    if (request.status == cloud::CardRequestStatus::done && request.delivered > 0 &&
        request.delivered != request.count) {
        details << u"أُنشئ "_s + QString::number(request.delivered);
    }
    if (!request.adminNote.isEmpty()) {
        details << request.adminNote;
    }
    // For 20 cards with profile "p1" and a note "n" the row reads "20 كارت • p1 — n"; with no
    // details it is the count part alone.
    QString text = QString::number(request.count) + u" كارت"_s;
    if (!details.isEmpty()) {
        text += u" • "_s + details.join(u" — "_s);
    }
    return text;
}

QString grantRouterText(const cloud::RouterAccessGrant &grant) {
    return grant.routerName.isEmpty() ? u"الراوتر النشط"_s : grant.routerName;
}

QString grantLastUseText(const cloud::RouterAccessGrant &grant) {
    return grant.lastUsedAt ? account::messageTimeText(*grant.lastUsedAt) : u"لم تستخدمه الإدارة بعد"_s;
}

QString grantLastBatchText(const cloud::RouterAccessGrant &grant) {
    if (grant.lastDeliveryCards < 1) {
        return {};
    }
    const QString count = QString::number(grant.lastDeliveryCards) + u" كارت"_s;
    // The delivery time is preferred, falling back to the last use time.
    const std::optional<QDateTime> at = grant.lastDeliveryAt ? grant.lastDeliveryAt : grant.lastUsedAt;
    // A count without any time (written by another tool) shows the count alone.
    return at ? count + u" — "_s + account::messageTimeText(*at) : count;
}

bool invitationShown(const std::optional<cloud::AccountProfile> &profile,
                     const std::optional<cloud::RouterAccessGrant> &grant, const QString &publishedKey) {
    // Rules run in order: no profile, a guest, staff, or a grant that already has manage each hide
    // the card.
    if (!profile || profile->guest) {
        return false;
    }
    if (profile->isStaff()) {
        return false;
    }
    if (grant && grant->manage) {
        return false;
    }
    // The remaining case hides the card only when the published key is blank and there is no
    // grant; a cards-only grant shows it even without a key.
    return !(publishedKey.trimmed().isEmpty() && !grant);
}

// ---- shared ----------------------------------------------------------------------------------

AccessActions::AccessActions(state::ProviderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container) {}

// Coroutines started by run keep their own copy of this flag, so after their await they can see
// the object has gone and stop.
AccessActions::~AccessActions() { *m_alive = false; }

// False without a container; otherwise the cloud check decides and may open the sign-up prompt.
bool AccessActions::blockGuest() { return m_container && cloud::blockGuest(*m_container); }

void AccessActions::listenTo(const state::ProviderBase &provider) {
    if (m_container) {
        // Subscriptions live as long as the object; every change of any followed provider emits
        // the single changed signal shared by all properties.
        m_subscriptions.push_back(m_container->listen(provider, [this] { Q_EMIT changed(); }));
    }
}

std::shared_ptr<cloud::AccountRepository> AccessActions::repositoryOrSnack() const {
    try {
        // A throwing read becomes an error snack and null, so callers stop without a second
        // message.
        return m_container ? m_container->read(cloud::accountRepositoryProvider) : nullptr;
    } catch (...) {
        ui_kit::AppSnack::instance().show(cloud::friendlyError(std::current_exception()), ui_kit::SnackKind::Error,
                                          errorSnackMs);
        return nullptr;
    }
}

QCoro::Task<> AccessActions::run(QCoro::Task<> action, QString success, int successMs) {
    // The alive flag is copied into the frame before the await because this object may be deleted
    // while the action runs.
    std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    Q_EMIT changed();
    // The failure is captured rather than handled inside catch, so the alive check below runs
    // before any snack for either outcome.
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    // When the control is gone nothing is shown and no member, m_busy included, is touched.
    if (!*alive) {
        co_return;
    }
    if (failure) {
        ui_kit::AppSnack::instance().show(cloud::friendlyError(failure), ui_kit::SnackKind::Error, errorSnackMs);
    } else {
        ui_kit::AppSnack::instance().show(success, ui_kit::SnackKind::Success, successMs);
    }
    m_busy = false;
    Q_EMIT changed();
}

// ---- the access tile -------------------------------------------------------------------------

AdminAccessTileController::AdminAccessTileController(QObject *parent)
    : AccessActions(state::viewContainer(), parent) {
    attach();
}

AdminAccessTileController::AdminAccessTileController(state::ProviderContainer &container, QObject *parent)
    : AccessActions(&container, parent) {
    attach();
}

void AdminAccessTileController::attach() {
    listenTo(cloud::myRouterAccessProvider);
    listenTo(cloud::appConfigProvider);
    listenTo(cloud::myCardRequestsProvider);
}

std::optional<cloud::RouterAccessGrant> AdminAccessTileController::grant() const {
    if (!m_container) {
        return std::nullopt;
    }
    const cloud::GrantStream &stream = m_container->read(cloud::myRouterAccessProvider);
    // The stream may have no value yet or hold an empty grant; both give none, which makes granted
    // false.
    return stream.value() ? *stream.value() : std::nullopt;
}

bool AdminAccessTileController::loading() const {
    // True only while the first value is awaited; a refresh that already has a value keeps showing
    // it.
    return m_container && m_container->read(cloud::myRouterAccessProvider).isLoading() &&
           !m_container->read(cloud::myRouterAccessProvider).value();
}

bool AdminAccessTileController::manage() const {
    const std::optional<cloud::RouterAccessGrant> current = grant();
    return current && current->manage;
}

bool AdminAccessTileController::keyReady() const {
    // A key of only spaces counts as not published.
    return m_container && !m_container->read(cloud::appConfigProvider).adminPublicKey.trimmed().isEmpty();
}

QString AdminAccessTileController::routerText() const {
    const std::optional<cloud::RouterAccessGrant> current = grant();
    return current ? grantRouterText(*current) : QString();
}

QString AdminAccessTileController::lastUseText() const {
    const std::optional<cloud::RouterAccessGrant> current = grant();
    return current ? grantLastUseText(*current) : QString();
}

QString AdminAccessTileController::lastBatchText() const {
    const std::optional<cloud::RouterAccessGrant> current = grant();
    return current ? grantLastBatchText(*current) : QString();
}

QVariantList AdminAccessTileController::requests() const {
    QVariantList rows;
    if (!m_container) {
        return rows;
    }
    const cloud::RequestsStream &stream = m_container->read(cloud::myCardRequestsProvider);
    // An error or a missing value gives no rows rather than a partial list.
    if (stream.hasError() || !stream.value()) {
        return rows;
    }
    // mid keeps at most the first five requests, fewer when the list is shorter.
    for (const cloud::CardRequest &request : stream.value()->mid(0, shownRequests)) {
        rows << QVariantMap{{u"id"_s, request.id},
                            {u"text"_s, requestRowText(request)},
                            {u"status"_s, int(request.status)},
                            {u"label"_s, cloud::CardRequestStatuses::label(request.status)},
                            {u"pending"_s, request.status == cloud::CardRequestStatus::pending}};
    }
    return rows;
}

void AdminAccessTileController::loadProfileChips() {
    // The profiles provider is followed at most once, since a second listen would add a duplicate
    // subscription; changed is emitted so the chips are read again.
    if (!m_chipsFollowed) {
        m_chipsFollowed = true;
        listenTo(mikrotik::hotspotProfilesProvider);
        Q_EMIT changed();
    }
}

QStringList AdminAccessTileController::profileChips() const {
    // Before the sheet has asked for chips, the list is empty whatever the provider holds.
    if (!m_container || !m_chipsFollowed) {
        return {};
    }
    const state::AsyncValue<QStringList> &profiles = m_container->read(mikrotik::hotspotProfilesProvider);
    if (!profiles.hasData() || !profiles.value()) {
        return {};
    }
    return profiles.value()->mid(0, profileChipCount);
}

void AdminAccessTileController::toggle(bool on) {
    if (on) {
        // A nullopt scope asks the service to grant while keeping the current scope.
        spawn(runGrant(std::nullopt, u"تم السماح للإدارة بإرسال كروت إلى راوترك"_s), u"router access grant"_s);
    } else {
        spawn(runRevoke(), u"router access revoke"_s);
    }
}

void AdminAccessTileController::setManage(bool on) {
    // The switch's state is passed as the scope: true for manage, false for cards only.
    spawn(runGrant(on, on ? u"تم السماح للإدارة بإدارة راوترك"_s
                          : u"أُلغي إذن إدارة الراوتر (إرسال الكروت ما زال مسموحاً)"_s),
          u"router access scope"_s);
}

void AdminAccessTileController::grantFull() {
    spawn(runGrant(true, u"سمحت لإدارة التطبيق بإدارة راوترك ورفع الكروت"_s), u"router access grant"_s);
}

void AdminAccessTileController::refreshRouterData() {
    spawn(runGrant(std::nullopt, u"حُدّثت بيانات راوترك لدى الإدارة"_s), u"router access refresh"_s);
}

void AdminAccessTileController::requestCards(int count, const QString &profile, const QString &note) {
    spawn(runRequest(count, profile, note), u"card request"_s);
}

void AdminAccessTileController::withdraw(const QString &requestId) {
    spawn(runWithdraw(requestId), u"card request withdrawal"_s);
}

QCoro::Task<> AdminAccessTileController::runGrant(std::optional<bool> scope, QString success) {
    // Returns quietly while another action holds busy, so a second tap during a grant is dropped,
    // not queued.
    if (busy() || !m_container) {
        co_return;
    }
    std::shared_ptr<RouterAccessService> service = m_container->read(routerAccessServiceProvider);
    co_await run(service->grant(scope), success);
}

QCoro::Task<> AdminAccessTileController::runRevoke() {
    if (busy() || !m_container) {
        co_return;
    }
    std::shared_ptr<RouterAccessService> service = m_container->read(routerAccessServiceProvider);
    co_await run(service->revoke(), u"أُلغي الإذن وحُذفت بيانات راوترك من السحابة"_s);
}

QCoro::Task<> AdminAccessTileController::runRequest(int count, QString profile, QString note) {
    // The count is checked again with the sheet's 1 to 1000 rule, since QML may pass any int.
    if (busy() || !m_container || !requestCountOf(QString::number(count))) {
        co_return;
    }
    const std::optional<cloud::AccountProfile> me = m_container->read(cloud::myProfileProvider);
    const cloud::UidStream &uid = m_container->read(cloud::authUidProvider);
    // No profile, a uid stream without a value, or an empty inner uid drops the request without a
    // message.
    if (!me || !uid.value() || !*uid.value()) {
        co_return;
    }
    cloud::CardRequest request;
    request.uid = **uid.value();
    request.email = me->email;
    request.displayName = me->displayName;
    request.count = count;
    // The profile is trimmed and cut to 100 characters, the note to 500.
    request.profile = profile.trimmed().left(100);
    request.note = note.trimmed().left(500);
    // The time comes from the application clock, not from the system time directly.
    request.createdAt = m_container->read(appClockProvider)->now();
    std::shared_ptr<cloud::AccountRepository> repository = repositoryOrSnack();
    if (!repository) {
        co_return;
    }
    // Repository and request are coroutine parameters taken by value, so they live in the
    // coroutine frame until the write ends; captures would live in the lambda object, destroyed at
    // the end of the full expression.
    auto sending = [](std::shared_ptr<cloud::AccountRepository> repository, cloud::CardRequest request) -> QCoro::Task<> {
        co_await repository->requestCards(std::move(request));
    };
    co_await run(sending(repository, std::move(request)), u"أُرسل طلبك للإدارة — يصلك إشعار عند تنفيذه"_s);
}

QCoro::Task<> AdminAccessTileController::runWithdraw(QString requestId) {
    if (busy() || !m_container) {
        co_return;
    }
    // repositoryOrSnack has already shown the error when this is null.
    std::shared_ptr<cloud::AccountRepository> repository = repositoryOrSnack();
    if (!repository) {
        co_return;
    }
    co_await run(repository->cancelCardRequest(requestId), u"سُحب الطلب"_s);
}

// ---- the invitation card ---------------------------------------------------------------------

AdminAccessPromptController::AdminAccessPromptController(QObject *parent)
    : AccessActions(state::viewContainer(), parent) {
    attach();
}

AdminAccessPromptController::AdminAccessPromptController(state::ProviderContainer &container, QObject *parent)
    : AccessActions(&container, parent) {
    attach();
}

void AdminAccessPromptController::attach() {
    listenTo(cloud::myProfileProvider);
    listenTo(cloud::myRouterAccessProvider);
    listenTo(cloud::appConfigProvider);
}

bool AdminAccessPromptController::shown() const {
    if (!m_container) {
        return false;
    }
    const cloud::GrantStream &grant = m_container->read(cloud::myRouterAccessProvider);
    // A stream without a value and an empty grant both pass none, as in the tile.
    return invitationShown(m_container->read(cloud::myProfileProvider), grant.value() ? *grant.value() : std::nullopt,
                           m_container->read(cloud::appConfigProvider).adminPublicKey);
}

void AdminAccessPromptController::allow() { spawn(runAllow(), u"router access invitation"_s); }

QCoro::Task<> AdminAccessPromptController::runAllow() {
    if (busy() || !m_container) {
        co_return;
    }
    std::shared_ptr<RouterAccessService> service = m_container->read(routerAccessServiceProvider);
    // The success snack here lasts 4000 ms instead of the default.
    co_await run(service->grant(true), u"سمحت لإدارة التطبيق بإدارة راوترك ورفع الكروت"_s, 4000);
}

} // namespace tavix::admin_delivery
