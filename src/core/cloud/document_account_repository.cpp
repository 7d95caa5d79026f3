#include "core/cloud/document_account_repository.h"

#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/field_readers.h"
#include "core/cloud/sqlite_document_store.h"

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

constexpr auto profileEvery = 10s;
constexpr auto messagesEvery = 10s;
constexpr auto configEvery = 60s;
constexpr auto layoutEvery = 60s;
constexpr int messagesLimit = 100;
constexpr int broadcastsLimit = 50;
constexpr int allUsersLimit = 10000;
constexpr int grantsLimit = 100;
constexpr int myRequestsLimit = 200;
constexpr int pendingRequestsLimit = 500;

const QString configPath = u"config/app"_s;
const QString globalLayoutPath = u"config/homeLayout"_s;
const QString cardRequestsPath = u"cardRequests"_s;
// The three marks only the administration writes on a grant.
const QStringList grantUsageKeys{u"lastUsedAt"_s, u"lastDeliveryAt"_s, u"lastDeliveryCards"_s};

// One path segment from outside (a user, message or router id): it must not reach another
// document.
QString segment(const QString &id) {
    if (id.isEmpty() || id.contains(u'/') || id == u"."_s || id == u".."_s ||
        (id.startsWith(u"__"_s) && id.endsWith(u"__"_s))) {
        throw invalidStoreRequest(u"معرّف مستند غير صالح: "_s + id);
    }
    return id;
}

QString userPath(const QString &uid) {
    return u"users/"_s + segment(uid);
}
QString userCollection(const QString &uid, const QString &collection) {
    return userPath(uid) + u'/' + collection;
}
QString userDocument(const QString &uid, const QString &collection, const QString &id) {
    return userCollection(uid, collection) + u'/' + segment(id);
}

// The record of the account this machine made its administrator; creating it fails once one
// exists.
DocumentWrite localAdminMarker(const QString &uid, const QDateTime &now) {
    return DocumentWrite::create(DocumentAccountRepository::localAdminPath,
                                 DocumentFields{{u"uid"_s, uid}, {u"at"_s, cloudTimeText(now)}});
}

bool hasCode(const AccountException &error, const char16_t *code) {
    return error.code() == QStringView(code);
}

QCoro::Task<> commitWrites(std::shared_ptr<DocumentStore> store, QList<DocumentWrite> writes) {
    auto committing = store->commit(std::move(writes));
    co_await std::move(committing);
}

QCoro::Task<> commitOne(std::shared_ptr<DocumentStore> store, DocumentWrite write) {
    QList<DocumentWrite> writes;
    writes << std::move(write);
    auto committing = store->commit(std::move(writes));
    co_await std::move(committing);
}

// Commits `preferred`; when the store refuses it with `code`, commits `fallback` instead.
QCoro::Task<> commitOrElse(std::shared_ptr<DocumentStore> store, QList<DocumentWrite> preferred,
                           QList<DocumentWrite> fallback, QString code) {
    bool refused = false;
    try {
        auto committing = store->commit(std::move(preferred));
        co_await std::move(committing);
    } catch (const AccountException &error) {
        if (error.code() != code) {
            throw;
        }
        refused = true;
    }
    if (refused) {
        auto committing = store->commit(std::move(fallback));
        co_await std::move(committing);
    }
}

// A profile for the administration's lists; one that cannot be read is replaced by what is
// certain of it, and the reason goes to the console.
AccountProfile safeProfile(const DocumentSnapshot &document) {
    try {
        return AccountProfile::fromMap(document.id(), document.fields);
    } catch (...) {
        const QByteArray line = (u"تعذّرت قراءة حساب "_s + document.id() + u": "_s +
                                 describeException(std::current_exception()) + u'\n')
                                    .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        AccountProfile minimal;
        minimal.uid = document.id();
        minimal.email = fieldString(fieldOf(document.fields, u"email"_s));
        minimal.displayName = fieldString(fieldOf(document.fields, u"displayName"_s));
        return minimal;
    }
}

