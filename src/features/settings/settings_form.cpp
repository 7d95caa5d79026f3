/*
 * Turns the settings page's field texts into comparable strings and checked values, and stores a
 * whole form through the settings store, the router secrets, the app preferences and the audit
 * log. snapshot and signatureOf build the strings that are compared with the form's saved copies
 * and its tested signature. normalizedHost, apiPortInvalid and formValid decide whether the form
 * may be stored, and takeApiPortFromHost rewrites it in API mode. writeSettings awaits each write
 * in turn, then invalidates the providers that read these keys, checking through a QPointer that
 * the container still exists after each suspension.
 */
#include "features/settings/settings_form.h"

#include "core/audit/audit_log.h"
#include "core/security/router_secrets.h"
#include "core/settings/app_preferences.h"
#include "core/settings/settings_store.h"
#include "core/utils/formatters.h"
#include "engines/batch/router_user_format.h"
#include "features/routers/routers_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/router_address.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::settings_screen {

// The texts are taken untrimmed, so a trailing space alone makes the list, and any snapshot built
// from it, differ.
QStringList SettingsForm::fields() const {
    return {host, user, password, networkName, phone, currency, cardPrefix, operatorName, lowStock, apiPort,
            deleteDays};
}

// Any edit to a field text, the TLS flag, the connection mode or the default time mode changes
// this string, so comparing it with savedSnapshot detects every such edit.
QString SettingsForm::snapshot() const {
    QStringList parts = fields();
    parts << (tls ? u"true"_s : u"false"_s) << mikrotik::RouterConnectionModes::storedText(connectionMode)
          << card_time_mode::name(defaultTimeMode);
    return parts.join(u"|~|"_s);
}

QString SettingsForm::signatureOf(const QString &host, bool tls, const QString &apiPort, RouterConnectionMode mode) {
    return host + u'|' + (tls ? u"true"_s : u"false"_s) + u'|' + apiPort.trimmed() + u'|' +
           mikrotik::RouterConnectionModes::storedText(mode);
}

// A blank port is not an error; only non-empty text that parsePort rejects counts as invalid.
bool SettingsForm::apiPortInvalid() const {
    const QString trimmed = apiPort.trimmed();
    return !trimmed.isEmpty() && !mikrotik::parsePort(trimmed);
}

// A blank host yields an empty string, not none, so a form with no router address still passes
// formValid.
std::optional<QString> SettingsForm::normalizedHost(QString *error) const {
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    // The parser reports its message through the callback; it is copied to `error` only when
    // parsing fails and the caller passed a pointer.
    QString problem;
    const std::optional<mikrotik::RouterAddress> address =
        mikrotik::RouterAddress::tryParse(trimmed, [&problem](const QString &text) { problem = text; });
    if (!address) {
        if (error) {
            *error = problem;
        }
        return std::nullopt;
    }
    return address->normalized();
}

bool SettingsForm::formValid() const {
    return normalizedHost().has_value() && !apiPortInvalid();
}

bool SettingsForm::takeApiPortFromHost() {
    const QString trimmed = host.trimmed();
    // The "://" check leaves pasted web addresses, and any port in them, untouched.
    if (connectionMode != RouterConnectionMode::api || !apiPort.trimmed().isEmpty() || trimmed.contains(u"://"_s)) {
        return false;
    }
    const std::optional<mikrotik::RouterAddress> address = mikrotik::RouterAddress::tryParse(trimmed);
    if (!address || !address->port()) {
        return false;
    }
    apiPort = QString::number(*address->port());
    host = mikrotik::RouterAddress(address->host(), std::nullopt).normalized();
    return true;
}

RouterConnectionMode SettingsForm::modeFromStored(const std::optional<QString> &stored) {
    return mikrotik::RouterConnectionModes::parse(stored);
}

