/*
 * Drives the administrator's key card. It reads the private key text from the key store provider,
 * derives that key's id and compares it with the id published in the app configuration. Generate,
 * export, import and republish each run as a spawned coroutine. The card listens to the private
 * key and configuration providers and re-emits changed, and at attach it also asks the store
 * whether it is persistent. Each action that changes the key goes through wrapped, which runs the
 * step with m_busy through runBusy and then bumps the key revision provider. Coroutines copy
 * m_alive and check it after each await before touching members.
 */
#include "features/account/screens/admin/admin_key_card_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/admin_delivery/admin_key_store.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

namespace {

using admin_delivery::AdminCrypto;
using admin_delivery::AdminKeyStore;

// The private half is written to the store before the public half is published. If that write
// throws, the publication is never reached.
QCoro::Task<> storeAndPublish(std::shared_ptr<AdminKeyStore> store, std::shared_ptr<cloud::AccountRepository> repository) {
    const admin_delivery::AdminKeyMaterial made = co_await admin_delivery::generateAdminKeysInBackground();
    co_await store->write(made.privatePem);
    co_await admin_delivery::publishAdminKey(repository, made.keyId, made.publicDerBase64);
}

QCoro::Task<> importText(std::shared_ptr<AdminKeyStore> store, std::shared_ptr<cloud::AccountRepository> repository,
                         QString text) {
    // The public half is derived before anything is written, so if publicOf throws, the store is
    // left unchanged.
    const admin_delivery::AdminPublicKey key = AdminCrypto::publicOf(text);
    co_await store->write(text);
    const cloud::AppConfig config = co_await repository->getConfig();
    // A publication happens only when the trimmed published id differs from the imported key's id.
    // Importing the key that is already published just stores it.
    if (config.adminKeyId.trimmed() != key.keyId) {
        co_await admin_delivery::publishAdminKey(repository, key.keyId, key.derBase64);
    }
}

QCoro::Task<> republishStored(std::shared_ptr<AdminKeyStore> store,
                              std::shared_ptr<cloud::AccountRepository> repository) {
    const std::optional<QString> text = co_await store->read();
    // With no stored key, an empty string is passed to publicOf.
    const admin_delivery::AdminPublicKey key = AdminCrypto::publicOf(text.value_or(QString()));
    co_await admin_delivery::publishAdminKey(repository, key.keyId, key.derBase64);
}

} // namespace

AdminKeyCardController::AdminKeyCardController(QObject *parent)
    : AdminTabController(state::viewContainer(), parent) {
    attach(m_container);
}

AdminKeyCardController::AdminKeyCardController(state::ProviderContainer &container, QObject *parent)
    : AdminTabController(&container, parent) {
    attach(&container);
}

void AdminKeyCardController::attach(state::ProviderContainer *container) {
    if (!container) {
        return;
    }
    m_subscriptions.push_back(container->listen(admin_delivery::adminPrivateKeyProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, [this] { Q_EMIT changed(); }));
    // Persistence is asked once, when the card attaches.
    spawn(loadPersistence(), u"admin key persistence"_s);
}

QCoro::Task<> AdminKeyCardController::loadPersistence() {
    // The copy of the shared flag outlives the controller, so it can still be checked after the
    // await.
    std::shared_ptr<bool> alive = m_alive;
    if (!m_container) {
        co_return;
    }
    std::shared_ptr<AdminKeyStore> store = m_container->read(admin_delivery::adminKeyStoreProvider);
    const bool persistent = co_await store->persistent();
    // changed fires only when the answer differs from the current value, which starts out true.
    if (*alive && persistent != m_persistent) {
        m_persistent = persistent;
        Q_EMIT changed();
    }
}

std::optional<QString> AdminKeyCardController::storedKey() const {
    if (!m_container) {
        return std::nullopt;
    }
    const state::AsyncValue<std::optional<QString>> &key = m_container->read(admin_delivery::adminPrivateKeyProvider);
    // While loading or after a failed read the card shows no key.
    if (!key.hasData() || !key.value()) {
        return std::nullopt;
    }
    return *key.value();
}

QString AdminKeyCardController::deviceId() const {
    const std::optional<QString> text = storedKey();
    if (!text) {
        return {};
    }
    // The id is cached by the full key text and recomputed only when that text changes. deviceId
    // is read by both deviceId and matches on every changed.
    if (!m_idCache || m_idCache->first != *text) {
        QString id;
        try {
            id = AdminCrypto::keyIdOfPrivate(*text);
        } catch (const AppException &) {
        }
        m_idCache = std::make_pair(*text, id);
    }
    return m_idCache->second;
}

QString AdminKeyCardController::publishedId() const {
    // The published id is trimmed so that surrounding whitespace in the configuration does not
    // spoil the comparison.
    return m_container ? m_container->read(cloud::appConfigProvider).adminKeyId.trimmed() : QString();
}

bool AdminKeyCardController::matches() const {
    const QString device = deviceId();
    // An empty device id never matches. With no key, or an unreadable key, the result is false
    // even when no id is published.
    return !device.isEmpty() && device == publishedId();
}

