// The connect button of the settings page: tests the connection in the form with clients of its
// own, finds the router on the local network when the typed address gives none, and saves the
// form once an address answers.

#include "features/settings/settings_controller.h"

#include "core/cloud/account.h"
#include "core/settings/settings_store.h"
#include "core/utils/tasks.h"
#include "features/routers/discovery_options.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/auto_mikrotik_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/rest/router_os_rest_client.h"
#include "infrastructure/mikrotik/router_text.h"
#include "ui/kit/snack.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::settings_screen {

namespace {

// Status texts for the three endings that name no router: the port check failing before any
// network work, discovery returning no candidate at all, and candidates found of which none
// answered.
const QString invalidPortText = u"منفذ API غير صالح (1 - 65535)"_s;
const QString nothingFoundText =
    u"لم يُعثر على راوتر على الشبكة. تأكّد من اتصال هاتفك بشبكة الراوتر، أو اكتب العنوان يدوياً (الافتراضي 192.168.88.1)."_s;
const QString loginFailedText = u"عُثر على أجهزة لكن تعذّر الدخول — تأكّد من اسم المستخدم وكلمة المرور."_s;

// The certificate fingerprint last seen by the client that answered (for the automatic client,
// by the transport it settled on); none without TLS.
std::optional<QString> seenFingerprint(const std::shared_ptr<mikrotik::MikroTikClient> &client) {
    // For an AutoMikroTikClient the fingerprint is read from activeClient(), the transport it
    // settled on; any other client is inspected itself.
    std::shared_ptr<mikrotik::MikroTikClient> answering = client;
    if (const auto *automatic = dynamic_cast<const mikrotik::AutoMikroTikClient *>(client.get())) {
        answering = automatic->activeClient();
    }
    // Only the RouterOS API and REST clients carry a trust record, so any other client type yields
    // none.
    if (const auto *api = dynamic_cast<const mikrotik::api::RouterOsApiClient *>(answering.get())) {
        return api->trust().lastSeen();
    }
    if (const auto *rest = dynamic_cast<const mikrotik::rest::RouterOsRestClient *>(answering.get())) {
        return rest->trust().lastSeen();
    }
    return std::nullopt;
}

// Whether a client of the attempt refused the router because its certificate differs from the pin.
bool certificateChanged(const std::shared_ptr<mikrotik::MikroTikClient> &client) {
    // With the automatic client both its API and REST clients are checked, since either transport
    // may have met the pin mismatch; otherwise only the client itself.
    QList<std::shared_ptr<mikrotik::MikroTikClient>> clients{client};
    if (const auto *automatic = dynamic_cast<const mikrotik::AutoMikroTikClient *>(client.get())) {
        clients = {automatic->clientOf(RouterConnectionMode::api), automatic->clientOf(RouterConnectionMode::rest)};
    }
    for (const auto &c : clients) {
        if (const auto *api = dynamic_cast<const mikrotik::api::RouterOsApiClient *>(c.get());
            api && api->trust().mismatch()) {
            return true;
        }
        if (const auto *rest = dynamic_cast<const mikrotik::rest::RouterOsRestClient *>(c.get());
            rest && rest->trust().mismatch()) {
            return true;
        }
    }
    return false;
}

// Any failure is swallowed. afterConnect uses this for router.lastIp, which discoverHosts reads
// back as its first candidate.
QCoro::Task<> storeQuietly(std::shared_ptr<settings::SettingsStore> store, QString key, QString value) {
    try {
        co_await store->set(key, value);
    } catch (...) {
        // Only a hint for the next search.
    }
}

} // namespace

// While a test runs, the label switches from the connecting text to the searching text once
// discovery has begun (m_searching).
QString SettingsController::connectText() const {
    if (!m_connecting) {
        return u"الاتصال بالراوتر"_s;
    }
    return m_searching ? u"جارٍ البحث عن الراوتر…"_s : u"جارٍ الاتصال…"_s;
}

void SettingsController::connectRouter() {
    // Runs detached: the button returns at once, and the test reports only through setStatus and
    // changed().
    spawn(runConnectionTest(), u"settings screen: connection test"_s);
}