// The pattern rejects spaces, decimals and non-ASCII digits before toInt runs; toInt's ok flag
// then rejects values beyond int, so "99999999999" yields none.
std::optional<int> SettingsForm::parseAsciiInt(const QString &text) {
    static const QRegularExpression pattern(u"^[+-]?[0-9]+$"_s);
    if (!pattern.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// `host` is written as router.host and drives the signature and the pin decisions in place of
// form.host.
QCoro::Task<> writeSettings(state::ProviderContainer &container, std::shared_ptr<const SettingsForm> values,
                            QString host, std::function<void()> pushCloud) {
    const SettingsForm &form = *values;
    QPointer<state::ProviderContainer> guard(&container);
    std::shared_ptr<settings::SettingsStore> store = container.read(settings::settingsStoreProvider);
    std::shared_ptr<security::RouterSecrets> secrets = container.read(security::routerSecretsProvider);
    std::shared_ptr<settings::AppPreferences> preferences = container.read(settings::appPreferencesProvider);
    std::shared_ptr<audit::AuditLog> audit = container.read(audit::auditLogProvider);
    const QString mode = mikrotik::RouterConnectionModes::storedText(form.connectionMode);
    const QString signature = form.signature(host);

    co_await store->set(u"router.host"_s, host);
    co_await store->set(u"router.user"_s, form.user.trimmed());
    // The password goes to the router secrets, not to the settings store.
    co_await secrets->writePassword(form.password);
    co_await store->setBool(u"router.tls"_s, form.tls);
    co_await store->set(u"router.connectionMode"_s, mode);
    // A port that does not parse removes the key instead of storing text.
    if (const std::optional<int> port = mikrotik::parsePort(form.apiPort)) {
        co_await store->set(u"router.apiPort"_s, QString::number(*port));
    } else {
        co_await store->remove(u"router.apiPort"_s);
    }
    // pushCloud is called here and returns before the pin and identity writes; nothing of it is
    // awaited.
    if (pushCloud) {
        pushCloud();
    }

    // Pins belong to one host over TLS; a pin learnt by the test is kept only for the set-up that
    // was tested, and never replaces the pin of an unchanged host.
    const bool sameHost = form.sameHost(host);
    // Changing the host or turning TLS off drops both pins; the same host over TLS keeps them.
    if (!(sameHost && form.tls)) {
        co_await store->remove(u"router.certSha256"_s);
        co_await store->remove(u"router.apiCertSha256"_s);
    }
    // A learnt fingerprint is stored only when the tested set-up is exactly the one being saved,
    // under the key of the protocol the test reached; on an unchanged host with a loaded pin it is
    // not written.
    if (form.tls && form.testedSignature == signature && form.observedFingerprint) {
        const bool api = form.detectedMode == RouterConnectionMode::api;
        const QString key = api ? u"router.apiCertSha256"_s : u"router.certSha256"_s;
        const QString loaded = api ? form.loadedApiPin : form.loadedRestPin;
        if (!sameHost || loaded.isEmpty()) {
            co_await store->set(key, *form.observedFingerprint);
        }
    }
    // Only automatic mode keeps a detected mode, and only one from a test of this set-up;
    // otherwise the stored detection is cleared only when the set-up differs from the saved one.
    if (form.connectionMode == RouterConnectionMode::automatic && form.testedSignature == signature &&
        (form.detectedMode == RouterConnectionMode::api || form.detectedMode == RouterConnectionMode::rest)) {
        co_await store->set(u"router.detectedMode"_s, mikrotik::DetectedModeValue::encode(*form.detectedMode, host));
    } else if (signature != form.savedSignature) {
        co_await store->remove(u"router.detectedMode"_s);
    }

    co_await store->set(u"network.name"_s, form.networkName.trimmed());
    co_await store->set(u"network.phone"_s, form.phone.trimmed());
    co_await store->set(u"finance.currency"_s, form.currency.trimmed());
    // " ab " is stored as "AB"; a blank prefix falls back to "MO".
    QString prefix = form.cardPrefix.trimmed().toUpper();
    if (prefix.isEmpty()) {
        prefix = u"MO"_s;
    }
    co_await store->set(u"ids.card_prefix"_s, prefix);
    QString actor = form.operatorName.trimmed();
    if (actor.isEmpty()) {
        actor = u"admin"_s;
    }
    co_await store->set(u"audit.actor"_s, actor);
    // A threshold that is not a whole number is skipped, leaving the stored one as it was.
    if (const std::optional<int> threshold = SettingsForm::parseAsciiInt(form.lowStock.trimmed())) {
        co_await preferences->setLowStockThreshold(*threshold);
    }
    // The days are clamped to -1 through 1,000,000, so 5,000,000 is stored as 1,000,000; text that
    // parseIntInput rejects stores nothing.
    if (const std::optional<qint64> days = parseIntInput(form.deleteDays.trimmed())) {
        co_await preferences->setExpiredDeleteDays(int(std::clamp<qint64>(*days, -1, 1'000'000)));
    }
    if (guard) {
        guard->invalidate(settings::expiredDeleteDaysProvider);
    }
    co_await preferences->setDefaultTimeMode(form.defaultTimeMode);
    if (guard) {
        guard->invalidate(settings::defaultTimeModeProvider);
    }
    QJsonObject details;
    details.insert(u"router"_s, host);
    details.insert(u"mode"_s, mode);
    details.insert(u"network"_s, form.networkName.trimmed());
    // The audit record carries the stored host, the mode text and the trimmed network name.
    co_await audit->record(audit::AuditAction::settingsChanged, u"system"_s, QString(), details);
    if (guard) {
        guard->invalidate(settings::lowStockThresholdProvider);
        guard->invalidate(mikrotik::routerConfigProvider);
        guard->invalidate(routers::routersListProvider);
        guard->invalidate(settings::networkIdentityProvider);
        guard->invalidate(mikrotik::hotspotProfileInfosProvider);
        guard->invalidate(batch::routerUserFormatProvider);
    }
}

} // namespace tavix::settings_screen