void AdminKeyCardController::generate() { spawn(runGenerate(), u"admin key generation"_s); }
void AdminKeyCardController::exportKey() { spawn(runExport(), u"admin key export"_s); }
void AdminKeyCardController::importKey() { spawn(runImport(), u"admin key import"_s); }
void AdminKeyCardController::republish() { spawn(runRepublish(), u"admin key publication"_s); }

QCoro::Task<> AdminKeyCardController::wrapped(QCoro::Task<> step, QString success) {
    std::shared_ptr<bool> alive = m_alive;
    co_await runBusy(&m_busy, std::move(step), std::move(success));
    // The revision is bumped only while the controller is alive and has a container.
    if (*alive && m_container) {
        m_container->setState(admin_delivery::adminKeyRevisionProvider,
                              m_container->read(admin_delivery::adminKeyRevisionProvider) + 1);
    }
}

QCoro::Task<> AdminKeyCardController::runGenerate() {
    std::shared_ptr<bool> alive = m_alive;
    // An action requested while another one is busy is ignored.
    if (m_busy || !m_container) {
        co_return;
    }
    std::shared_ptr<AdminKeyStore> store = m_container->read(admin_delivery::adminKeyStoreProvider);
    const std::optional<QString> stored = co_await store->read();
    if (!*alive) {
        co_return;
    }
    // Replacing a key strands every grant sealed for it: that question is asked in red.
    bool confirmed = false;
    // A stored key selects the replacement dialog, whose last argument is true. With no key, the
    // first-generation dialog is shown instead.
    if (stored) {
        confirmed = co_await confirmDialog(u"توليد مفتاح جديد يُبطل القديم"_s,
                                           u"المفتاح الحالي سيُستبدل، ولن تستطيع فك تعمية أي إذن مُنح به. على كل "
                                           u"عميل إعادة تفعيل الإذن من تطبيقه. هل أنت متأكد؟"_s,
                                           u"استبدال المفتاح"_s, true);
    } else {
        confirmed = co_await confirmDialog(u"توليد مفتاح التعمية"_s,
                                           u"سيُولَّد مفتاح RSA-2048: نصفه العام يُنشر للعملاء ليعمّوا به بيانات "
                                           u"راوتراتهم، ونصفه الخاص يبقى على هذا الجهاز وحده.\n\nاحتفظ بنسخة مصدَّرة "
                                           u"منه في مكان آمن: فقدانه يعني أن على كل عميل إعادة منح الإذن من جديد."_s,
                                           u"توليد"_s, false);
    }
    // Alive is checked again because the dialog waited for the user.
    if (!confirmed || !*alive) {
        co_return;
    }
    std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    co_await wrapped(storeAndPublish(store, repo), u"أُنشئ المفتاح ونُشر نصفه العام — صدّر نسخة منه الآن واحفظها"_s);
}

QCoro::Task<> AdminKeyCardController::runExport() {
    std::shared_ptr<bool> alive = m_alive;
    if (m_busy || !m_container) {
        co_return;
    }
    std::shared_ptr<AdminKeyStore> store = m_container->read(admin_delivery::adminKeyStoreProvider);
    const std::optional<QString> stored = co_await store->read();
    // With no stored key there is nothing to export, and the action ends silently.
    if (!stored || !*alive) {
        co_return;
    }
    QVariantMap args{{u"text"_s, *stored}};
    const QVariant answer = co_await ask(u"keyExport"_s, std::move(args));
    // Only a genuine Bool true copies the key. A dismissal or any other answer does nothing.
    if (*alive && answer.typeId() == QMetaType::Bool && answer.toBool()) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(*stored);
        }
        adminSnack(u"نُسخ المفتاح — الصقه في مكان آمن"_s);
    }
}

QCoro::Task<> AdminKeyCardController::runImport() {
    std::shared_ptr<bool> alive = m_alive;
    if (m_busy || !m_container) {
        co_return;
    }
    const QVariant answer = co_await ask(u"keyImport"_s, QVariantMap());
    // An invalid or null answer, as from a dismissed dialog, becomes empty. Pasted text is
    // trimmed.
    const QString text = answer.isValid() && !answer.isNull() ? answer.toString().trimmed() : QString();
    // The container is checked again because the dialog was awaited.
    if (text.isEmpty() || !*alive || !m_container) {
        co_return;
    }
    std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    std::shared_ptr<AdminKeyStore> store = m_container->read(admin_delivery::adminKeyStoreProvider);
    QString keyId;
    try {
        // This id is used only for the success message. Unreadable text leaves it empty, giving
        // "()" in the message, while importText still runs with the text.
        keyId = AdminCrypto::keyIdOfPrivate(text);
    } catch (const AppException &) {
    }
    co_await wrapped(importText(store, repo, text), u"استُورد المفتاح ("_s + keyId + u")"_s);
}

QCoro::Task<> AdminKeyCardController::runRepublish() {
    // The stored key's public half is published without a confirmation dialog.
    if (m_busy || !m_container) {
        co_return;
    }
    std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    std::shared_ptr<AdminKeyStore> store = m_container->read(admin_delivery::adminKeyStoreProvider);
    co_await wrapped(republishStored(store, repo), u"نُشر المفتاح العام"_s);
}

} // namespace tavix::account::admin