QList<AccountProfile> safeProfiles(const QList<DocumentSnapshot> &documents) {
    QList<AccountProfile> profiles;
    profiles.reserve(documents.size());
    for (const DocumentSnapshot &document : documents) {
        profiles << safeProfile(document);
    }
    return profiles;
}

std::function<QList<UserMessage>(const QList<DocumentSnapshot> &)>
messagesOf(std::shared_ptr<AppClock> clock) {
    return [clock](const QList<DocumentSnapshot> &documents) {
        QList<UserMessage> messages;
        const QDateTime now = clock->now();
        for (const DocumentSnapshot &document : documents) {
            messages << UserMessage::fromMap(document.id(), document.fields, now);
        }
        return messages;
    };
}

AppConfig configOf(const DocumentSnapshot &document) {
    AppConfig config = AppConfig::fromMap(document.fields);
    config.loaded = true;
    return config;
}

// Deletes every document of the collection, in batches of one page each.
QCoro::Task<> deleteCollection(std::shared_ptr<DocumentStore> store, QString collectionPath) {
    for (;;) {
        auto reading = store->query(
            DocumentQuery::collection(collectionPath).limitTo(DocumentAccountRepository::pageSize));
        const QList<DocumentSnapshot> page = co_await std::move(reading);
        if (page.isEmpty()) {
            co_return;
        }
        QList<DocumentWrite> removals;
        for (const DocumentSnapshot &document : page) {
            removals << DocumentWrite::remove(document.path);
        }
        auto committing = store->commit(std::move(removals));
        co_await std::move(committing);
        if (page.size() < DocumentAccountRepository::pageSize) {
            co_return;
        }
    }
}

QCoro::Task<> deleteUserCollections(std::shared_ptr<DocumentStore> store, QString uid,
                                    QStringList collections) {
    for (const QString &collection : collections) {
        auto deleting = deleteCollection(store, userCollection(uid, collection));
        co_await std::move(deleting);
    }
}

QCoro::Task<> deleteOwnData(std::shared_ptr<DocumentStore> store, QString uid) {
    auto reading = store->get(userPath(uid));
    const DocumentSnapshot profile = co_await std::move(reading);
    const DocumentValue &disabled = fieldOf(profile.fields, u"disabled"_s);
    if (profile.exists && disabled.isBoolean() && disabled.boolean()) {
        throw AccountException(u"الحساب موقوف — تواصل مع الدعم لطلب حذفه"_s);
    }
    auto deleting =
        deleteUserCollections(store, uid, {u"messages"_s, u"access"_s, u"deliveries"_s, u"routers"_s});
    co_await std::move(deleting);
    // The profile goes before the card requests: the cloud's rules let an owner delete a
    // reviewed request only once the account's profile is gone.
    if (profile.exists) {
        auto removing = commitOne(store, DocumentWrite::remove(profile.path));
        co_await std::move(removing);
    }
    auto requestsReading =
        store->query(DocumentQuery::collection(cardRequestsPath).whereEqual({u"uid"_s}, uid));
    const QList<DocumentSnapshot> requests = co_await std::move(requestsReading);
    for (const DocumentSnapshot &request : requests) {
        auto removing = commitOne(store, DocumentWrite::remove(request.path));
        co_await std::move(removing);
    }
}

QCoro::Task<> deleteUser(std::shared_ptr<DocumentStore> store, QString uid) {
    auto deleting = deleteUserCollections(
        store, uid, {u"messages"_s, u"access"_s, u"deliveries"_s, u"routers"_s, u"routerSecrets"_s});
    co_await std::move(deleting);
    auto removing = commitOne(store, DocumentWrite::remove(userPath(uid)));
    co_await std::move(removing);
}

