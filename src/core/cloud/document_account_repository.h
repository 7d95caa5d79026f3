/*
 * Declares the account repository that serves profiles, sessions and telemetry, administration,
 * messages and broadcasts, app configuration, home layouts, saved routers and their secrets,
 * router access grants and card requests, all through one document store. One-shot operations are
 * QCoro tasks that the caller awaits. The watch methods return LiveStream values instead, which
 * keep delivering results over time. Every operation works through the store, clock and kind given
 * to the constructor, and no other state is declared.
 */
#pragma once

// The account repository over a DocumentStore: the cloud's (Firestore REST) or the embedded
// one on this machine.

#include "core/cloud/account_repository.h"

namespace tavix::cloud {

// Overrides every listed AccountRepository operation. The members are protected, so a derived
// repository shares the same store, clock and kind.
class DocumentAccountRepository : public AccountRepository {
public:
    // Both store and clock are held by shared_ptr, so this repository co-owns them with whoever
    // else holds them.
    DocumentAccountRepository(std::shared_ptr<DocumentStore> store, std::shared_ptr<AppClock> clock,
                              AccountStoreKind kind);

    QCoro::Task<> ensureProfile(QString uid, QString email, QString displayName, bool guest,
                                QString phone) override;
    // The optional result leaves room for an account that has no profile to return.
    QCoro::Task<std::optional<AccountProfile>> getProfile(QString uid) override;
    // Unlike getProfile, this keeps yielding the profile as it changes rather than answering once.
    LiveStream<std::optional<AccountProfile>> watchProfile(QString uid) override;
    QCoro::Task<> updateProfile(QString uid, QString displayName, QString phone) override;
    QCoro::Task<> claimSession(QString uid, QString deviceId) override;
    QCoro::Task<> reportTelemetry(QString uid, int appBuild, QString deviceInfo, QString routerBoard,
                                  QString routerIdentity, QString routerVersion) override;
    QCoro::Task<> upgradeGuest(QString uid, QString email, QString displayName) override;

    QCoro::Task<> deleteMyAccountData(QString uid) override;
    QCoro::Task<> adminDeleteUser(QString uid) override;
    QCoro::Task<> setUserRole(QString uid, UserRole role) override;
    QCoro::Task<> setUserDisabled(QString uid, bool disabled) override;
    QCoro::Task<> adminSetUserMeta(QString uid, QString adminNote) override;
    LiveStream<QMap<QString, QString>> watchAdminNotes() override;
    LiveStream<QList<AccountProfile>> watchRecentUsers(int limit) override;
    // Unlike watchRecentUsers, which yields a plain list, this one yields a Paged result.
    LiveStream<Paged<AccountProfile>> watchAllUsers(int limit) override;

    LiveStream<QList<UserMessage>> watchMessages(QString uid) override;
    QCoro::Task<> markMessageRead(QString uid, QString messageId) override;
    QCoro::Task<> adminSendMessage(QString uid, QString body, QString title) override;
    // Unlike adminSendMessage, which targets one uid, this one takes audience board and filter
    // strings and returns an int.
    QCoro::Task<int> adminBroadcast(QString audienceBoard, QString audienceFilter, QString body,
                                    QString title) override;
    LiveStream<QList<UserMessage>> watchBroadcasts() override;

    QCoro::Task<AppConfig> getConfig() override;
    LiveStream<AppConfig> watchConfig() override;
    QCoro::Task<> saveConfig(AppConfig config) override;
    QCoro::Task<> updateConfigFields(DocumentFields fields) override;

    // Both the layout and the uid are optional here, and watchHomeLayout takes the same optional
    // uid.
    QCoro::Task<> saveHomeLayout(std::optional<HomeLayout> layout, std::optional<QString> uid) override;
    LiveStream<std::optional<HomeLayout>> watchHomeLayout(std::optional<QString> uid) override;

    QCoro::Task<> saveMyRouter(QString uid, CloudRouterProfile profile) override;
    QCoro::Task<> deleteMyRouter(QString uid, QString routerId) override;
    LiveStream<QList<CloudRouterProfile>> watchMyRouters(QString uid) override;
    QCoro::Task<QList<RouterSecret>> routerSecrets(QString uid) override;
    QCoro::Task<> saveRouterSecret(QString uid, RouterSecret secret) override;

    QCoro::Task<std::optional<RouterAccessGrant>> getRouterAccess(QString uid) override;
    QCoro::Task<> saveRouterAccess(RouterAccessGrant grant) override;
    LiveStream<std::optional<RouterAccessGrant>> watchRouterAccess(QString uid) override;
    QCoro::Task<> deleteRouterAccess(QString uid) override;
    // The time is optional and comes with a count of delivered cards.
    QCoro::Task<> touchRouterAccess(QString uid, std::optional<QDateTime> at, int deliveredCards) override;
    LiveStream<QList<RouterAccessGrant>> watchRouterAccessGrants() override;

    // The only card-request call that returns a value, a QString; cancelCardRequest and
    // reviewCardRequest then address requests by a QString id.
    QCoro::Task<QString> requestCards(CardRequest request) override;
    QCoro::Task<> cancelCardRequest(QString id) override;
    LiveStream<QList<CardRequest>> watchMyCardRequests(QString uid) override;
    LiveStream<QList<CardRequest>> watchPendingCardRequests() override;
    QCoro::Task<> reviewCardRequest(QString id, QString adminNote, CardRequestStatus status,
                                    int delivered) override;

    // The page size of collection deletions and of the broadcast's walk over the users.
    static constexpr int pageSize = 300;
    // On this machine: the document that records which account was made administrator.
    static inline const QString localAdminPath = QStringLiteral("local/admin");

protected:
    // The store every read, write and watch goes through.
    std::shared_ptr<DocumentStore> m_store;
    // The clock the repository holds for its time-dependent work.
    std::shared_ptr<AppClock> m_clock;
    // Which kind of account store this repository was built for.
    AccountStoreKind m_kind;
};

} // namespace tavix::cloud
