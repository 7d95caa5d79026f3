#include "features/admin_delivery/router_access_credentials.h"

#include "core/utils/app_exception.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::admin_delivery {

namespace {

using Json = nlohmann::ordered_json;

const Json *member(const Json &map, const char *key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &*found;
}

QString textOf(const Json &value) {
    if (value.is_null()) {
        return {};
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

// The text rule: missing or null "", text unchanged, anything else its text form; `orWhenEmpty`
// replaces an empty result.
QString text(const Json &map, const char *key, const QString &orWhenEmpty = {}) {
    const Json *value = member(map, key);
    const QString read = value ? textOf(*value) : QString();
    return read.isEmpty() ? orWhenEmpty : read;
}

bool flag(const Json &map, const char *key, bool fallback) {
    const Json *value = member(map, key);
    if (!value) {
        return fallback;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0;
    }
    if (value->is_string()) {
        const QString word = QString::fromStdString(value->get<std::string>()).trimmed().toLower();
        if (word == u"true"_s || word == u"1"_s || word == u"yes"_s) {
            return true;
        }
        if (word == u"false"_s || word == u"0"_s || word == u"no"_s) {
            return false;
        }
    }
    return fallback;
}

[[noreturn]] void unreadable(const char *key) {
    throw FormatError(u"بيانات الراوتر المعمّاة غير مقروءة: الحقل «"_s + QString::fromLatin1(key) + u"»"_s);
}

} // namespace

Json RouterAccessCredentials::toMap() const {
    Json map = Json::object();
    map["host"] = host.toStdString();
    map["username"] = username.toStdString();
    map["password"] = password.toStdString();
    map["useTls"] = useTls;
    map["certSha256"] = certSha256.toStdString();
    map["apiCertSha256"] = apiCertSha256.toStdString();
    map["mode"] = mode.toStdString();
    map["apiPort"] = apiPort ? Json(*apiPort) : Json(nullptr);
    map["routerId"] = routerId.toStdString();
    map["routerName"] = routerName.toStdString();
    map["commentTemplate"] = commentTemplate.toStdString();
    map["emailTemplate"] = emailTemplate.toStdString();
    map["usageMinutesBlank"] = usageMinutesBlank;
    map["noValidityMarker"] = noValidityMarker;
    map["cardIdPrefix"] = cardIdPrefix.toStdString();
    map["currency"] = currency.toStdString();
    map["networkName"] = networkName.toStdString();
    map["defaultTimeMode"] = defaultTimeMode.toStdString();
    return map;
}

RouterAccessCredentials RouterAccessCredentials::fromMap(const Json &map) {
    if (!map.is_object()) {
        throw FormatError(u"بيانات الراوتر المعمّاة غير مقروءة"_s);
    }
    RouterAccessCredentials c;
    c.host = text(map, "host");
    c.username = text(map, "username", u"admin"_s);
    c.password = text(map, "password");
    c.useTls = flag(map, "useTls", false);
    c.certSha256 = text(map, "certSha256");
    c.apiCertSha256 = text(map, "apiCertSha256");
    c.mode = text(map, "mode", u"auto"_s);
    if (const Json *port = member(map, "apiPort"); port && !port->is_null()) {
        if (!port->is_number()) {
            unreadable("apiPort");
        }
        const double number = port->get<double>();
        if (!std::isfinite(number) || std::abs(number) > 2147483647.0) {
            unreadable("apiPort");
        }
        c.apiPort = int(std::trunc(number));
    }
    c.routerId = text(map, "routerId");
    c.routerName = text(map, "routerName");
    if (const Json *comment = member(map, "commentTemplate"); comment && !comment->is_null()) {
        if (!comment->is_string()) {
            unreadable("commentTemplate");
        }
        c.commentTemplate = QString::fromStdString(comment->get<std::string>());
    }
    c.emailTemplate = text(map, "emailTemplate");
    c.usageMinutesBlank = flag(map, "usageMinutesBlank", true);
    c.noValidityMarker = flag(map, "noValidityMarker", false);
    c.cardIdPrefix = text(map, "cardIdPrefix", u"MO"_s);
    c.currency = text(map, "currency", u"ج"_s);
    c.networkName = text(map, "networkName");
    c.defaultTimeMode = text(map, "defaultTimeMode", u"usage"_s);
    return c;
}

mikrotik::RouterConnectionConfig RouterAccessCredentials::connection() const {
    mikrotik::RouterConnectionConfig config;
    config.host = host;
    config.user = username;
    config.password = password;
    config.tls = useTls;
    config.certSha256 = certSha256;
    config.apiCertSha256 = apiCertSha256;
    config.connectionMode = mikrotik::RouterConnectionModes::parse(mode);
    config.apiPort = apiPort;
    return config;
}

} // namespace tavix::admin_delivery
