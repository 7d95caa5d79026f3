#include "infrastructure/mikrotik/router_specs.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

RouterFields HotspotProfileSpec::toRouterFields(bool update) const {
    RouterFields fields;
    fields.append({u"name"_s, name});
    if (onLoginOnly) {
        fields.append({u"on-login"_s, onLogin.value_or(QString())});
        return fields;
    }
    fields.append({u"shared-users"_s, sharedUsers <= 0 ? u"unlimited"_s : QString::number(sharedUsers)});
    auto optional = [&](const QString &key, const QString &value, const QString &whenEmpty) {
        const QString trimmed = value.trimmed();
        if (update || !trimmed.isEmpty()) {
            fields.append({key, trimmed.isEmpty() ? whenEmpty : trimmed});
        }
    };
    optional(u"rate-limit"_s, rateLimit, QString());
    optional(u"session-timeout"_s, sessionTimeout, u"0s"_s);
    optional(u"idle-timeout"_s, idleTimeout, u"none"_s);
    optional(u"keepalive-timeout"_s, keepaliveTimeout, u"none"_s);
    if (!macCookieTimeout.trimmed().isEmpty()) {
        fields.append({u"mac-cookie-timeout"_s, macCookieTimeout.trimmed()});
    }
    if (addMacCookie) {
        fields.append({u"add-mac-cookie"_s, *addMacCookie ? u"yes"_s : u"no"_s});
    }
    if (addressPool) {
        const QString pool = addressPool->trimmed();
        fields.append({u"address-pool"_s, pool.isEmpty() ? u"none"_s : pool});
    }
    if (onLogin) {
        fields.append({u"on-login"_s, *onLogin});
    }
    return fields;
}

} // namespace tavix::mikrotik
