#pragma once

// The application's one gateway to the cloud document store: every cloud document of the
// signed-in user, of the administration and of the whole service is read and written through
// one of these operations. The "watch" operations return polled streams (LiveData).
//
// Store layout: users/{uid} (profile) with its collections messages, routers, routerSecrets,
// access and deliveries; broadcasts; cardRequests; config/app; config/homeLayout;
// homeLayouts/{uid}; adminNotes/{uid}. Dates are written as UTC ISO-8601 text.
//
// Store failures reach the caller unchanged, as AccountException with the store's code.

#include "core/cloud/access_records.h"
#include "core/cloud/account_profile.h"
#include "core/cloud/app_config.h"
#include "core/cloud/cloud_records.h"
#include "core/cloud/live_data.h"
#include "core/cloud/router_secret.h"
#include "core/utils/paged.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace tavix::cloud {

class AccountRepository {
public:
    virtual ~AccountRepository() = default;

    // ---- profile and session ----
    // Creates the profile when it does not exist yet (display name cut to 100 characters,
    // phone trimmed and cut to 30); an existing profile stays as it is.
    virtual QCoro::Task<> ensureProfile(QString uid, QString email, QString displayName, bool guest,
                                        QString phone) = 0;
    virtual QCoro::Task<std::optional<AccountProfile>> getProfile(QString uid) = 0;
    // None while the document does not exist. Every 10 s.
    virtual LiveStream<std::optional<AccountProfile>> watchProfile(QString uid) = 0;
    virtual QCoro::Task<> updateProfile(QString uid, QString displayName, QString phone) = 0;
    // This device becomes the account's one active device.
    virtual QCoro::Task<> claimSession(QString uid, QString deviceId) = 0;
    // An empty text never erases a stored one.
    virtual QCoro::Task<> reportTelemetry(QString uid, int appBuild, QString deviceInfo, QString routerBoard,
                                          QString routerIdentity, QString routerVersion) = 0;
    // A former guest that linked an e-mail sign-in; nothing when the profile does not exist.
    virtual QCoro::Task<> upgradeGuest(QString uid, QString email, QString displayName) = 0;

    // ---- deletion and user administration ----
    // Refused for a suspended account; the router logins stay.
    virtual QCoro::Task<> deleteMyAccountData(QString uid) = 0;
    virtual QCoro::Task<> adminDeleteUser(QString uid) = 0;
    virtual QCoro::Task<> setUserRole(QString uid, UserRole role) = 0;
    virtual QCoro::Task<> setUserDisabled(QString uid, bool disabled) = 0;
    // Moves the note out of the profile into adminNotes/{uid}; fails whole without a profile.
    virtual QCoro::Task<> adminSetUserMeta(QString uid, QString adminNote) = 0;
    // User id to note.
    virtual LiveStream<QMap<QString, QString>> watchAdminNotes() = 0;
    // Newest first, at most `limit`.
    virtual LiveStream<QList<AccountProfile>> watchRecentUsers(int limit) = 0;
    // Every account up to 10000, newest first, cut to `limit` (none when 0 or less); the page
    // tells whether more accounts exist than it holds. `limit` does not narrow the query (see
    // the implementation).
    virtual LiveStream<Paged<AccountProfile>> watchAllUsers(int limit) = 0;

    // ---- messages and broadcasts ----
    // Newest 100. Every 10 s.
    virtual LiveStream<QList<UserMessage>> watchMessages(QString uid) = 0;
    virtual QCoro::Task<> markMessageRead(QString uid, QString messageId) = 0;
    virtual QCoro::Task<> adminSendMessage(QString uid, QString body, QString title) = 0;
    // The number of users that received the message.
    virtual QCoro::Task<int> adminBroadcast(QString audienceBoard, QString audienceFilter, QString body,
                                            QString title) = 0;
    // The history of broadcasts, newest 50.
    virtual LiveStream<QList<UserMessage>> watchBroadcasts() = 0;