QCoro::Task<> SettingsController::runConnectionTest() {
    // self is rechecked after each co_await, because the controller can be destroyed while a
    // router is still answering.
    QPointer<SettingsController> self(this);
    // No status is shown when there is no container, a test is already running, or blockGuest
    // refuses, so repeated clicks never start a second test.
    if (!m_container || m_connecting || cloud::blockGuest(*m_container)) {
        co_return;
    }
    m_connecting = true;
    // Clears a pin mismatch left by an earlier test; attemptWithMode sets it again only if this
    // test meets a changed certificate.
    m_certificateChanged.reset();
    setStatus(std::nullopt, false);
    // This exit comes before the shared cleanup at the end, so m_connecting is reset here.
    if (m_form.apiPortInvalid()) {
        m_connecting = false;
        setStatus(invalidPortText, false);
        co_return;
    }
    if (m_form.takeApiPortFromHost()) {
        Q_EMIT changed();
    }
    try {
        QString error;
        // normalizedHost gives none for an invalid host and an empty string for a blank one;
        // neither stops the test, and both go on to discovery.
        const std::optional<QString> host = m_form.normalizedHost(&error);
        if (!host) {
            m_hostError = error;
            Q_EMIT changed();
        }
        bool settled = false;
        if (host && !host->isEmpty()) {
            setStatus(u"جارٍ الاتصال بـ "_s + *host + u"…"_s, false);
            // Success counts as settled even when the controller vanished during afterConnect, so
            // no search follows.
            if (co_await attemptConnect(*host, false)) {
                if (self) {
                    co_await afterConnect(*host);
                }
                settled = true;
            } else if (self && m_certificateChanged) {
                // A pinned router that now shows another certificate may be an impostor: say so,
                // and neither look elsewhere nor save anything.
                setStatus(*m_certificateChanged, false);
                // Marked settled so that the discovery below is skipped.
                settled = true;
            }
        }
        if (self && !settled) {
            m_searching = true;
            Q_EMIT changed();
            // The typed host is passed as excluded so it is not tried a second time.
            const QList<Candidate> candidates = co_await discoverHosts(host);
            bool found = false;
            // Candidates are tried in discovery order and the loop stops at the first that
            // answers.
            for (const Candidate &candidate : candidates) {
                if (!self) {
                    break;
                }
                setStatus(u"عُثر على عنوان — جارٍ تجربة "_s + candidate.host + u"…"_s, false);
                // scanOnly candidates are limited to the RouterOS API inside attemptConnect.
                if (co_await attemptConnect(candidate.host, candidate.scanOnly)) {
                    if (self) {
                        co_await afterConnect(candidate.host);
                    }
                    found = true;
                    break;
                }
            }
            if (self && !found) {
                setStatus(candidates.isEmpty() ? nothingFoundText : loginFailedText, false);
            }
        }
    } catch (...) {
        // Any exception out of the steps above, such as a failed save in afterConnect, ends the
        // test with the router error text.
        if (self) {
            setStatus(mikrotik::routerErrorText(std::current_exception()), false);
        }
    }
    // Reached on every path past the early returns, errors included, so the button always returns
    // to idle.
    if (self) {
        m_connecting = false;
        m_searching = false;
        Q_EMIT changed();
    }
}

// Candidates come in priority order: the last address that answered, the saved host, MNDP results,
// then port-scan results marked scanOnly. seen deduplicates trimmed text, so an address from two
// sources keeps its first place and flag; a saved host that the scan also finds stays
// scanOnly=false.
QCoro::Task<QList<SettingsController::Candidate>> SettingsController::discoverHosts(std::optional<QString> excluded) {
    // Held as a QPointer and rechecked between sources, since each source awaits.
    QPointer<state::ProviderContainer> container = m_container;
    const QString savedHost = m_form.savedHost.trimmed();
    QList<Candidate> candidates;
    QSet<QString> seen;
    const QString skip = excluded.value_or(QString());
    auto add = [&](const QString &text, bool scanOnly) {
        const QString host = text.trimmed();
        if (host.isEmpty() || seen.contains(host)) {
            return;
        }
        seen.insert(host);
        // The skipped host still enters seen, so no later source can add it back.
        if (host != skip) {
            candidates.append(Candidate{host, scanOnly});
        }
    };
    if (!container) {
        co_return candidates;
    }
    // Each source has its own try, so a failing store, MNDP lookup or scan drops only that source.
    try {
        std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
        const QString lastIp = co_await store->getOr(u"router.lastIp"_s, QString());
        add(lastIp, false);
    } catch (...) {
    }
    add(savedHost, false);
    if (!container) {
        co_return candidates;
    }
    try {
        const auto found = co_await mikrotik::net::Mndp::discover(container->read(routers::discoveryOptionsProvider));
        for (const auto &router : found) {
            add(router.address, false);
        }
    } catch (...) {
    }
    if (!container) {
        co_return candidates;
    }
    try {
        const QStringList scanned = co_await mikrotik::net::scanRouterIps(container->read(routers::scanOptionsProvider));
        for (const QString &address : scanned) {
            add(address, true);
        }
    } catch (...) {
    }
    co_return candidates;
}

QCoro::Task<bool> SettingsController::attemptConnect(QString host, bool scanOnly) {
    QPointer<SettingsController> self(this);
    QList<std::pair<RouterConnectionMode, bool>> attempts; // mode, API client only
    if (scanOnly) {
        // Found only because a port answered: any web server could be listening there, and REST
        // would hand it the login as HTTP Basic. Only the RouterOS API is tried.
        const bool automatic = m_form.connectionMode == RouterConnectionMode::automatic;
        // Automatic mode stays automatic with apiOnly set, and attemptWithMode then forces the API
        // transport; any explicit mode becomes API.
        attempts.append({automatic ? RouterConnectionMode::automatic : RouterConnectionMode::api, true});
    } else if (m_form.connectionMode == RouterConnectionMode::api) {
        // In API mode, REST is tried only after the API attempt fails.
        attempts.append({RouterConnectionMode::api, false});
        attempts.append({RouterConnectionMode::rest, false});
    } else {
        attempts.append({m_form.connectionMode, false});
    }
    for (const auto &[mode, apiOnly] : attempts) {
        const bool answered = co_await attemptWithMode(host, mode, apiOnly);
        if (!self) {
            co_return answered;
        }
        if (answered) {
            // An apiOnly success switches the form to API unless it was automatic; a form set to
            // REST that reaches a scan-only candidate therefore becomes API.
            const RouterConnectionMode taken =
                apiOnly && mode != RouterConnectionMode::automatic ? RouterConnectionMode::api : mode;
            if (taken != m_form.connectionMode) {
                m_form.connectionMode = taken;
                Q_EMIT changed();
            }
            co_return true;
        }
        // After a pin mismatch no other mode is tried, so a changed certificate cannot be bypassed
        // through another transport.
        if (m_certificateChanged) {
            break;
        }
    }
    // A failed test clears the record of a successful one.
    m_form.detectedMode.reset();
    m_form.testedSignature.reset();
    co_return false;
}

