// The router access screens: the account screen's services tile in each state with its consent
// dialog and request sheet, the dashboard's invitation, and the delivery tab's key card in each
// state with its export and import dialogs.

#include "core/cloud/account_state.h"
#include "core/state/provider_container.h"
#include "features/admin_delivery/admin_crypto.h"
#include "features/admin_delivery/admin_key_store.h"
#include "gallery_pages.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap accountScreen() {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/Account/AccountScreen.qml"_s)}, {u"snack"_s, QString()}};
}

const admin_delivery::AdminKeyMaterial &key() {
    static const admin_delivery::AdminKeyMaterial made = admin_delivery::AdminCrypto::generateKeyPair(2048);
    return made;
}

struct Scene {
    cloud::UserRole role = cloud::UserRole::operator_;
    bool published = true;
    std::optional<bool> grant; // none: no grant; else its scope manage
    bool requests = false;
    std::optional<QString> privateKey;
    QString publishedId;
};

// A client of the administration: its grant (none, or scope manage) and requests.
Scene client(std::optional<bool> grant, bool published = true, bool requests = false) {
    Scene s;
    s.grant = grant;
    s.published = published;
    s.requests = requests;
    return s;
}

// An administrator whose device holds `privateKey`, against the published id.
Scene administrator(std::optional<QString> privateKey, bool published = true, QString publishedId = {}) {
    Scene s;
    s.role = cloud::UserRole::admin;
    s.privateKey = std::move(privateKey);
    s.published = published;
    s.publishedId = std::move(publishedId);
    return s;
}

void scene(const Scene &s) {
    state::ProviderContainer &c = openScene();
    cloud::AccountProfile profile;
    profile.uid = u"u1"_s;
    profile.displayName = u"سالم العلي"_s;
    profile.email = u"salem@example.com"_s;
    profile.role = s.role;
    c.overrideWithValue(cloud::myProfileStreamProvider, cloud::ProfileStream::data(profile));
    cloud::AppConfig config;
    config.loaded = true;
    if (s.published) {
        config.adminPublicKey = key().publicDerBase64;
        config.adminKeyId = s.publishedId.isEmpty() ? key().keyId : s.publishedId;
    }
    c.overrideWithValue(cloud::appConfigProvider, config);
    std::optional<cloud::RouterAccessGrant> grant;
    if (s.grant) {
        grant.emplace();
        grant->uid = u"u1"_s;
        grant->routerName = u"فرع السوق"_s;
        grant->manage = *s.grant;
        grant->createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
        if (*s.grant) {
            grant->lastUsedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 7));
            grant->lastDeliveryAt = grant->lastUsedAt;
            grant->lastDeliveryCards = 25;
        }
    }
    c.overrideWithValue(cloud::myRouterAccessProvider, cloud::GrantStream::data(grant));
    QList<cloud::CardRequest> requests;
    if (s.requests) {
        cloud::CardRequest pending;
        pending.id = u"c1"_s;
        pending.count = 100;
        pending.profile = u"ساعة 1 جيقا"_s;
        cloud::CardRequest done = pending;
        done.id = u"c2"_s;
        done.status = cloud::CardRequestStatus::done;
        done.count = 50;
        done.delivered = 40;
        done.adminNote = u"نُفِّذ جزئياً: 40 من 50"_s;
        cloud::CardRequest rejected = pending;
        rejected.id = u"c3"_s;
        rejected.status = cloud::CardRequestStatus::rejected;
        rejected.profile.clear();
        rejected.adminNote = u"الباقة غير موجودة على راوترك"_s;
        requests = {pending, done, rejected};
    }
    c.overrideWithValue(cloud::myCardRequestsProvider, cloud::RequestsStream::data(requests));
    const std::optional<QString> stored = s.privateKey;
    c.overrideWith(admin_delivery::adminPrivateKeyProvider,
                   [stored](state::Ref &) -> QCoro::Task<std::optional<QString>> { co_return stored; });
}

// Calls the QML function `function` of the item named `name`.
void call(QQuickItem *root, const QString &name, const char *function) {
    if (QQuickItem *item = itemInTree(root, name)) {
        QMetaObject::invokeMethod(item, function);
    }
}

QObject *keyCardController(QQuickItem *root) {
    QQuickItem *card = itemInTree(root, u"adminKeyCard"_s);
    return card ? card->property("controller").value<QObject *>() : nullptr;
}

void askKeyDialog(QQuickItem *root, const QString &kind, const QVariantMap &args) {
    if (QObject *controller = keyCardController(root)) {
        QMetaObject::invokeMethod(controller, "dialogRequested", Q_ARG(QString, kind), Q_ARG(QVariantMap, args));
    }
}

} // namespace

std::vector<Page> adminDeliveryPages() {
    const QUrl preview(u"qrc:/Tavix/Gallery/AdminDeliveryPreview.qml"_s);
    return {
        {u"access-tile-no-key"_s, frame(), accountScreen(), 1300, [] { scene(client(std::nullopt, false)); }},
        {u"access-tile-cards"_s, frame(), accountScreen(), 1500,
         [] { scene(client(false, true, true)); }},
        {u"access-tile-manage"_s, frame(), accountScreen(), 1500, [] { scene(client(true)); }},
        {u"access-consent-dialog"_s, frame(), accountScreen(), 1100, [] { scene(client(std::nullopt)); },
         [](QQuickItem *root) { call(root, u"adminAccessTile"_s, "grantFull"); }},
        {u"access-withdraw-dialog"_s, frame(), accountScreen(), 1100, [] { scene(client(false)); },
         [](QQuickItem *root) {
             if (QQuickItem *tile = itemInTree(root, u"adminAccessTile"_s)) {
                 QMetaObject::invokeMethod(tile, "toggle", Q_ARG(QVariant, false));
             }
         }},
        {u"access-request-sheet"_s, frame(), accountScreen(), 1100, [] { scene(client(false)); },
         [](QQuickItem *root) { call(root, u"adminAccessTile"_s, "requestCards"); }},
        {u"admin-key-none"_s, preview, {}, 900, [] { scene(administrator(std::nullopt, false)); }},
        {u"admin-key-ready"_s, preview, {}, 900,
         [] { scene(administrator(key().privatePem)); }},
        {u"admin-key-mismatch"_s, preview, {}, 900,
         [] {
             scene(administrator(key().privatePem, true, u"0badc0ffee123456"_s));
         }},
        {u"admin-key-invalid"_s, preview, {}, 900,
         [] { scene(administrator(u"garbage"_s)); }},
        {u"admin-key-export-dialog"_s, preview, {}, 900,
         [] { scene(administrator(key().privatePem)); },
         [](QQuickItem *root) { askKeyDialog(root, u"keyExport"_s, {{u"text"_s, key().privatePem}}); }},
        {u"admin-key-import-dialog"_s, preview, {}, 900, [] { scene(administrator(std::nullopt)); },
         [](QQuickItem *root) { askKeyDialog(root, u"keyImport"_s, {}); }},
        {u"access-invitation"_s, preview, {}, 900, [] { scene(client(std::nullopt)); }},
    };
}

} // namespace tavix::gallery
