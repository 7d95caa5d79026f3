/*
 * Holds the print studio's state and drives it: editing parameters and card design, storing and
 * restoring both, choosing profiles, checking expiry enforcement, generating batches and building
 * PDFs. Each change copies m_state, edits the copy and hands it to publish, which stores it,
 * refreshes the enforcement inputs provider and emits stateChanged. init restores the stored
 * params, design, router link and images in the background. Edits made before init finishes are
 * recorded as functions and replayed on the restored state, and design writes wait until then.
 * Coroutines hold the shared m_alive flag and stop after an await once the destructor has cleared
 * it.
 */
#include "features/print_studio/print_studio_controller.h"

#include "core/audit/audit_log.h"
#include "core/cloud/app_config.h"
#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "core/security/emergency_lock.h"
#include "core/security/guest_guard.h"
#include "core/settings/app_preferences.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "engines/export/export_providers.h"
#include "engines/template/templates/template_registry.h"
#include "features/hotspot_page/router_login_mode.h"
#include "features/print_studio/studio_checks.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/router_address.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tavix::studio {

namespace {

// Settings-store keys for the stored params and design; init reads them, and the persist paths and
// the destructor write them.
const QString paramsKey = u"studio.last_params.v1"_s;
const QString settingsKey = u"studio.last_settings.v2"_s;

// An identity value replaces the design's only when non-empty, so a blank phone keeps the design's
// own.
templates::CardSheetSettings withIdentity(templates::CardSheetSettings s, const settings::NetworkIdentity &identity) {
    if (!identity.networkName.isEmpty()) {
        s.networkName = identity.networkName;
    }
    if (!identity.phone.isEmpty()) {
        s.supportPhone = identity.phone;
    }
    if (!identity.currency.isEmpty()) {
        s.currency = identity.currency;
    }
    return s;
}

// An AppException's own message is used as it stands; any other exception is worded by
// userErrorText.
QString ownText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
    }
    return userErrorText(error);
}

// A write that may fail without anyone noticing: the studio's stored state is best effort.
QCoro::Task<> quietSet(std::shared_ptr<settings::SettingsStore> store, QString key, QString value) {
    try {
        co_await store->set(key, value);
    } catch (...) {
    }
}

} // namespace

PrintStudioController::PrintStudioController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {
    // The store and guest status are captured now, so the destructor can save the last params
    // without reading the container again.
    m_storeAtStart = container.read(settings::settingsStoreProvider);
    m_guestAtStart = guest();

    // Params are saved whenever the app stops being the active one.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_connections.push_back(connect(app, &QGuiApplication::applicationStateChanged, this,
                                        [this](Qt::ApplicationState appState) {
                                            if (appState != Qt::ApplicationActive) {
                                                persistParams();
                                            }
                                        }));
    }
    if (QCoreApplication::instance()) {
        m_connections.push_back(
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { persistParams(); }));
    }

    // init runs in the background; until it publishes initialized, design writes are held back and
    // edits are queued for replay.
    tavix::spawn(init(), u"print studio: restoring the stored state"_s);

    container.read(settings::networkIdentityProvider);
    m_subscriptions.push_back(container.listen(settings::networkIdentityProvider, [this] { onIdentity(); }));
    m_subscriptions.push_back(container.listen(cloud::appConfigProvider, [this] { onConfig(); }));
    container.read(routers::activeRouterIdProvider);
    m_subscriptions.push_back(container.listen(routers::activeRouterIdProvider, [this] {
        // Read the new router's address once the change has spread to its settings.
        QTimer::singleShot(0, this, [this] { tavix::spawn(refreshGateway(), u"print studio: login link"_s); });
    }));
}

PrintStudioController::~PrintStudioController() {
    *m_alive = false;
    // Listeners and connections are removed so no callback reaches the object while it is being
    // destroyed.
    m_subscriptions.clear();
    for (const QMetaObject::Connection &connection : m_connections) {
        disconnect(connection);
    }
    // m_lastParams is set only by updateParams and selectProfile, so params are written on exit
    // only after such an edit, and never for a session that began as a guest.
    if (m_lastParams && !m_guestAtStart && m_storeAtStart) {
        tavix::spawn(quietSet(m_storeAtStart, paramsKey, m_lastParams->toJson()), u"print studio: params"_s);
    }
}

// ---- state ---------------------------------------------------------------------------------

void PrintStudioController::publish(StudioState next) {
    m_state = std::move(next);
    // Refreshed on every publish, so the provider that watches these inputs sees each change to
    // the params.
    noteEnforcementInputs();
    Q_EMIT stateChanged();
}

bool PrintStudioController::guest() const {
    if (!m_container) {
        return true;
    }
    // Without a guard the user counts as not a guest; without a container, as a guest.
    const auto &guard = m_container->read(security::guestGuardProvider);
    return guard && guard->isGuest();
}

