/*
 * Turns stored connection settings into a router client. Mode texts are read leniently, where
 * anything unknown means automatic, and are written back in one canonical form. A detected
 * transport is saved together with its host, so it is ignored once the host differs. For a fixed
 * mode, createRouterClient builds the API or REST client directly. For automatic mode it gives an
 * AutoMikroTikClient two factories that build either client on demand from copies of the config
 * and hooks.
 */
#include "infrastructure/mikrotik/client/router_connection.h"

#include "infrastructure/mikrotik/client/auto_mikrotik_client.h"
#include "infrastructure/mikrotik/rest/router_os_rest_client.h"
#include "infrastructure/mikrotik/router_address.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

RouterConnectionMode RouterConnectionModes::parse(const std::optional<QString> &text) {
    // Absent text reads as empty, so absent text, unknown words and other casings such as "API"
    // all fall to automatic.
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed == u"api"_s) {
        return RouterConnectionMode::api;
    }
    if (trimmed == u"rest"_s) {
        return RouterConnectionMode::rest;
    }
    return RouterConnectionMode::automatic;
}

QString RouterConnectionModes::storedText(RouterConnectionMode mode) {
    switch (mode) {
    case RouterConnectionMode::api:
        return u"api"_s;
    case RouterConnectionMode::rest:
        return u"rest"_s;
    case RouterConnectionMode::automatic:
        break;
    }
    return u"auto"_s;
}

QString RouterConnectionModes::label(RouterConnectionMode mode) {
    switch (mode) {
    case RouterConnectionMode::api:
        return u"API"_s;
    case RouterConnectionMode::rest:
        return u"REST"_s;
    case RouterConnectionMode::automatic:
        break;
    }
    return u"تلقائي"_s;
}

std::optional<int> parsePort(const std::optional<QString> &text) {
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    // toInt fails on non-digits and on values beyond int, so "80x" gives none, and "0" and "65536"
    // fail the range check.
    const int port = text->trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

QString DetectedModeValue::encode(RouterConnectionMode mode, const QString &host) {
    return RouterConnectionModes::storedText(mode) + u'@' + host.trimmed();
}

std::optional<RouterConnectionMode> DetectedModeValue::decode(const std::optional<QString> &stored,
                                                              const QString &host) {
    if (!stored) {
        return std::nullopt;
    }
    const qsizetype at = stored->indexOf(u'@');
    if (at <= 0 || stored->mid(at + 1) != host.trimmed()) {
        return std::nullopt;
    }
    const QString text = stored->left(at);
    const RouterConnectionMode mode = RouterConnectionModes::parse(text);
    // The round trip through storedText refuses texts that only parse leniently, such as " api"
    // with a space, as well as "auto" and junk that parse to automatic.
    if (mode == RouterConnectionMode::automatic || RouterConnectionModes::storedText(mode) != text) {
        return std::nullopt;
    }
    return mode;
}

namespace {

std::shared_ptr<MikroTikClient> apiClient(const RouterConnectionConfig &config, const RouterClientHooks &hooks) {
    api::RouterOsApiConfig c;
    c.host = config.host;
    c.user = config.user;
    c.password = config.password;
    c.tls = config.tls;
    c.port = config.effectiveApiPort();
    // API and REST keep separate pinned fingerprints: apiCertSha256 here, certSha256 for REST.
    c.pinnedFingerprint = config.apiCertSha256;
    c.onApiCertPinned = hooks.onApiCertPinned;
    c.apiConnector = hooks.apiConnector;
    return std::make_shared<api::RouterOsApiClient>(std::move(c));
}

std::shared_ptr<MikroTikClient> restClient(const RouterConnectionConfig &config, const RouterClientHooks &hooks) {
    // When a factory is set it supplies the whole REST client, and the config is not read.
    if (hooks.restFactory) {
        return hooks.restFactory();
    }
    rest::RouterOsRestConfig c;
    c.host = config.host;
    c.user = config.user;
    c.password = config.password;
    c.tls = config.tls;
    c.pinnedFingerprint = config.certSha256;
    c.onRestCertPinned = hooks.onRestCertPinned;
    return std::make_shared<rest::RouterOsRestClient>(std::move(c));
}

} // namespace

std::shared_ptr<MikroTikClient> createRouterClient(const RouterConnectionConfig &config, RouterClientHooks hooks) {
    switch (config.connectionMode) {
    case RouterConnectionMode::api:
        return apiClient(config, hooks);
    case RouterConnectionMode::rest:
        return restClient(config, hooks);
    case RouterConnectionMode::automatic:
        break;
    }
    // A parsable host is passed on in its normalized form and any other host as typed. The lambdas
    // capture config and hooks by value, so the automatic client can build either transport later
    // without the caller's objects.
    const std::optional<RouterAddress> address = RouterAddress::tryParse(config.host);
    return std::make_shared<AutoMikroTikClient>(
        address ? address->normalized() : config.host, [config, hooks] { return apiClient(config, hooks); },
        [config, hooks] { return restClient(config, hooks); }, config.detectedMode, hooks.onModeDetected);
}

} // namespace tavix::mikrotik