QCoro::Task<int> broadcast(std::shared_ptr<DocumentStore> store, std::shared_ptr<AppClock> clock,
                           QString board, QString filter, QString body, QString title) {
    const QString audience = filter.isEmpty() ? u"all"_s : filter;
    const bool everyone = audience == u"all"_s && board.trimmed().isEmpty();
    const QDateTime now = clock->now();
    const DocumentFields message = UserMessage{QString(), title, body, now, false, true}.toMap();
    int recipients = 0;
    std::optional<DocumentSnapshot> last;
    for (;;) {
        DocumentQuery pageQuery =
            DocumentQuery::collection(u"users"_s).orderById().limitTo(DocumentAccountRepository::pageSize);
        if (last) {
            pageQuery.after(*last);
        }
        auto reading = store->query(std::move(pageQuery));
        const QList<DocumentSnapshot> page = co_await std::move(reading);
        QList<DocumentWrite> writes;
        for (const DocumentSnapshot &user : page) {
            const DocumentValue &guest = fieldOf(user.fields, u"guest"_s);
            if (guest.isBoolean() && guest.boolean()) {
                continue;
            }
            if (everyone || accountMatchesAudience(AccountProfile::fromMap(user.id(), user.fields), audience,
                                                   board, now)) {
                writes << DocumentWrite::replace(user.path + u"/messages/"_s + newDocumentId(), message);
            }
        }
        if (!writes.isEmpty()) {
            const int count = int(writes.size());
            auto committing = store->commit(std::move(writes));
            co_await std::move(committing);
            recipients += count;
        }
        if (page.size() < DocumentAccountRepository::pageSize) {
            break;
        }
        last = page.last();
    }
    DocumentFields history = message;
    history.insert(u"recipients"_s, recipients);
    history.insert(u"audienceFilter"_s, audience);
    history.insert(u"audienceBoard"_s, board);
    auto recording = commitOne(store, DocumentWrite::replace(u"broadcasts/"_s + newDocumentId(), history));
    co_await std::move(recording);
    co_return recipients;
}

QCoro::Task<std::optional<AccountProfile>> readProfile(std::shared_ptr<DocumentStore> store, QString path) {
    auto reading = store->get(path);
    const DocumentSnapshot document = co_await std::move(reading);
    if (!document.exists) {
        co_return std::nullopt;
    }
    co_return AccountProfile::fromMap(document.id(), document.fields);
}

QCoro::Task<AppConfig> readConfig(std::shared_ptr<DocumentStore> store) {
    auto reading = store->get(configPath);
    const DocumentSnapshot document = co_await std::move(reading);
    co_return configOf(document);
}

QString grantPath(const QString &uid) {
    return userDocument(uid, u"access"_s, u"router"_s);
}

std::optional<RouterAccessGrant> grantOf(const DocumentSnapshot &document, const QDateTime &now) {
    if (!document.exists) {
        return std::nullopt;
    }
    return RouterAccessGrant::fromMap(documentIdOf(parentDocumentOf(document.path)), document.fields, now);
}

QCoro::Task<std::optional<RouterAccessGrant>> readGrant(std::shared_ptr<DocumentStore> store, QString uid,
                                                        QDateTime now) {
    auto reading = store->get(grantPath(uid));
    const DocumentSnapshot document = co_await std::move(reading);
    co_return grantOf(document, now);
}

// The grants the administration may act on: one that cannot be read is left out, and so is one
// whose data name another account than the user document it lies under, since that account
// would then receive the deliveries, stamps and messages meant for the grant's owner.
QList<RouterAccessGrant> grantsOf(const QList<DocumentSnapshot> &documents, const QDateTime &now) {
    QList<RouterAccessGrant> grants;
    for (const DocumentSnapshot &document : documents) {
        const QString owner = documentIdOf(parentDocumentOf(document.path));
        try {
            RouterAccessGrant grant = RouterAccessGrant::fromMap(owner, document.fields, now);
            if (grant.uid == owner && collectionPathOf(parentDocumentOf(document.path)) == u"users"_s) {
                grants << std::move(grant);
            }
        } catch (const AppException &) {
        }
    }
    std::stable_sort(grants.begin(), grants.end(), [](const RouterAccessGrant &a, const RouterAccessGrant &b) {
        return a.createdAt > b.createdAt;
    });
    return grants;
}