void PrintStudioController::noteEnforcementInputs() {
    if (!m_container) {
        return;
    }
    const GenerationParams &p = m_state.params;
    EnforcementInputs inputs{p.timeMode, p.timeAmount, p.timeUnit, p.profile};
    // Set only when the four inputs differ, so unrelated state changes do not start a new
    // enforcement check in the watching provider.
    if (!(m_container->read(studioEnforcementInputsProvider) == inputs)) {
        m_container->setState(studioEnforcementInputsProvider, inputs);
    }
}

void PrintStudioController::setProgress(double fraction, const QString &step, const QString &title) {
    StudioState next = m_state;
    next.progress = StudioProgress{fraction, step, title};
    publish(std::move(next));
}

// ---- params and design ---------------------------------------------------------------------

void PrintStudioController::updateParams(const std::function<GenerationParams(GenerationParams)> &change) {
    StudioState next = m_state;
    next.params = change(next.params);
    next.error.reset();
    m_lastParams = next.params;
    // Before init finishes, the change is kept as a function, so it can be replayed on the
    // restored params instead of being lost under them.
    if (!m_state.initialized) {
        m_earlyParams.push_back(change);
    }
    publish(std::move(next));
}

void PrintStudioController::updateSettings(
    const std::function<templates::CardSheetSettings(templates::CardSheetSettings)> &change) {
    StudioState next = m_state;
    next.settings = change(next.settings);
    // Any design edit drops the cached PDF, since it was drawn from the old design.
    next.pdf.reset();
    next.error.reset();
    if (!m_state.initialized) {
        m_earlySettings.push_back(change);
    }
    publish(std::move(next));
    // persistSettings does nothing before init and folds repeated calls into one queued write.
    persistSettings();
}

void PrintStudioController::updateLayout(const std::function<layout::PageLayoutSpec(layout::PageLayoutSpec)> &change) {
    updateSettings([change](templates::CardSheetSettings s) {
        s.layout = change(s.layout);
        return s;
    });
}

void PrintStudioController::selectTemplate(const QString &id) {
    // The registry's template gives both the id and the default style; the theme id is cleared
    // because the design no longer follows a theme.
    const templates::CardTemplate &chosen = templates::TemplateRegistry::byId(id);
    const QString templateId = chosen.id();
    const templates::CardStyle style = chosen.defaultStyle();
    updateSettings([templateId, style](templates::CardSheetSettings s) {
        s.templateId = templateId;
        s.style = style;
        s.cardThemeId.clear();
        return s;
    });
}

void PrintStudioController::applyTheme(const templates::CardTheme &theme) {
    updateSettings([theme](templates::CardSheetSettings s) {
        s.templateId = theme.templateId;
        s.style = theme.style;
        s.cardThemeId = theme.id;
        return s;
    });
}

void PrintStudioController::setQrCard(bool on) {
    updateSettings([on](templates::CardSheetSettings s) {
        s.qrCard = on;
        return s;
    });
}

void PrintStudioController::setTweak(templates::CardElement element, const templates::CardElementTweak &tweak) {
    updateSettings([element, tweak](templates::CardSheetSettings s) { return s.withTweak(element, tweak); });
}

void PrintStudioController::resetTweaks() {
    updateSettings([](templates::CardSheetSettings s) { return s.withoutTweaks(); });
}

void PrintStudioController::applyIdentity(const settings::NetworkIdentity &identity) {
    const templates::CardSheetSettings &s = m_state.settings;
    // An identity that already matches the design is skipped, which avoids a design write and a
    // PDF reset.
    if (s.networkName == identity.networkName && s.supportPhone == identity.phone && s.currency == identity.currency) {
        return;
    }
    updateSettings([identity](templates::CardSheetSettings next) { return withIdentity(std::move(next), identity); });
}

void PrintStudioController::onIdentity() {
    if (!m_container) {
        return;
    }
    const auto &identity = m_container->read(settings::networkIdentityProvider);
    // Applied only once the provider holds data; loading and error states leave the design alone.
    if (identity.hasData()) {
        applyIdentity(*identity.value());
    }
}

void PrintStudioController::onConfig() {
    if (!m_container) {
        return;
    }
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    // When the loaded config turns off the qr_card feature, a design with QR on is switched off;
    // turning the feature back on does not turn it on again.
    if (config.loaded && !config.feature(u"qr_card"_s) && m_state.settings.qrCard) {
        setQrCard(false);
    }
}

QCoro::Task<> PrintStudioController::refreshGateway() {
    // Before init, init reads the router host itself, so this only runs afterwards.
    if (!m_container || !m_state.initialized) {
        co_return;
    }
    auto alive = m_alive;
    std::shared_ptr<settings::SettingsStore> store = m_container->read(settings::settingsStoreProvider);
    std::optional<QString> host;
    try {
        host = co_await store->get(u"router.host"_s);
    } catch (...) {
        co_return;
    }
    // The object may have been destroyed while the store was read; nothing is touched then.
    if (!*alive) {
        co_return;
    }
    // Another router: its own link, or none, never the previous router's.
    const QString gateway = loginGatewayOf(host.value_or(QString())).value_or(QString());
    if (m_state.settings.loginGateway != gateway) {
        updateSettings([gateway](templates::CardSheetSettings s) {
            s.loginGateway = gateway;
            return s;
        });
    }
}

