/*
 * Builds the gallery's account tab pages: the account screen for an operator and for an admin with
 * extra configuration, its delete and password dialogs, the messages screen in list, empty and
 * failed states, a tiles preview, and sheet previews for saved router logins and a receipt. Each
 * setup opens a scene and overrides the profile stream and the app configuration; message pages
 * also override the messages stream. The router page writes two logins into a document store on
 * the scene's app database and makes that repository the account repository. View steps find a
 * controller by C++ class name and emit a signal or invoke a slot on it.
 */
#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/cloud/document_account_repository.h"
#include "core/cloud/sqlite_document_store.h"
#include "core/db/app_database.h"
#include "core/state/provider_container.h"
#include "core/state/view_container.h"
#include "gallery_pages.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

// Frame QML for every page except the tiles and sheet previews.
QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap screen(const char *url) {
    return {{u"screen"_s, QUrl(QString::fromLatin1(url))}, {u"snack"_s, QString()}};
}

// The uid "u1" matches the user under which secretsScene saves the logins.
cloud::AccountProfile profile(cloud::UserRole role) {
    cloud::AccountProfile p;
    p.uid = u"u1"_s;
    p.displayName = u"سالم العلي"_s;
    p.email = u"salem@example.com"_s;
    p.phone = u"0912345678"_s;
    p.role = role;
    return p;
}

// The account of the scene, its configuration and its messages.
state::ProviderContainer &accountScene(cloud::UserRole role, bool staffExtras = false) {
    state::ProviderContainer &c = openScene();
    c.overrideWithValue(cloud::myProfileStreamProvider, cloud::ProfileStream::data(profile(role)));
    cloud::AppConfig config;
    // Every scene gets a loaded configuration with rate_app on; staffExtras adds an announcement
    // and three social links, used by the admin page.
    config.loaded = true;
    config.features[u"rate_app"_s] = true;
    config.whatsappGroupLink = u"https://chat.whatsapp.com/tavix"_s;
    if (staffExtras) {
        config.announcement = u"تحديث جديد: طباعة أسرع للكروت وإيصالات العمليات — حدّث التطبيق."_s;
        // The third value of each link is empty except for the telegram entry.
        config.socialLinks = {{cloud::SocialPlatform::facebook, u"@tavixpro"_s, {}},
                              {cloud::SocialPlatform::telegram, u"tavixpro"_s, u"قناتنا"_s},
                              {cloud::SocialPlatform::website, u"tavixpro.com"_s, {}}};
    }
    c.overrideWithValue(cloud::appConfigProvider, config);
    return c;
}

QList<cloud::UserMessage> someMessages() {
    // A fixed time keeps the page the same on each run; the messages are dated 0, 1, 3 and 7 days
    // before it, and the last has an empty body.
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 30));
    return {{u"m1"_s, u"تحديث جديد متاح"_s, u"نزّل الإصدار الجديد لتحصل على طباعة أسرع."_s, at, false, true},
            {u"m2"_s, u"تم تفعيل حسابك"_s, u"مرحباً بك في تافكس برو، حسابك جاهز للاستخدام."_s, at.addDays(-1), false,
             false},
            {u"m3"_s, u"عرض نهاية العام"_s, u"خصم على باقات الدعم حتى نهاية الشهر."_s, at.addDays(-3), true, true},
            {u"m4"_s, u"ملاحظة من الإدارة"_s, QString(), at.addDays(-7), true, false}};
}

// Replaces the messages stream with the given data or failure.
void messagesState(state::ProviderContainer &c, cloud::MessagesStream stream) {
    c.overrideWithValue(cloud::myMessagesProvider, std::move(stream));
}

QObject *find(QObject *from, const char *className) {
    // Depth first: the object itself, then its QObject children, then for items their visual
    // children; null when nothing matches.
    if (qstrcmp(from->metaObject()->className(), className) == 0) {
        return from;
    }
    for (QObject *child : from->children()) {
        if (QObject *found = find(child, className)) {
            return found;
        }
    }
    if (auto *item = qobject_cast<QQuickItem *>(from)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = find(child, className)) {
                return found;
            }
        }
    }
    return nullptr;
}

void askDialog(QQuickItem *root, const QString &kind, const QVariantMap &args) {
    if (QObject *screen = find(root, "tavix::account::AccountScreenController")) {
        // Emits the controller's dialogRequested signal with the kind and its arguments, as if the
        // screen had asked for the dialog; nothing happens if the controller is not found.
        QMetaObject::invokeMethod(screen, "dialogRequested", Q_ARG(QString, kind), Q_ARG(QVariantMap, args));
    }
}