QList<CardRequest> requestsOf(const QList<DocumentSnapshot> &documents, const QDateTime &now) {
    QList<CardRequest> requests;
    requests.reserve(documents.size());
    for (const DocumentSnapshot &document : documents) {
        requests << CardRequest::fromMap(document.id(), document.fields, now);
    }
    std::stable_sort(requests.begin(), requests.end(),
                     [](const CardRequest &a, const CardRequest &b) { return a.createdAt > b.createdAt; });
    return requests;
}

QCoro::Task<QString> addRequest(std::shared_ptr<DocumentStore> store, CardRequest request) {
    const QString id = newDocumentId();
    auto committing = commitOne(store, DocumentWrite::create(cardRequestsPath + u'/' + id, request.toMap()));
    co_await std::move(committing);
    co_return id;
}

QCoro::Task<QList<RouterSecret>> readSecrets(std::shared_ptr<DocumentStore> store, QString uid) {
    auto reading = store->query(DocumentQuery::collection(userCollection(uid, u"routerSecrets"_s)));
    const QList<DocumentSnapshot> documents = co_await std::move(reading);
    QList<RouterSecret> secrets;
    for (const DocumentSnapshot &document : documents) {
        secrets << RouterSecret::fromMap(document.id(), uid, document.fields);
    }
    std::stable_sort(secrets.begin(), secrets.end(), [](const RouterSecret &a, const RouterSecret &b) {
        if (!a.savedAt || !b.savedAt) {
            return a.savedAt.has_value() && !b.savedAt.has_value();
        }
        return *a.savedAt > *b.savedAt;
    });
    co_return secrets;
}

} // namespace

DocumentAccountRepository::DocumentAccountRepository(std::shared_ptr<DocumentStore> store,
                                                     std::shared_ptr<AppClock> clock, AccountStoreKind kind)
    : m_store(std::move(store))
    , m_clock(std::move(clock))
    , m_kind(kind) {}

// ---- profile and session ---------------------------------------------------------------------

QCoro::Task<> DocumentAccountRepository::ensureProfile(QString uid, QString email, QString displayName,
                                                       bool guest, QString phone) {
    AccountProfile profile;
    profile.uid = uid;
    profile.email = email;
    profile.displayName = displayName.left(100);
    profile.phone = phone.trimmed().left(30);
    profile.guest = guest;
    const QDateTime now = m_clock->now();
    profile.createdAt = now;
    const QString path = userPath(uid);
    QList<DocumentWrite> asOperator{DocumentWrite::create(path, profile.toMap(now))};
    QList<DocumentWrite> preferred = asOperator;
    if (m_kind == AccountStoreKind::local && !guest) {
        // The first account on this machine that is not a guest: its administrator. The marker
        // decides it in the same commit, so two accounts can never both become administrator.
        profile.role = UserRole::admin;
        preferred.clear();
        preferred << DocumentWrite::create(path, profile.toMap(now)) << localAdminMarker(uid, now);
    }
    try {
        auto committing = commitOrElse(m_store, preferred, asOperator, u"already-exists"_s);
        co_await std::move(committing);
    } catch (const AccountException &error) {
        if (!hasCode(error, u"already-exists")) {
            throw;
        }
    }
}

QCoro::Task<std::optional<AccountProfile>> DocumentAccountRepository::getProfile(QString uid) {
    auto task = readProfile(m_store, userPath(uid));
    co_return co_await std::move(task);
}

LiveStream<std::optional<AccountProfile>> DocumentAccountRepository::watchProfile(QString uid) {
    return LiveData::doc<std::optional<AccountProfile>>(
        m_store, userPath(uid),
        [](const DocumentSnapshot &document) -> std::optional<AccountProfile> {
            if (!document.exists) {
                return std::nullopt;
            }
            return AccountProfile::fromMap(document.id(), document.fields);
        },
        profileEvery, m_clock);
}