QCoro::Task<> PrintStudioController::saveIdentityAsDefault() {
    std::shared_ptr<settings::SettingsStore> store = m_container->read(settings::settingsStoreProvider);
    const templates::CardSheetSettings s = m_state.settings;
    // The trimmed values are written one after another. A failing write throws to the caller,
    // skips the rest and leaves the identity provider as it was.
    co_await store->set(u"network.name"_s, s.networkName.trimmed());
    co_await store->set(u"network.phone"_s, s.supportPhone.trimmed());
    co_await store->set(u"finance.currency"_s, s.currency.trimmed());
    if (m_container) {
        m_container->invalidate(settings::networkIdentityProvider);
    }
}

QCoro::Task<> PrintStudioController::setLogo(std::optional<QByteArray> bytes, QString ext) {
    co_await setImage(true, std::move(bytes), std::move(ext));
}

QCoro::Task<> PrintStudioController::setBackground(std::optional<QByteArray> bytes, QString ext) {
    co_await setImage(false, std::move(bytes), std::move(ext));
}

QCoro::Task<> PrintStudioController::setImage(bool logo, std::optional<QByteArray> bytes, QString ext) {
    auto alive = m_alive;
    // The old path is captured before any await, so that file can be removed once the new design
    // is stored.
    const QString previous = logo ? m_state.settings.logoImagePath : m_state.settings.backgroundImagePath;
    QString path;
    // When bytes are none, or for a guest, no file is saved and the path stays empty; a guest's
    // image is still shown from the bytes held in the state.
    if (bytes && !guest()) {
        std::shared_ptr<media::MediaStore> media = m_container->read(media::mediaStoreProvider);
        const qint64 ms = m_container->read(appClockProvider)->nowMs();
        // The name is the image kind followed by the clock's current milliseconds.
        const QString name = (logo ? u"logo_"_s : u"background_"_s) + QString::number(ms);
        path = co_await media->saveImage(name, *bytes, ext);
        if (!*alive) {
            co_return;
        }
    }
    StudioState next = m_state;
    const bool has = bytes.has_value();
    if (logo) {
        next.settings.hasLogoImage = has;
        next.settings.logoImagePath = path;
        next.logoImage = bytes;
    } else {
        next.settings.hasBackgroundImage = has;
        next.settings.backgroundImagePath = path;
        next.backgroundImage = bytes;
    }
    next.pdf.reset();
    publish(std::move(next));
    persistSettings();
    // Waits for the queued or running design write, including one started by another edit, before
    // judging whether the new path is stored.
    co_await settingsWritten();
    if (!*alive) {
        co_return;
    }
    // Until the stored design names the new picture, it still names the previous one.
    if (m_settingsWriteFailure) {
        // The error goes to the caller, and the old file is kept because the stored design may
        // still name it.
        std::rethrow_exception(m_settingsWriteFailure);
    }
    co_await deleteImageIfUnused(previous);
}

QCoro::Task<> PrintStudioController::deleteImageIfUnused(QString path) {
    // Empty paths, paths the current design still uses and guest sessions are left alone.
    if (path.isEmpty() || guest() || path == m_state.settings.backgroundImagePath ||
        path == m_state.settings.logoImagePath) {
        co_return;
    }
    std::shared_ptr<cards::CardsRepository> repository = m_container->read(cards::cardsRepositoryProvider);
    std::shared_ptr<media::MediaStore> media = m_container->read(media::mediaStoreProvider);
    try {
        // The file is deleted only when the cards repository reports it unused; any error leaves
        // it in place.
        const bool referenced = co_await repository->isImageReferenced(path);
        if (!referenced) {
            co_await media->deleteImage(path);
        }
    } catch (...) {
    }
}

QCoro::Task<> PrintStudioController::setTimeMode(CardTimeMode mode) {
    // The params change takes effect at once. The preference write after it only sets the default
    // that init uses when no params were stored, and its failure is ignored.
    updateParams([mode](GenerationParams p) {
        p.timeMode = mode;
        return p;
    });
    std::shared_ptr<settings::AppPreferences> preferences = m_container->read(settings::appPreferencesProvider);
    // The container is checked after the await, so a container that is gone by then is not
    // invalidated.
    QPointer<state::ProviderContainer> container = m_container;
    try {
        co_await preferences->setDefaultTimeMode(mode);
        if (container) {
            container->invalidate(settings::defaultTimeModeProvider);
        }
    } catch (...) {
    }
}

void PrintStudioController::setPreviewPage(int page) {
    StudioState next = m_state;
    // Held to 0..pageCount−1, which is 0 when there are no pages.
    next.previewPage = std::clamp(page, 0, std::max(m_state.pageCount() - 1, 0));
    publish(std::move(next));
}

void PrintStudioController::clearResult() {
    StudioState next = m_state;
    next.result.reset();
    next.pdf.reset();
    publish(std::move(next));
    // Clearing the result also stores the params, as a successful generation does.
    persistParams();
}