// Two saved logins of "u1" (one sealed for another account) in the scene's own document store.
void secretsScene() {
    state::ProviderContainer &c = accountScene(cloud::UserRole::operator_);
    // Blocks until the scene's app database is ready, so the writes below go to that same
    // database.
    const std::shared_ptr<db::AppDatabase> database = QCoro::waitFor(c.future(db::appDatabaseProvider));
    auto store = std::make_shared<cloud::SqliteDocumentStore>(database->db());
    // A local repository on the scene's database using the system clock.
    auto repository = cloud::makeAccountRepository(store, AppClock::system(), cloud::AccountStoreKind::local);
    cloud::RouterSecret main;
    main.id = u"r1"_s;
    main.name = u"فرع السوق"_s;
    main.host = u"192.168.88.1"_s;
    main.username = u"admin"_s;
    main.password = u"Tv-8841-q"_s;
    main.savedAt = QDateTime(QDate(2026, 12, 10), QTime(18, 45));
    // The first login is saved through the repository for "u1".
    QCoro::waitFor(repository->saveRouterSecret(u"u1"_s, main));
    // A copy with its own id and host, no name and no saved time.
    cloud::RouterSecret other = main;
    other.id = u"r2"_s;
    other.name = QString();
    other.host = u"10.0.0.2"_s;
    other.savedAt.reset();
    // Written straight to the store so the document can carry another account's id in place of
    // "u1".
    QCoro::waitFor(store->commit({cloud::DocumentWrite::replace(
        u"users/u1/routerSecrets/r2"_s, other.toMap(u"another-account"_s, QDateTime::currentDateTime()))}));
    // The repository becomes the account repository only after both writes.
    c.overrideWithValue(cloud::accountRepositoryProvider, repository);
}

} // namespace

std::vector<Page> accountTabPages() {
    const char *account = "qrc:/Tavix/Account/AccountScreen.qml";
    const char *messages = "qrc:/Tavix/Account/MessagesScreen.qml";
    // Both previews take a 'which' property that picks what they show.
    const QUrl tiles(u"qrc:/Tavix/Gallery/AccountTilesPreview.qml"_s);
    const QUrl sheet(u"qrc:/Tavix/Gallery/AccountSheetPreview.qml"_s);
    return {
        {u"account-operator"_s, frame(), screen(account), 1100, [] { accountScene(cloud::UserRole::operator_); }},
        {u"account-staff"_s, frame(), screen(account), 1300, [] { accountScene(cloud::UserRole::admin, true); }},
        {u"account-delete-dialog"_s, frame(), screen(account), 1000,
         [] { accountScene(cloud::UserRole::operator_); },
         [](QQuickItem *root) { askDialog(root, u"delete"_s, {{u"word"_s, u"حذف"_s}}); }},
        {u"account-password-dialog"_s, frame(), screen(account), 1000,
         [] { accountScene(cloud::UserRole::operator_); },
         [](QQuickItem *root) { askDialog(root, u"password"_s, {{u"email"_s, u"salem@example.com"_s}}); }},
        {u"messages-list"_s, frame(), screen(messages), 900,
         [] { messagesState(accountScene(cloud::UserRole::operator_), cloud::MessagesStream::data(someMessages())); }},
        {u"messages-empty"_s, frame(), screen(messages), 800,
         [] { messagesState(accountScene(cloud::UserRole::operator_), cloud::MessagesStream::data({})); }},
        {u"messages-failed"_s, frame(), screen(messages), 800,
         [] {
             // A failed stream carrying an AccountException gives the screen's error state.
             messagesState(accountScene(cloud::UserRole::operator_),
                           cloud::MessagesStream::failure(std::make_exception_ptr(
                               cloud::AccountException(u"تعذر الاتصال بالخادم — تحقق من الإنترنت"_s))));
         }},
        {u"account-tiles"_s, tiles, {}, 1000,
         [] { messagesState(accountScene(cloud::UserRole::admin), cloud::MessagesStream::data(someMessages())); }},
        {u"router-secrets"_s, sheet, {{u"which"_s, u"secrets"_s}}, 800, [] { secretsScene(); },
         [](QQuickItem *root) {
             // Reveal is invoked for indexes 0 and 1, covering both logins.
             if (QObject *secrets = find(root, "tavix::account::RouterSecretsController")) {
                 QMetaObject::invokeMethod(secrets, "reveal", Q_ARG(int, 0));
                 QMetaObject::invokeMethod(secrets, "reveal", Q_ARG(int, 1));
             }
         }},
        {u"receipt-sheet"_s, sheet, {{u"which"_s, u"receipt"_s}}, 1000,
         [] { accountScene(cloud::UserRole::operator_); }},
    };
}

} // namespace tavix::gallery