QCoro::Task<> DocumentAccountRepository::updateProfile(QString uid, QString displayName, QString phone) {
    auto task = commitOne(
        m_store, DocumentWrite::update(userPath(uid),
                                       DocumentFields{{u"displayName"_s, displayName}, {u"phone"_s, phone}}));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::claimSession(QString uid, QString deviceId) {
    auto task = commitOne(
        m_store, DocumentWrite::update(userPath(uid),
                                       DocumentFields{{u"sessionDevice"_s, deviceId},
                                                      {u"lastSeenAt"_s, cloudTimeText(m_clock->now())}}));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::reportTelemetry(QString uid, int appBuild, QString deviceInfo,
                                                         QString routerBoard, QString routerIdentity,
                                                         QString routerVersion) {
    DocumentFields fields{{u"lastSeenAt"_s, cloudTimeText(m_clock->now())}, {u"appBuild"_s, appBuild}};
    const std::pair<QString, QString> optional[] = {{u"routerIdentity"_s, routerIdentity},
                                                    {u"routerBoard"_s, routerBoard},
                                                    {u"routerVersion"_s, routerVersion},
                                                    {u"deviceInfo"_s, deviceInfo}};
    for (const auto &[key, value] : optional) {
        if (!value.isEmpty()) {
            fields.insert(key, value);
        }
    }
    auto task = commitOne(m_store, DocumentWrite::update(userPath(uid), std::move(fields)));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::upgradeGuest(QString uid, QString email, QString displayName) {
    const QString name = displayName.left(100);
    DocumentFields fields{{u"guest"_s, false}, {u"email"_s, email}};
    if (!name.isEmpty()) {
        fields.insert(u"displayName"_s, name);
    }
    const QString path = userPath(uid);
    QList<DocumentWrite> plain{DocumentWrite::update(path, fields)};
    QList<DocumentWrite> preferred = plain;
    if (m_kind == AccountStoreKind::local) {
        DocumentFields asAdmin = fields;
        asAdmin.insert(u"role"_s, userRoleName(UserRole::admin));
        preferred.clear();
        preferred << DocumentWrite::update(path, asAdmin) << localAdminMarker(uid, m_clock->now());
    }
    try {
        auto committing = commitOrElse(m_store, preferred, plain, u"already-exists"_s);
        co_await std::move(committing);
    } catch (const AccountException &error) {
        if (!hasCode(error, u"not-found")) {
            throw;
        }
    }
}

// ---- deletion and user administration --------------------------------------------------------

QCoro::Task<> DocumentAccountRepository::deleteMyAccountData(QString uid) {
    auto task = deleteOwnData(m_store, uid);
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::adminDeleteUser(QString uid) {
    auto task = deleteUser(m_store, uid);
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::setUserRole(QString uid, UserRole role) {
    auto task = commitOne(
        m_store, DocumentWrite::update(userPath(uid), DocumentFields{{u"role"_s, userRoleName(role)}}));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::setUserDisabled(QString uid, bool disabled) {
    auto task = commitOne(
        m_store, DocumentWrite::update(userPath(uid),
                                       DocumentFields{{u"disabled"_s, disabled},
                                                      {u"disabledBy"_s, disabled ? u"admin"_s : QString()}}));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::adminSetUserMeta(QString uid, QString adminNote) {
    const QString notePath = u"adminNotes/"_s + segment(uid);
    QList<DocumentWrite> writes{
        DocumentWrite::update(userPath(uid), DocumentFields{{u"adminNote"_s, QString()}})};
    if (adminNote.isEmpty()) {
        writes << DocumentWrite::remove(notePath);
    } else {
        writes << DocumentWrite::replace(
            notePath, {{u"note"_s, adminNote}, {u"updatedAt"_s, cloudTimeText(m_clock->now())}});
    }
    auto task = commitWrites(m_store, std::move(writes));
    co_await std::move(task);
}

LiveStream<QMap<QString, QString>> DocumentAccountRepository::watchAdminNotes() {
    return LiveData::query<QMap<QString, QString>>(
        m_store, DocumentQuery::collection(u"adminNotes"_s),
        [](const QList<DocumentSnapshot> &documents) {
            QMap<QString, QString> notes;
            for (const DocumentSnapshot &document : documents) {
                notes.insert(document.id(), fieldString(fieldOf(document.fields, u"note"_s)));
            }
            return notes;
        },
        m_clock);
}

LiveStream<QList<AccountProfile>> DocumentAccountRepository::watchRecentUsers(int limit) {
    return LiveData::query<QList<AccountProfile>>(
        m_store, DocumentQuery::collection(u"users"_s).orderByField({u"createdAt"_s}, true).limitTo(limit),
        safeProfiles, m_clock);
}

// The query reads every account up to 10000 whatever the caller's limit, so that "newest
// first" is over all of them; the sorted list is then cut to the limit (none when 0 or less),
// and the page says whether any account was cut off.
LiveStream<Paged<AccountProfile>> DocumentAccountRepository::watchAllUsers(int limit) {
    return LiveData::query<Paged<AccountProfile>>(
        m_store, DocumentQuery::collection(u"users"_s).orderById().limitTo(allUsersLimit),
        [limit](const QList<DocumentSnapshot> &documents) {
            QList<AccountProfile> profiles = safeProfiles(documents);
            sortAccountsByNewest(profiles);
            std::vector<AccountProfile> rows(profiles.cbegin(), profiles.cend());
            const int shown = limit > 0 ? limit : int(rows.size());
            return Paged<AccountProfile>::fromOverfetch(std::move(rows), shown);
        },
        m_clock);
}

// ---- messages and broadcasts -----------------------------------------------------------------

LiveStream<QList<UserMessage>> DocumentAccountRepository::watchMessages(QString uid) {
    return LiveData::query<QList<UserMessage>>(m_store,
                                               DocumentQuery::collection(userCollection(uid, u"messages"_s))
                                                   .orderByField({u"at"_s}, true)
                                                   .limitTo(messagesLimit),
                                               messagesOf(m_clock), m_clock, messagesEvery);
}

QCoro::Task<> DocumentAccountRepository::markMessageRead(QString uid, QString messageId) {
    auto task = commitOne(m_store, DocumentWrite::update(userDocument(uid, u"messages"_s, messageId),
                                                         DocumentFields{{u"read"_s, true}}));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::adminSendMessage(QString uid, QString body, QString title) {
    const UserMessage message{QString(), title, body, m_clock->now(), false, false};
    auto task =
        commitOne(m_store, DocumentWrite::replace(userCollection(uid, u"messages"_s) + u'/' + newDocumentId(),
                                                  message.toMap()));
    co_await std::move(task);
}

QCoro::Task<int> DocumentAccountRepository::adminBroadcast(QString audienceBoard, QString audienceFilter,
                                                           QString body, QString title) {
    auto task = broadcast(m_store, m_clock, audienceBoard, audienceFilter, body, title);
    co_return co_await std::move(task);
}

LiveStream<QList<UserMessage>> DocumentAccountRepository::watchBroadcasts() {
    return LiveData::query<QList<UserMessage>>(
        m_store,
        DocumentQuery::collection(u"broadcasts"_s).orderByField({u"at"_s}, true).limitTo(broadcastsLimit),
        messagesOf(m_clock), m_clock);
}

// ---- global configuration --------------------------------------------------------------------

QCoro::Task<AppConfig> DocumentAccountRepository::getConfig() {
    auto task = readConfig(m_store);
    co_return co_await std::move(task);
}

LiveStream<AppConfig> DocumentAccountRepository::watchConfig() {
    return LiveData::doc<AppConfig>(m_store, configPath, configOf, configEvery, m_clock);
}

QCoro::Task<> DocumentAccountRepository::saveConfig(AppConfig config) {
    auto task = commitOne(m_store, DocumentWrite::merge(configPath, config.toMap()));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::updateConfigFields(DocumentFields fields) {
    if (fields.isEmpty()) {
        co_return;
    }
    auto committing = commitOne(m_store, DocumentWrite::merge(configPath, std::move(fields)));
    co_await std::move(committing);
    LiveData::refreshNow();
}

// ---- home layouts ----------------------------------------------------------------------------

QCoro::Task<> DocumentAccountRepository::saveHomeLayout(std::optional<HomeLayout> layout,
                                                        std::optional<QString> uid) {
    const QString path = uid ? u"homeLayouts/"_s + segment(*uid) : globalLayoutPath;
    const DocumentWrite write = !layout || (!uid && layout->isDefault())
                                    ? DocumentWrite::remove(path)
                                    : DocumentWrite::replace(path, layout->toMap());
    auto task = commitOne(m_store, write);
    co_await std::move(task);
}

LiveStream<std::optional<HomeLayout>> DocumentAccountRepository::watchHomeLayout(std::optional<QString> uid) {
    return LiveData::doc<std::optional<HomeLayout>>(
        m_store, uid ? u"homeLayouts/"_s + segment(*uid) : globalLayoutPath,
        [](const DocumentSnapshot &document) -> std::optional<HomeLayout> {
            if (!document.exists) {
                return std::nullopt;
            }
            return HomeLayout::fromMap(document.fields);
        },
        layoutEvery, m_clock);
}

// ---- cloud router profiles and sealed router logins ------------------------------------------

QCoro::Task<> DocumentAccountRepository::saveMyRouter(QString uid, CloudRouterProfile profile) {
    auto task = commitOne(m_store, DocumentWrite::replace(userDocument(uid, u"routers"_s, profile.id),
                                                          profile.toMap(m_clock->now())));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::deleteMyRouter(QString uid, QString routerId) {
    auto task = commitOne(m_store, DocumentWrite::remove(userDocument(uid, u"routers"_s, routerId)));
    co_await std::move(task);
}

LiveStream<QList<CloudRouterProfile>> DocumentAccountRepository::watchMyRouters(QString uid) {
    return LiveData::query<QList<CloudRouterProfile>>(
        m_store, DocumentQuery::collection(userCollection(uid, u"routers"_s)),
        [](const QList<DocumentSnapshot> &documents) {
            QList<CloudRouterProfile> routers;
            for (const DocumentSnapshot &document : documents) {
                routers << CloudRouterProfile::fromMap(document.id(), document.fields);
            }
            return routers;
        },
        m_clock);
}

QCoro::Task<QList<RouterSecret>> DocumentAccountRepository::routerSecrets(QString uid) {
    auto task = readSecrets(m_store, uid);
    co_return co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::saveRouterSecret(QString uid, RouterSecret secret) {
    auto task = commitOne(m_store, DocumentWrite::replace(userDocument(uid, u"routerSecrets"_s, secret.id),
                                                          secret.toMap(uid, m_clock->now())));
    co_await std::move(task);
}

// ---- router access grants --------------------------------------------------------------------

QCoro::Task<std::optional<RouterAccessGrant>> DocumentAccountRepository::getRouterAccess(QString uid) {
    auto task = readGrant(m_store, uid, m_clock->now());
    co_return co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::saveRouterAccess(RouterAccessGrant grant) {
    DocumentFields fields = grant.toMap();
    for (const QString &key : grantUsageKeys) {
        fields.remove(key);
    }
    auto task = commitOne(m_store, DocumentWrite::merge(grantPath(grant.uid), std::move(fields)));
    co_await std::move(task);
}

LiveStream<std::optional<RouterAccessGrant>> DocumentAccountRepository::watchRouterAccess(QString uid) {
    std::shared_ptr<AppClock> clock = m_clock;
    return LiveData::doc<std::optional<RouterAccessGrant>>(
        m_store, grantPath(uid),
        [clock](const DocumentSnapshot &document) { return grantOf(document, clock->now()); },
        LiveData::defaultInterval, m_clock);
}

QCoro::Task<> DocumentAccountRepository::deleteRouterAccess(QString uid) {
    auto task = commitOne(m_store, DocumentWrite::remove(grantPath(uid)));
    co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::touchRouterAccess(QString uid, std::optional<QDateTime> at,
                                                           int deliveredCards) {
    const QString when = cloudTimeText(at.value_or(m_clock->now()));
    DocumentFields fields{{u"lastUsedAt"_s, when}};
    if (deliveredCards > 0) {
        fields.insert(u"lastDeliveryAt"_s, when);
        fields.insert(u"lastDeliveryCards"_s, deliveredCards);
    }
    auto task = commitOne(m_store, DocumentWrite::update(grantPath(uid), std::move(fields)));
    co_await std::move(task);
}

LiveStream<QList<RouterAccessGrant>> DocumentAccountRepository::watchRouterAccessGrants() {
    std::shared_ptr<AppClock> clock = m_clock;
    return LiveData::query<QList<RouterAccessGrant>>(
        m_store, DocumentQuery::collectionGroup(u"access"_s).limitTo(grantsLimit),
        [clock](const QList<DocumentSnapshot> &documents) { return grantsOf(documents, clock->now()); }, m_clock);
}

// ---- card requests ---------------------------------------------------------------------------

QCoro::Task<QString> DocumentAccountRepository::requestCards(CardRequest request) {
    auto task = addRequest(m_store, std::move(request));
    co_return co_await std::move(task);
}

QCoro::Task<> DocumentAccountRepository::cancelCardRequest(QString id) {
    auto task = commitOne(m_store, DocumentWrite::remove(cardRequestsPath + u'/' + segment(id)));
    co_await std::move(task);
}

LiveStream<QList<CardRequest>> DocumentAccountRepository::watchMyCardRequests(QString uid) {
    std::shared_ptr<AppClock> clock = m_clock;
    return LiveData::query<QList<CardRequest>>(
        m_store, DocumentQuery::collection(cardRequestsPath).whereEqual({u"uid"_s}, uid).limitTo(myRequestsLimit),
        [clock](const QList<DocumentSnapshot> &documents) { return requestsOf(documents, clock->now()); }, m_clock);
}

LiveStream<QList<CardRequest>> DocumentAccountRepository::watchPendingCardRequests() {
    std::shared_ptr<AppClock> clock = m_clock;
    return LiveData::query<QList<CardRequest>>(
        m_store,
        DocumentQuery::collection(cardRequestsPath)
            .whereEqual({u"status"_s}, CardRequestStatuses::name(CardRequestStatus::pending))
            .limitTo(pendingRequestsLimit),
        [clock](const QList<DocumentSnapshot> &documents) { return requestsOf(documents, clock->now()); }, m_clock);
}

QCoro::Task<> DocumentAccountRepository::reviewCardRequest(QString id, QString adminNote, CardRequestStatus status,
                                                           int delivered) {
    DocumentFields fields{{u"status"_s, CardRequestStatuses::name(status)},
                          {u"adminNote"_s, adminNote},
                          {u"delivered"_s, delivered},
                          {u"reviewedAt"_s, cloudTimeText(m_clock->now())}};
    auto task = commitOne(m_store, DocumentWrite::update(cardRequestsPath + u'/' + segment(id), std::move(fields)));
    co_await std::move(task);
}

std::shared_ptr<AccountRepository> makeAccountRepository(std::shared_ptr<DocumentStore> store,
                                                         std::shared_ptr<AppClock> clock,
                                                         AccountStoreKind kind) {
    return std::make_shared<DocumentAccountRepository>(std::move(store), std::move(clock), kind);
}

std::shared_ptr<AccountRepository> buildAccountRepository(state::Ref &ref) {
    const std::shared_ptr<const CloudApp> app = CloudBootstrap::app();
    if (!ref.watch(firebaseReadyProvider) || !app) {
        throw AccountException(cloudNotReadyText());
    }
    return makeAccountRepository(ref.watch(documentStoreProvider), ref.watch(appClockProvider),
                                 app->onThisMachine() ? AccountStoreKind::local : AccountStoreKind::cloud);
}

} // namespace tavix::cloud