QList<cards::HotspotCard> PrintStudioController::previewCards(int n) const {
    QList<cards::HotspotCard> out;
    if (m_state.result) {
        // With a batch, its first n cards are the preview; a negative n gives none.
        return m_state.result->cards.mid(0, std::max(n, 0));
    }
    const GenerationParams &p = m_state.params;
    // Card ids use the identity's prefix once it is loaded, else MO.
    QString cardPrefix = u"MO"_s;
    if (m_container) {
        const auto &identity = m_container->read(settings::networkIdentityProvider);
        if (identity.hasData()) {
            cardPrefix = identity.value()->cardPrefix;
        }
    }
    const QDateTime now = m_container ? m_container->read(appClockProvider)->now() : QDateTime::currentDateTime();
    // The sample batch id is the local date followed by a fixed -001.
    const QString batchId = u"B"_s + now.toLocalTime().toString(u"yyyyMMdd"_s) + u"-001"_s;
    const QString timeLabel = cards::card_time_unit::labelOf(p.timeAmount, p.timeUnit);
    for (int i = 0; i < n; ++i) {
        QString username = p.prefix;
        for (int j = 0; j < p.usernameLength; ++j) {
            // Digits follow a fixed pattern in the card and position, so previews are stable. With
            // length 4, card 0 gives 0369 and card 1 gives 7036.
            username += QChar(u'0' + (7 * i + 3 * j) % 10);
        }
        QString password;
        // Separate codes get their own digit pattern; same-code cards reuse the username; any
        // other mode leaves the password empty.
        if (p.codeMode == batch::CardCodeMode::separate) {
            for (int j = 0; j < p.passwordLength; ++j) {
                password += QChar(u'0' + (5 * i + 7 * j) % 10);
            }
        } else if (p.codeMode == batch::CardCodeMode::sameCode) {
            password = username;
        }
        cards::HotspotCard card;
        card.id = ids::IdGenerator::cardId(cardPrefix, i + 1);
        card.serial = i + 1;
        card.batchId = batchId;
        card.username = username;
        card.password = password;
        card.profile = p.profile;
        card.dataQuota = p.dataLabel();
        card.timeLimit = timeLabel;
        card.price = p.unitPrice;
        card.status = cards::CardStatus::Generated;
        card.createdAt = now;
        card.updatedAt = now;
        out.push_back(card);
    }
    return out;
}

// ---- stored state --------------------------------------------------------------------------

void PrintStudioController::persistParams() {
    // Guest sessions never store params.
    if (guest() || !m_container) {
        return;
    }
    tavix::spawn(quietSet(m_container->read(settings::settingsStoreProvider), paramsKey, m_state.params.toJson()),
                 u"print studio: params"_s);
}

void PrintStudioController::persistSettings() {
    // Before the stored design is read, a write would replace it with the default one; the
    // changes made meanwhile are written once they are applied on top of it.
    if (!m_state.initialized || guest() || m_settingsWriteQueued) {
        return;
    }
    // Only one write is queued at a time; the zero-delay timer lets a burst of edits share a
    // single write of the latest design.
    m_settingsWriteQueued = true;
    QTimer::singleShot(0, this, [this] { tavix::spawn(writeSettings(), u"print studio: design"_s); });
}

QCoro::Task<> PrintStudioController::writeSettings() {
    m_settingsWriteQueued = false;
    // While a write is in flight, this call only marks the design dirty, and the running loop
    // writes again.
    if (m_settingsWriting) {
        m_settingsDirty = true;
        co_return;
    }
    auto alive = m_alive;
    m_settingsWriting = true;
    do {
        m_settingsDirty = false;
        if (!m_container || guest()) {
            break;
        }
        std::shared_ptr<settings::SettingsStore> store = m_container->read(settings::settingsStoreProvider);
        // The design is read as each pass starts, so the last pass stores the newest state.
        const QString text = m_state.settings.toJsonString();
        std::exception_ptr failure;
        try {
            co_await store->set(settingsKey, text);
        } catch (...) {
            failure = std::current_exception();
        }
        // After destruction the flags are left as they are and no signal is sent.
        if (!*alive) {
            co_return;
        }
        // Only the last pass's outcome is kept: a later success clears an earlier failure.
        m_settingsWriteFailure = failure;
    } while (m_settingsDirty);
    m_settingsWriting = false;
    // Wakes everything waiting in settingsWritten.
    Q_EMIT settingsWriteFinished();
}

QCoro::Task<> PrintStudioController::settingsWritten() {
    auto alive = m_alive;
    // Loops because a finished signal may belong to a write that ended while another was already
    // queued.
    while (*alive && (m_settingsWriteQueued || m_settingsWriting)) {
        co_await qCoro(this, &PrintStudioController::settingsWriteFinished);
    }
}

QCoro::Task<> PrintStudioController::initialized() {
    auto alive = m_alive;
    // Checks initialized again after every publish.
    while (*alive && !m_state.initialized) {
        co_await qCoro(this, &PrintStudioController::stateChanged);
    }
}

