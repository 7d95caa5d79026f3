#include "features/admin_delivery/router_access_service.h"

#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/db/app_database.h"
#include "core/routers/router_scope.h"
#include "core/settings/settings_store.h"
#include "core/utils/app_clock.h"
#include "engines/batch/router_user_format.h"
#include "features/admin_delivery/admin_key_store.h"
#include "infrastructure/mikrotik/client/client_providers.h"

using namespace Qt::StringLiterals;

namespace tavix::admin_delivery {

namespace {

using cloud::AccountException;

// Waits while the signed-in user or, for a signed-in user, the profile is still being read.
QCoro::Task<> settleAccount(QPointer<state::ProviderContainer> container) {
    while (container) {
        const cloud::UidStream &uid = container->read(cloud::authUidProvider);
        const bool uidLoading = uid.isLoading() && !uid.value();
        const bool signedIn = uid.value() && *uid.value();
        const cloud::ProfileStream &profile = container->read(cloud::myProfileStreamProvider);
        const bool profileLoading = signedIn && profile.isLoading() && !(profile.value() && *profile.value());
        if (!uidLoading && !profileLoading) {
            co_return;
        }
        co_await state::detail::NextChange(container.data());
    }
}

std::optional<QString> currentUid(state::ProviderContainer &container) {
    const cloud::UidStream &uid = container.read(cloud::authUidProvider);
    return uid.value() ? *uid.value() : std::nullopt;
}

std::shared_ptr<cloud::AccountRepository> repositoryOf(QPointer<state::ProviderContainer> container) {
    if (!container) {
        throw AccountException(access_errors::signIn);
    }
    return container->read(cloud::accountRepositoryProvider);
}

QCoro::Task<RouterAccessCredentials> credentialsOf(QPointer<state::ProviderContainer> container) {
    const mikrotik::RouterConnectionConfig config = co_await container->future(mikrotik::routerConfigProvider);
    if (!container) {
        throw AccountException(access_errors::noRouter);
    }
    if (config.host.trimmed().isEmpty()) {
        throw AccountException(access_errors::noRouter);
    }
    std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
    std::shared_ptr<db::Database> db = container->read(db::dbProvider);
    const QString routerId = co_await store->routerId();
    const settings::NetworkIdentity identity = co_await container->future(settings::networkIdentityProvider);
    if (!container) {
        throw AccountException(access_errors::noRouter);
    }
    const batch::RouterUserFormat format = co_await container->future(batch::routerUserFormatProvider);
    const std::optional<QString> routerName = co_await routers::RouterScope::nameOf(db, routerId);
    const QString timeMode = co_await store->getOr(u"cards.defaultTimeMode"_s, u"usage"_s);

    RouterAccessCredentials c;
    c.host = config.host;
    c.username = config.user;
    c.password = config.password;
    c.useTls = config.tls;
    c.certSha256 = config.certSha256;
    c.apiCertSha256 = config.apiCertSha256;
    c.mode = mikrotik::RouterConnectionModes::storedText(config.connectionMode);
    c.apiPort = config.apiPort;
    c.routerId = routerId;
    c.routerName = routerName ? *routerName : identity.networkName;
    c.commentTemplate = format.commentTemplate;
    c.emailTemplate = format.emailTemplate;
    c.usageMinutesBlank = true;
    c.noValidityMarker = false;
    c.cardIdPrefix = identity.cardPrefix;
    c.currency = identity.currency;
    c.networkName = identity.networkName;
    c.defaultTimeMode = timeMode;
    co_return c;
}

QCoro::Task<> grantFor(QPointer<state::ProviderContainer> container, std::optional<bool> manage) {
    co_await settleAccount(container);
    if (!container) {
        throw AccountException(access_errors::signIn);
    }
    const std::optional<QString> uid = currentUid(*container);
    const std::optional<cloud::AccountProfile> profile = container->read(cloud::myProfileProvider);
    if (!uid || !profile) {
        throw AccountException(access_errors::signIn);
    }
    if (profile->guest) {
        throw AccountException(access_errors::guest);
    }
    if (profile->disabled) {
        throw AccountException(access_errors::disabled);
    }
    std::shared_ptr<cloud::AccountRepository> repository = repositoryOf(container);
    std::shared_ptr<AppClock> clock = container->read(appClockProvider);
    const cloud::AppConfig config = co_await repository->getConfig();
    const AdminPublicKey key = RouterAccessService::adminKey(config);
    const RouterAccessCredentials credentials = co_await credentialsOf(container);
    const cloud::SealedBox box = AdminCrypto::seal(credentials.toMap(), key);
    const std::optional<cloud::RouterAccessGrant> existing = co_await repository->getRouterAccess(*uid);

    const QDateTime now = clock->now();
    cloud::RouterAccessGrant grant;
    grant.uid = *uid;
    grant.email = profile->email;
    grant.displayName = profile->displayName;
    grant.routerName = credentials.routerName;
    grant.routerId = credentials.routerId;
    grant.box = box;
    grant.createdAt = existing ? existing->createdAt : now;
    grant.updatedAt = now;
    if (existing) {
        grant.lastUsedAt = existing->lastUsedAt;
        grant.lastDeliveryAt = existing->lastDeliveryAt;
        grant.lastDeliveryCards = existing->lastDeliveryCards;
    }
    grant.manage = manage.value_or(existing && existing->manage);
    co_await repository->saveRouterAccess(grant);
}

QCoro::Task<> revokeFor(QPointer<state::ProviderContainer> container) {
    const std::optional<QString> uid = container ? currentUid(*container) : std::nullopt;
    if (!uid) {
        throw AccountException(access_errors::signIn);
    }
    std::shared_ptr<cloud::AccountRepository> repository = repositoryOf(container);
    co_await repository->deleteRouterAccess(*uid);
}

} // namespace

RouterAccessService::RouterAccessService(state::ProviderContainer &container)
    : m_container(&container) {}

QCoro::Task<> RouterAccessService::grant(std::optional<bool> manage) {
    co_await grantFor(m_container, manage);
}

QCoro::Task<> RouterAccessService::revoke() { co_await revokeFor(m_container); }

QCoro::Task<RouterAccessCredentials> RouterAccessService::readCredentials() {
    co_return co_await credentialsOf(m_container);
}

AdminPublicKey RouterAccessService::adminKey(const cloud::AppConfig &config) {
    const QString published = config.adminPublicKey.trimmed();
    if (published.isEmpty()) {
        throw AccountException(access_errors::noAdminKey);
    }
    const QString keyId = config.adminKeyId.trimmed();
    return {keyId.isEmpty() ? AdminPublicKey::keyIdOf(published) : keyId, published};
}

std::shared_ptr<RouterAccessService> buildRouterAccessService(state::Ref &ref) {
    return std::make_shared<RouterAccessService>(ref.container());
}

OpenedGrants openGrants(const QList<cloud::RouterAccessGrant> &grants, const std::optional<QString> &privateKey) {
    OpenedGrants opened;
    if (!privateKey) {
        return opened;
    }
    for (const cloud::RouterAccessGrant &grant : grants) {
        try {
            opened.insert(grant.uid, RouterAccessCredentials::fromMap(AdminCrypto::open(grant.box, *privateKey)));
        } catch (const AppException &) {
        }
    }
    return opened;
}

namespace {

QCoro::Task<OpenedGrants> openedFor(QPointer<state::ProviderContainer> container,
                                    QList<cloud::RouterAccessGrant> grants) {
    const std::optional<QString> key = co_await container->future(adminPrivateKeyProvider);
    co_return openGrants(grants, key);
}

} // namespace

QCoro::Task<OpenedGrants> buildDecryptedGrants(state::Ref &ref) {
    ref.watch(adminPrivateKeyProvider);
    const cloud::GrantsStream &grants = ref.watch(cloud::routerAccessGrantsProvider);
    return openedFor(&ref.container(), grants.value().value_or(QList<cloud::RouterAccessGrant>()));
}

} // namespace tavix::admin_delivery