QCoro::Task<bool> SettingsController::attemptWithMode(QString host, RouterConnectionMode mode, bool apiOnly) {
    QPointer<SettingsController> self(this);
    if (!m_container) {
        co_return false;
    }
    mikrotik::RouterConnectionConfig config;
    config.host = host;
    config.user = m_form.user.trimmed();
    config.password = m_form.password;
    config.tls = m_form.tls;
    // The pins loaded from settings are sent only when m_form.sameHost(host) holds; for another
    // address both pins go out empty.
    const bool sameHost = m_form.sameHost(host);
    config.certSha256 = sameHost ? m_form.loadedRestPin : QString();
    config.apiCertSha256 = sameHost ? m_form.loadedApiPin : QString();
    // apiOnly forces the API transport even when the requested mode is automatic.
    config.connectionMode = apiOnly ? RouterConnectionMode::api : mode;
    config.apiPort = mikrotik::parsePort(m_form.apiPort);
    // The signature uses the requested mode, not the mode that answers.
    const QString signature = SettingsForm::signatureOf(host, m_form.tls, m_form.apiPort, mode);

    // Each attempt gets a fresh client from the test factory, closed on both exits below.
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::routerTestClientFactoryProvider)(config);
    std::optional<mikrotik::RouterResource> resource;
    std::exception_ptr failure;
    try {
        resource = co_await client->getSystemResource();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!resource) {
        // The mismatch message is built from the exception caught above.
        if (self && certificateChanged(client)) {
            m_certificateChanged = mikrotik::routerErrorText(failure);
        }
        client->close();
        co_return false;
    }
    QString identity;
    // The identity is optional: a failure only drops it from the status line.
    try {
        identity = co_await client->getSystemIdentity();
    } catch (...) {
    }
    RouterConnectionMode answering = config.connectionMode;
    if (const auto *automatic = dynamic_cast<const mikrotik::AutoMikroTikClient *>(client.get())) {
        // The mode the automatic client actually used, or the requested mode when it reports none.
        answering = automatic->currentMode().value_or(mode);
    }
    const std::optional<QString> fingerprint = seenFingerprint(client);
    client->close();
    if (!self) {
        // The router answered, so true is returned even though nothing is recorded on a vanished
        // controller.
        co_return true;
    }
    const QString label = answering == RouterConnectionMode::rest
                              ? u"REST"_s
                              : u"API (المنفذ "_s + QString::number(config.effectiveApiPort()) + u")"_s;
    // Fingerprint, detected mode and signature stay on the form for the later save.
    m_form.observedFingerprint = fingerprint;
    m_form.detectedMode = answering;
    m_form.testedSignature = signature;
    setStatus(u"متصل عبر "_s + label + (identity.isEmpty() ? QString() : u" — "_s + identity) + u" — RouterOS "_s +
                  resource->version + u" — "_s + resource->boardName + u" — CPU "_s +
                  QString::number(resource->cpuLoad) + u"%"_s,
              true);
    co_return true;
}

QCoro::Task<> SettingsController::afterConnect(QString host) {
    QPointer<SettingsController> self(this);
    if (!m_container) {
        co_return;
    }
    // The form adopts the host that answered, which may be a discovered one; setHost clears the
    // host error and m_autoSaved.
    if (m_form.host.trimmed() != host) {
        setHost(host);
    }
    // lastIp is stored even when the form is invalid and nothing else is saved, so the next search
    // tries this address first.
    spawn(storeQuietly(m_container->read(settings::settingsStoreProvider), u"router.lastIp"_s, host),
          u"settings screen: last address"_s);
    // An incomplete form leaves the connection shown but saves nothing.
    if (!m_form.formValid()) {
        co_return;
    }
    const bool saved = co_await persist();
    if (saved && self) {
        m_autoSaved = true;
        // The current snack is hidden first so the success message replaces it.
        ui_kit::AppSnack::instance().hide();
        ui_kit::AppSnack::instance().show(u"تم الاتصال والحفظ — التطبيق يستخدم راوترك الآن"_s,
                                          ui_kit::SnackKind::Success, 4000);
        Q_EMIT changed();
    }
}

} // namespace tavix::settings_screen