QCoro::Task<> PrintStudioController::init() {
    auto alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    settings::NetworkIdentity identity;
    try {
        // A failed identity read leaves an empty identity.
        identity = co_await container->future(settings::networkIdentityProvider);
    } catch (...) {
    }
    if (!*alive || !container) {
        co_return;
    }
    templates::CardSheetSettings design;
    design.networkName = identity.networkName;
    design.supportPhone = identity.phone;
    design.currency = identity.currency;

    std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
    GenerationParams params;
    bool restored = false;
    try {
        const std::optional<QString> text = co_await store->get(paramsKey);
        // Empty or non-object text keeps the default params and leaves restored false, so the
        // default time mode is read further down.
        if (text && !text->isEmpty()) {
            const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
            if (document.isObject()) {
                params = GenerationParams::fromJson(document.object());
                restored = true;
            }
        }
    } catch (...) {
    }
    try {
        const std::optional<QString> text = co_await store->get(settingsKey);
        if (text) {
            try {
                // A design that fails to parse is ignored, and the identity-based default design
                // stays.
                templates::CardSheetSettings stored = templates::CardSheetSettings::fromJsonString(*text);
                // A non-empty identity name and phone replace the stored ones, but the currency is
                // always taken from the identity, even when empty.
                if (!identity.networkName.isEmpty()) {
                    stored.networkName = identity.networkName;
                }
                if (!identity.phone.isEmpty()) {
                    stored.supportPhone = identity.phone;
                }
                stored.currency = identity.currency;
                design = std::move(stored);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    if (!*alive || !container) {
        co_return;
    }
    const cloud::AppConfig &config = container->read(cloud::appConfigProvider);
    // The same feature gate as onConfig, applied to the restored design.
    if (config.loaded && !config.feature(u"qr_card"_s)) {
        design.qrCard = false;
    }
    try {
        const std::optional<QString> host = co_await store->get(u"router.host"_s);
        // A link is set only when the host yields one; otherwise the stored design's link stays.
        if (const std::optional<QString> gateway = loginGatewayOf(host.value_or(QString()))) {
            design.loginGateway = *gateway;
        }
    } catch (...) {
    }
    if (!*alive || !container) {
        co_return;
    }
    std::shared_ptr<media::MediaStore> media = container->read(media::mediaStoreProvider);
    std::optional<QByteArray> background;
    std::optional<QByteArray> logo;
    try {
        // Images are read only when the design says it has one. If the background read throws, the
        // logo is not read either.
        if (design.hasBackgroundImage) {
            background = co_await media->readImage(design.backgroundImagePath);
        }
        if (design.hasLogoImage) {
            logo = co_await media->readImage(design.logoImagePath);
        }
    } catch (...) {
    }
    if (!restored) {
        std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
        try {
            params.timeMode = co_await preferences->defaultTimeMode();
        } catch (...) {
        }
    }
    if (!*alive || !container) {
        co_return;
    }
    // The flags now follow what was actually read, so an image that could not be read is turned
    // off.
    design.hasBackgroundImage = background.has_value();
    design.hasLogoImage = logo.has_value();

    // What changed while this ran goes on top of the restored state.
    const bool changedEarly = !m_earlySettings.empty();
    for (const SettingsChange &change : m_earlySettings) {
        design = change(design);
    }
    for (const ParamsChange &change : m_earlyParams) {
        params = change(params);
    }
    // m_lastParams is refreshed only if an edit set it, so the exit save stores the merged params.
    if (m_lastParams) {
        m_lastParams = params;
    }
    m_earlySettings.clear();
    m_earlyParams.clear();

    StudioState next = m_state;
    next.settings = design;
    next.params = params;
    next.backgroundImage = background;
    next.logoImage = logo;
    next.initialized = true;
    publish(std::move(next));
    // publish has set initialized by now, so persistSettings passes its check and writes.
    if (changedEarly) {
        persistSettings();
    }
}

// ---- profiles ------------------------------------------------------------------------------

void PrintStudioController::selectProfile(const QString &name, bool manual) {
    StudioState next = m_state;
    const QString trimmed = name.trimmed();
    next.params.profile = trimmed;
    next.profileManual = manual;
    next.error.reset();
    if (m_container) {
        const auto &configs = m_container->read(router_scripts::profileConfigsProvider);
        if (configs.hasData()) {
            // When the profile's config gives defaults, they replace the params and
            // defaultsRevision goes up by one; otherwise only the profile name changes.
            if (auto withDefaults = withProfileDefaults(next.params, configs.value()->of(trimmed))) {
                next.params = *withDefaults;
                ++next.defaultsRevision;
            }
        }
    }
    m_lastParams = next.params;
    publish(std::move(next));
}

void PrintStudioController::applyProfileDefaults(const router_scripts::ProfileAppConfig &config) {
    if (auto withDefaults = withProfileDefaults(m_state.params, config)) {
        StudioState next = m_state;
        next.params = *withDefaults;
        ++next.defaultsRevision;
        publish(std::move(next));
    }
}

QCoro::Task<> PrintStudioController::createProfile(mikrotik::HotspotProfileSpec spec) {
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    std::shared_ptr<audit::AuditLog> audit = m_container->read(audit::auditLogProvider);
    auto alive = m_alive;
    // The router call and the audit record come before the alive check; if either throws, no
    // profile is selected and the error reaches the caller.
    co_await client->addHotspotProfile(spec);
    const QJsonObject details{{u"action"_s, u"add-profile"_s},
                              {u"rateLimit"_s, spec.rateLimit},
                              {u"sharedUsers"_s, spec.sharedUsers}};
    co_await audit->record(audit::AuditAction::routerAction, u"router"_s, spec.name, details);
    if (!*alive || !m_container) {
        co_return;
    }
    // The names are read from the profile records: reading those again brings the new profile,
    // so the list that follows keeps it selected.
    m_container->invalidate(mikrotik::hotspotProfileInfosProvider);
    selectProfile(spec.name);
}

void PrintStudioController::syncProfiles(const QStringList &names) {
    // syncedProfile decides from the router's names, and from whether the profile was picked by
    // hand, whether the current choice must change.
    if (const std::optional<QString> profile = syncedProfile(m_state.params.profile, m_state.profileManual, names)) {
        StudioState next = m_state;
        next.params.profile = *profile;
        publish(std::move(next));
    }
}

// ---- generation ----------------------------------------------------------------------------

QCoro::Task<batch::ExpiryEnforcement> PrintStudioController::checkEnforcement() {
    QPointer<state::ProviderContainer> container = m_container;
    const GenerationParams params = m_state.params;
    std::shared_ptr<mikrotik::MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    // A demo client gets the demo answer without any router reads.
    if (client && client->isDemo()) {
        co_return demoEnforcement();
    }
    qInfo("[gen] enforcement: reading format");
    // The default format, used if its provider fails.
    batch::RouterUserFormat format{u"{batch} {card}"_s, QString()};
    try {
        format = co_await container->future(batch::routerUserFormatProvider);
    } catch (...) {
    }
    qInfo("[gen] enforcement: format ok");
    if (format.isVuvazuvCompat()) {
        co_return vuvazuvEnforcement(params);
    }
    if (!container) {
        co_return vuvazuvEnforcement(params);
    }

    bool unverified = false;
    batch::EnforcementFacts facts;
    try {
        facts.engine = co_await container->future(mikrotik::validityEngineStatusProvider);
        // A real router with no engine status means validity could not be checked.
        if (!facts.engine && !(client && client->isDemo())) {
            unverified = true;
        }
    } catch (...) {
        unverified = true;
    }
    if (!container) {
        co_return vuvazuvEnforcement(params);
    }
    try {
        // Takes onLogin from the profile with the chosen name; if several share it, the last one
        // wins.
        const QList<mikrotik::HotspotProfileInfo> infos = co_await container->future(mikrotik::hotspotProfileInfosProvider);
        for (const mikrotik::HotspotProfileInfo &info : infos) {
            if (info.name == params.profile) {
                facts.onLogin = info.onLogin;
            }
        }
    } catch (...) {
        unverified = true;
    }
    if (!container) {
        co_return vuvazuvEnforcement(params);
    }
    batch::ValidityFromCommentReader fromComment =
        batch::validityFromCommentOf(container->read(router_scripts::routerScriptsStoreProvider));
    std::optional<bool> validityFromComment;
    try {
        validityFromComment = co_await fromComment(format);
    } catch (...) {
    }
    // Without an answer from the scripts store, the flag falls back to the format's compatibility.
    facts.validityFromComment = validityFromComment.value_or(format.isVuvazuvCompat());
    if (params.timeMode == CardTimeMode::Continuous || params.timeMode == CardTimeMode::UsageWindow) {
        // In continuous and usage-window modes, an engine that is not ready is replaced by a fully
        // installed one and unverified is cleared. resolveExpiryEnforcement then judges these
        // modes with the engine taken as present.
        if (!batch::engineReady(facts.engine)) {
            mikrotik::ValidityEngineStatus complete;
            complete.scriptPresent = true;
            complete.installedVersion = complete.requiredVersion;
            complete.scriptPolicySufficient = true;
            complete.schedulerPresent = true;
            complete.schedulerEnabled = true;
            complete.schedulerMatches = true;
            facts.engine = complete;
            unverified = false;
        }
    }
    const qint64 unit = cards::card_time_unit::seconds(params.timeUnit);
    // Time as seconds, or none for a zero or negative amount: 30 days is 30 × seconds(Days).
    const std::optional<qint64> seconds =
        params.timeAmount > 0 ? std::optional<qint64>(params.timeAmount * unit) : std::nullopt;
    // The window length counts only in usage-window mode and is 0 otherwise.
    facts.windowSeconds = params.timeMode == CardTimeMode::UsageWindow
                              ? params.windowAmount * cards::card_time_unit::seconds(params.windowUnit)
                              : 0;
    facts.routerUptime = params.routerUptime();
    co_return batch::resolveExpiryEnforcement(unverified, format, params.timeMode, params.profile, seconds, facts);
}

QCoro::Task<std::optional<batch::BatchResult>> PrintStudioController::generate() {
    // Refuses while any progress is shown, which covers a running generation and a non-quiet PDF
    // build.
    if (m_state.progress || !m_container) {
        co_return std::nullopt;
    }
    auto alive = m_alive;
    const GenerationParams params = m_state.params;
    // Clears progress and publishes the text as the error.
    auto fail = [this](const QString &text) {
        StudioState next = m_state;
        next.progress.reset();
        next.error = text;
        publish(std::move(next));
    };
    if (const std::optional<QString> message = validateParams(params)) {
        fail(*message);
        co_return std::nullopt;
    }
    std::shared_ptr<security::EmergencyLock> lock = m_container->read(security::emergencyLockProvider);
    std::optional<QString> refusal;
    try {
        co_await lock->ensureUnlocked(batch::BatchEngine::generateAction);
    } catch (...) {
        refusal = ownText(std::current_exception());
    }
    if (!*alive || !m_container) {
        co_return std::nullopt;
    }
    if (refusal) {
        fail(*refusal);
        co_return std::nullopt;
    }
    if (params.pushToRouter) {
        const auto &loginMode = m_container->read(hotspot_page::routerLoginModeProvider);
        // A login mode that has not been read passes as none to the conflict check.
        const std::optional<hotspot_page::HotspotLoginMode> mode =
            loginMode.value() ? *loginMode.value() : std::optional<hotspot_page::HotspotLoginMode>();
        if (const std::optional<QString> conflict = hotspot_page::codeModeConflict(mode, params.codeMode)) {
            fail(*conflict);
            co_return std::nullopt;
        }
        const state::AsyncValue<QStringList> profiles = m_container->read(mikrotik::hotspotProfilesProvider);
        if (const std::optional<QString> message = profileError(params, m_state.profileManual, profiles)) {
            fail(*message);
            co_return std::nullopt;
        }
        // This is awaited, so alive and the container are checked again before its reason is used.
        const batch::ExpiryEnforcement enforcement = co_await checkEnforcement();
        if (!*alive || !m_container) {
            co_return std::nullopt;
        }
        if (enforcement.reason) {
            fail(*enforcement.reason);
            co_return std::nullopt;
        }
    }

    {
        // Progress appears only after every check has passed, so a refusal never leaves a progress
        // display behind.
        StudioState next = m_state;
        next.progress = StudioProgress{0, u"بدء"_s, u"توليد الدفعة"_s};
        next.error.reset();
        next.pdf.reset();
        publish(std::move(next));
    }

    batch::BatchRequest request;
    request.count = params.count;
    request.profile = params.profile;
    request.settings = m_state.settings;
    request.dataLabel = params.dataLabel();
    request.timeLabel = params.timeLabel();
    request.unitPrice = params.unitPrice;
    request.unitCost = params.unitCost;
    request.usernameLength = params.usernameLength;
    request.passwordLength = params.passwordLength;
    request.usernameCharset = params.usernameCharset;
    request.passwordCharset = params.passwordCharset;
    request.usernamePrefix = params.prefix;
    request.codeMode = params.codeMode;
    const auto &identity = m_container->read(settings::networkIdentityProvider);
    request.cardIdPrefix = identity.hasData() ? identity.value()->cardPrefix : u"MO"_s;
    request.limitBytesTotal = params.routerBytes();
    request.routerUptime = params.routerUptime();
    request.pushToRouter = params.pushToRouter;
    request.timeMode = params.timeMode;
    request.timeAmount = params.timeAmount;
    request.timeUnit = params.timeUnit;
    request.windowAmount = params.windowAmount;
    request.windowUnit = params.windowUnit;

    std::shared_ptr<batch::BatchEngine> engine = m_container->read(batch::batchEngineProvider);
    QPointer<state::ProviderContainer> container = m_container;
    const QString title = u"توليد "_s + QString::number(params.count) + u" كارت"_s;
    // Progress callbacks stop once the controller is gone.
    auto onProgress = [this, alive, title](double fraction, const QString &step) {
        if (*alive) {
            setProgress(fraction, step, title);
        }
    };
    auto bumpVault = [container] {
        if (container) {
            container->setState(cards::vaultVersionProvider, container->read(cards::vaultVersionProvider) + 1);
        }
    };
    // Shared with the save callback, so the failure message can name a batch that was already
    // saved.
    auto savedId = std::make_shared<std::optional<QString>>();
    // Records the id and bumps the vault version when the engine reports the batch saved; a later
    // failure then words its error around that id.
    auto onSaved = [savedId, bumpVault](const cards::CardBatch &batch) {
        *savedId = batch.id;
        bumpVault();
    };
    std::optional<batch::BatchResult> result;
    std::exception_ptr failure;
    try {
        batch::PreparedBatch prepared = co_await engine->prepare(request, onProgress);
        batch::BatchResult committed = co_await engine->commit(std::move(prepared), onProgress, onSaved);
        result = std::move(committed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        // After destruction the result still goes back to the caller, but the state is not
        // touched.
        co_return result;
    }
    if (failure) {
        QString text = userErrorText(failure);
        // A failure after the save names the saved batch and points to finishing the upload
        // through the vault's sync.
        if (*savedId) {
            text = u"الدفعة "_s + **savedId + u" محفوظة في المخزن لكن رفعها للراوتر لم يكتمل ("_s + text +
                   u") — أكمل الرفع من المخزن ← الدفعة ← مزامنة"_s;
        }
        fail(text);
        co_return std::nullopt;
    }
    // The vault version goes up again on success, whether or not onSaved already raised it.
    bumpVault();
    StudioState next = m_state;
    next.result = result;
    next.progress.reset();
    // The preview returns to the first page of the new batch.
    next.previewPage = 0;
    publish(std::move(next));
    persistParams();
    co_return result;
}

QCoro::Task<std::optional<exports::PdfExportResult>> PrintStudioController::buildPdf(bool quiet) {
    // A cached PDF is returned at once, with no progress and no checks.
    if (m_state.pdf) {
        // A copy: handing back the member itself moved the cached bytes out of the state.
        std::optional<exports::PdfExportResult> cached = m_state.pdf;
        co_return cached;
    }
    if (!m_state.result) {
        StudioState next = m_state;
        next.error = u"ولّد الكروت أولاً"_s;
        publish(std::move(next));
        co_return std::nullopt;
    }
    auto alive = m_alive;
    const QString title = u"بناء PDF ("_s + QString::number(m_state.pageCount()) + u" صفحة)"_s;
    if (!quiet) {
        StudioState next = m_state;
        next.progress = StudioProgress{0, u"تجهيز"_s, title};
        next.error.reset();
        publish(std::move(next));
    }
    std::shared_ptr<exports::ExportEngine> exporter = m_container->read(exports::exportEngineProvider);
    std::shared_ptr<cards::CardsRepository> repository = m_container->read(cards::cardsRepositoryProvider);
    const cards::CardBatch batch = m_state.result->batch;
    const QList<cards::HotspotCard> batchCards = m_state.result->cards;
    const templates::CardSheetSettings design = m_state.settings;
    exports::SheetImages images{m_state.backgroundImage, m_state.logoImage};
    pdf::PdfProgress onProgress;
    // Quiet builds report no progress and leave any progress already shown in place.
    if (!quiet) {
        onProgress = [this, alive, title](double fraction, const QString &text) {
            if (*alive) {
                setProgress(fraction, text, title);
            }
        };
    }
    std::optional<exports::PdfExportResult> built;
    std::exception_ptr failure;
    try {
        exports::PdfExportResult sheet = co_await exporter->buildPdf(batch.id, batchCards, design, batch.timeMode,
                                                                    batch.windowLabel(), images, onProgress);
        // The batch row gets the design and template used, so the stored batch matches the sheet
        // drawn.
        const QVariantMap columns{{u"settings_json"_s, design.toJsonString()}, {u"template_id"_s, design.templateId}};
        co_await repository->updateBatch(batch.id, columns);
        built = std::move(sheet);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return built;
    }
    StudioState next = m_state;
    if (!quiet) {
        next.progress.reset();
    }
    if (failure) {
        next.error = ownText(failure);
        publish(std::move(next));
        co_return std::nullopt;
    }
    // A design changed while the sheet was drawn makes it stale: it is not kept for the next print.
    if (next.settings == design && next.result && next.result->batch.id == batch.id) {
        next.pdf = built;
    }
    publish(std::move(next));
    co_return built;
}

QCoro::Task<std::optional<QString>> PrintStudioController::autoSavePdf() {
    auto alive = m_alive;
    const std::optional<exports::PdfExportResult> sheet = co_await buildPdf(true);
    // Nothing is saved if the build failed or the result was cleared meanwhile.
    if (!*alive || !sheet || !m_state.result || !m_container) {
        co_return std::nullopt;
    }
    std::shared_ptr<exports::ExportEngine> exporter = m_container->read(exports::exportEngineProvider);
    QPointer<state::ProviderContainer> container = m_container;
    const QString batchId = m_state.result->batch.id;
    std::optional<QString> path;
    try {
        path = co_await exporter->autoSavePdf(*sheet, batchId);
    } catch (...) {
        // A failed save gives none, yet the vault version below still goes up.
        path.reset();
    }
    if (container) {
        container->setState(cards::vaultVersionProvider, container->read(cards::vaultVersionProvider) + 1);
    }
    co_return path;
}

// ---- providers -----------------------------------------------------------------------------

std::shared_ptr<PrintStudioController> buildPrintStudio(state::Ref &ref) {
    return std::make_shared<PrintStudioController>(ref.container());
}

QCoro::Task<batch::ExpiryEnforcement> buildStudioEnforcement(state::Ref &ref) {
    // Watching both makes the check run again when the studio's inputs or the router user format
    // change; the inputs come from noteEnforcementInputs.
    ref.watch(studioEnforcementInputsProvider);
    ref.watch(batch::routerUserFormatProvider);
    std::shared_ptr<PrintStudioController> studio = ref.read(printStudioProvider);
    batch::ExpiryEnforcement answer = co_await studio->checkEnforcement();
    co_return answer;
}

} // namespace tavix::studio
