#pragma once

// Public face: the client's side of router access grants (seal the active router's connection
// for the administrator's published key, store and withdraw the grant) and, for the
// administration, the grants this device opens; used by the access tile, the dashboard's
// invitation card and the administration's delivery screens.

#include "core/cloud/access_records.h"
#include "core/cloud/app_config.h"
#include "core/state/provider_container.h"
#include "features/admin_delivery/admin_crypto.h"
#include "features/admin_delivery/router_access_credentials.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace tavix::admin_delivery {

namespace access_errors {
inline const QString signIn = QStringLiteral("سجّل الدخول أولاً");
inline const QString guest = QStringLiteral("وضع الضيف للاستعراض فقط — أنشئ حساباً كاملاً ثم فعّل هذا الخيار");
inline const QString disabled = QStringLiteral("الحساب موقوف — تواصل مع الدعم");
inline const QString noAdminKey = QStringLiteral(
    "لم تنشر الإدارة مفتاح التعمية بعد — لا يمكن إرسال بيانات راوترك بأمان. تواصل مع الدعم ثم أعد المحاولة");
inline const QString noRouter =
    QStringLiteral("لا يوجد راوتر مُعدّ على هذا الجهاز — اضبط اتصال الراوتر من الإعدادات أولاً");
} // namespace access_errors

// Reads what it needs from the container at each call; every operation awaits on the UI thread.
class RouterAccessService {
public:
    explicit RouterAccessService(state::ProviderContainer &container);

    // Seals the active router's connection and saves the signed-in user's grant. `manage` sets
    // the scope; none keeps the existing grant's (cards for a new grant).
    QCoro::Task<> grant(std::optional<bool> manage = std::nullopt);
    QCoro::Task<> revoke();
    // The connection of the router active on this machine.
    QCoro::Task<RouterAccessCredentials> readCredentials();

    // The key users seal for: the published key trimmed, with the published id or else the
    // id computed from the key.
    static AdminPublicKey adminKey(const cloud::AppConfig &config);

private:
    QPointer<state::ProviderContainer> m_container;
};

std::shared_ptr<RouterAccessService> buildRouterAccessService(state::Ref &ref);
inline const state::Provider<std::shared_ptr<RouterAccessService>> routerAccessServiceProvider{
    QStringLiteral("routerAccessService"), buildRouterAccessService};

// User id to the opened connection of every grant this device's private key opens (the
// administration's side); empty without a private key. A grant that does not open is left out.
using OpenedGrants = QMap<QString, RouterAccessCredentials>;
QCoro::Task<OpenedGrants> buildDecryptedGrants(state::Ref &ref);
inline const state::AsyncProvider<OpenedGrants> decryptedGrantsProvider{QStringLiteral("decryptedGrants"),
                                                                         buildDecryptedGrants};

// Opens what `privateKey` opens of `grants`.
OpenedGrants openGrants(const QList<cloud::RouterAccessGrant> &grants, const std::optional<QString> &privateKey);

} // namespace tavix::admin_delivery