    // ---- global configuration ----
    virtual QCoro::Task<AppConfig> getConfig() = 0;
    // Every 60 s.
    virtual LiveStream<AppConfig> watchConfig() = 0;
    // Merges the record: fields it does not know survive.
    virtual QCoro::Task<> saveConfig(AppConfig config) = 0;
    // Merges the fields and makes every polled stream read again at once; nothing when empty.
    virtual QCoro::Task<> updateConfigFields(DocumentFields fields) = 0;

    // ---- home layouts (no uid: the global layout) ----
    virtual QCoro::Task<> saveHomeLayout(std::optional<HomeLayout> layout, std::optional<QString> uid) = 0;
    // None while the document does not exist. Every 60 s.
    virtual LiveStream<std::optional<HomeLayout>> watchHomeLayout(std::optional<QString> uid) = 0;

    // ---- cloud router profiles and sealed router logins ----
    virtual QCoro::Task<> saveMyRouter(QString uid, CloudRouterProfile profile) = 0;
    virtual QCoro::Task<> deleteMyRouter(QString uid, QString routerId) = 0;
    virtual LiveStream<QList<CloudRouterProfile>> watchMyRouters(QString uid) = 0;
    // Newest first; the passwords opened with the key of `uid`.
    virtual QCoro::Task<QList<RouterSecret>> routerSecrets(QString uid) = 0;
    virtual QCoro::Task<> saveRouterSecret(QString uid, RouterSecret secret) = 0;

    // ---- router access grants (users/{uid}/access/router) ----
    // None when the document does not exist.
    virtual QCoro::Task<std::optional<RouterAccessGrant>> getRouterAccess(QString uid) = 0;
    // Merges the grant into its user's document, without the administration's three last-use
    // fields, so that their marks survive a new grant.
    virtual QCoro::Task<> saveRouterAccess(RouterAccessGrant grant) = 0;
    // None while the document does not exist. Every 20 s.
    virtual LiveStream<std::optional<RouterAccessGrant>> watchRouterAccess(QString uid) = 0;
    virtual QCoro::Task<> deleteRouterAccess(QString uid) = 0;
    // The administration's mark of a use (`at`, now when none); with cards delivered also the
    // delivery's time and count. Fails "not-found" when the grant no longer exists.
    virtual QCoro::Task<> touchRouterAccess(QString uid, std::optional<QDateTime> at = std::nullopt,
                                            int deliveredCards = 0) = 0;
    // Every user's grant (at most 100), newest first. A grant whose data name another user than
    // the document it lies under is left out. Every 20 s.
    virtual LiveStream<QList<RouterAccessGrant>> watchRouterAccessGrants() = 0;

    // ---- card requests (cardRequests/{id}) ----
    // The new document's id.
    virtual QCoro::Task<QString> requestCards(CardRequest request) = 0;
    virtual QCoro::Task<> cancelCardRequest(QString id) = 0;
    // The user's requests (at most 200, as the store gives them), newest first. Every 20 s.
    virtual LiveStream<QList<CardRequest>> watchMyCardRequests(QString uid) = 0;
    // The pending requests of every user (at most 500), newest first. Every 20 s.
    virtual LiveStream<QList<CardRequest>> watchPendingCardRequests() = 0;
    // Sets the status, the note, the count delivered and the review time; fails "not-found"
    // when the request no longer exists.
    virtual QCoro::Task<> reviewCardRequest(QString id, QString adminNote, CardRequestStatus status,
                                            int delivered = 0) = 0;
};

// Where the repository's store stands. On this machine (the embedded store) the first
// account that is not a guest becomes administrator; roles are then an interface boundary
// only, as anyone with the file can change them.
enum class AccountStoreKind { cloud, local };

// The repository over `store`, with "now" and the polling timers from `clock`.
std::shared_ptr<AccountRepository> makeAccountRepository(std::shared_ptr<DocumentStore> store,
                                                         std::shared_ptr<AppClock> clock,
                                                         AccountStoreKind kind);

} // namespace tavix::cloud
