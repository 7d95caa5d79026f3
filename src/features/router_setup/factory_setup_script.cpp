#include "features/router_setup/factory_setup_script.h"

#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using tavix::mikrotik::RouterOsSnippets;
using tavix::mikrotik::VuvazuvScripts;

namespace tavix::router_setup {

namespace {

QString q(const QString &text) {
    return RouterOsSnippets::quote(text);
}

// A label inside the log message's string literal: escaped as quote() escapes, without its quotes.
QString inLiteral(const QString &label) {
    const QString quoted = q(label);
    return quoted.mid(1, quoted.size() - 2);
}

} // namespace

std::optional<QStringList> FactorySetupServers::parse(const QString &stored) {
    const QStringList parts = stored.split(QRegularExpression(u"[,\\s]+"_s), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    QStringList out;
    for (const QString &part : parts) {
        const std::optional<quint32> value = FactorySetupSpec::ipToInt(part);
        if (!value) {
            return std::nullopt;
        }
        out << FactorySetupSpec::intToIp(*value);
    }
    return out;
}

QString FactorySetupScript::safe(const QString &command, const QString &label) {
    return u":do { "_s + command + u" } on-error={ :log error \"tavix-setup: "_s + inLiteral(label) +
           u" failed\" }"_s;
}

QString FactorySetupScript::runtime(const QString &command, const QString &label) {
    return u":do { :local f [:parse "_s + q(command) + u"]; $f } on-error={ :log warning \"tavix-setup: "_s +
           inLiteral(label) + u" skipped\" }"_s;
}

QString FactorySetupScript::build(const FactorySetupSpec &spec, bool onFlash, const QDateTime &generatedAt,
                                  const FactorySetupServers &servers) {
    QStringList lines;
    const QString gateway = spec.gateway.trimmed();
    const QString prefix = QString::number(spec.prefix);

    lines << u"# Tavix Pro factory setup v"_s + QString::number(version) + u" - generated "_s +
                 generatedAt.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    lines << u"# Runs once after /system reset-configuration (run-after-reset). Do not edit."_s;
    lines << u":delay 15s"_s;
    lines << u":log info \"tavix-setup: start\""_s;
    lines << u":do { /system identity set name="_s + q(spec.identity.trimmed()) + u" } on-error={}"_s;
    lines << u":do { /system clock set time-zone-name="_s + q(spec.timeZone()) + u" } on-error={}"_s;
    lines << u":do { /interface bridge add name=bridge-hotspot comment=\"Tavix Pro hotspot\" } on-error={ :log error \"tavix-setup: bridge failed\" }"_s;
    lines << u":do { /interface ethernet set [find default-name=ether1] comment=\"INTERNET - Tavix Pro\" } on-error={}"_s;
    lines << u":foreach i in=[/interface ethernet find] do={"_s;
    lines << u"  :local n [/interface ethernet get $i name]"_s;
    lines << u"  :if ($n != \"ether1\") do={"_s;
    lines << u"    :do { /interface bridge port add bridge=bridge-hotspot interface=$n } on-error={}"_s;
    lines << u"    :do { /interface ethernet set $i name=($n . \"-hotspot\") comment=\"HOTSPOT - Tavix Pro\" } on-error={}"_s;
    lines << u"  }"_s;
    lines << u"}"_s;

    const QString ssid = spec.ssid.trimmed();
    if (!ssid.isEmpty()) {
        const QStringList newMenus{u"wifi"_s, u"wifiwave2"_s};
        for (const QString &menu : newMenus) {
            lines << runtime(u":foreach w in=[/interface "_s + menu + u" find] do={ :do { /interface "_s + menu +
                                 u" set $w configuration.mode=ap configuration.ssid="_s + q(ssid) +
                                 u" comment=\"WIFI HOTSPOT - Tavix Pro\" disabled=no; /interface bridge port add bridge="_s +
                                 bridge + u" interface=[/interface "_s + menu + u" get $w name] } on-error={} }"_s,
                             menu);
        }
        lines << runtime(u":foreach w in=[/interface wireless find] do={ :do { /interface wireless set $w mode=ap-bridge ssid="_s +
                             q(ssid) +
                             u" comment=\"WIFI HOTSPOT - Tavix Pro\" disabled=no; /interface bridge port add bridge="_s +
                             bridge + u" interface=[/interface wireless get $w name] } on-error={} }"_s,
                         u"wireless"_s);
        const int frequency = spec.channel > 0 ? 2407 + 5 * spec.channel : 0;
        for (const QString &menu : newMenus) {
            const QString loop = u":foreach w in=[/interface "_s + menu + u" find] do={ :do { /interface "_s + menu;
            lines << runtime(loop + u" set $w configuration.country=Sudan } on-error={} }"_s, menu + u"-country"_s);
            if (frequency > 0) {
                lines << runtime(loop + u" set $w channel.frequency="_s + QString::number(frequency) +
                                     u" } on-error={} }"_s,
                                 menu + u"-channel"_s);
            }
        }
        lines << runtime(u":foreach w in=[/interface wireless find] do={ :do { /interface wireless set $w country=sudan } on-error={} }"_s,
                         u"wireless-country"_s);
        if (frequency > 0) {
            lines << runtime(u":foreach w in=[/interface wireless find] do={ :do { /interface wireless set $w frequency="_s +
                                 QString::number(frequency) + u" } on-error={} }"_s,
                             u"wireless-channel"_s);
        }
    }

    lines << u":do { /ip dhcp-client add interface=ether1 disabled=no comment=\"Tavix Pro internet\" } on-error={ :log error \"tavix-setup: dhcp-client failed\" }"_s;
    lines << safe(u"/ip address add address="_s + gateway + u'/' + prefix + u" interface="_s + bridge +
                      u" comment=\"Tavix Pro hotspot\""_s,
                  u"address"_s);
    lines << safe(u"/ip pool add name=hs-pool ranges="_s + spec.poolRanges(), u"pool"_s);
    lines << u":do { /ip dhcp-server add name=hs-dhcp interface=bridge-hotspot address-pool=hs-pool lease-time=30m disabled=no } on-error={ :log error \"tavix-setup: dhcp-server failed\" }"_s;
    lines << safe(u"/ip dhcp-server network add address="_s + spec.network() + u'/' + prefix + u" gateway="_s +
                      gateway + u" dns-server="_s + gateway,
                  u"dhcp-network"_s);
    lines << u":do { /ip dns set servers="_s + servers.dns.join(u',') +
                 u" allow-remote-requests=yes } on-error={ :log error \"tavix-setup: dns failed\" }"_s;
    lines << u":do { /ip firewall nat add chain=srcnat out-interface=ether1 action=masquerade comment=\"Tavix Pro internet\" } on-error={ :log error \"tavix-setup: nat failed\" }"_s;
    lines << safe(u"/ip hotspot profile add name=hsprof-tavix hotspot-address="_s + gateway + u" dns-name="_s +
                      q(spec.dnsName.trimmed()) + u" html-directory="_s +
                      (onFlash ? u"flash/hotspot"_s : u"hotspot"_s) +
                      u" login-by=cookie,http-chap,http-pap,mac-cookie http-cookie-lifetime=3d"_s,
                  u"hotspot-profile"_s);
    lines << u":do { /ip hotspot add name=hotspot1 interface=bridge-hotspot address-pool=hs-pool profile=hsprof-tavix disabled=no } on-error={ :log error \"tavix-setup: hotspot failed\" }"_s;
    lines << safe(u"/ip hotspot user profile set [find default=yes] shared-users=1 keepalive-timeout=2m status-autorefresh=1m add-mac-cookie=yes mac-cookie-timeout=3d on-login="_s +
                      q(VuvazuvScripts::onLogin()),
                  u"user-profile"_s);
    // The codes come from a setting that a restored backup may carry: quoted like every other
    // text, so no code can become script of its own after the reset.
    for (const QString &code : spec.recoveryCodes) {
        lines << safe(u"/ip hotspot user add name="_s + q(code) + u" password="_s + q(code) +
                          u" limit-uptime=1d comment=\"Tavix Pro recovery card\""_s,
                      u"recovery-"_s + code);
    }
    static const QRegularExpression macPattern(u"^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"_s);
    const QString mac = spec.adminMac.value_or(QString()).trimmed();
    if (macPattern.match(mac).hasMatch()) {
        lines << safe(u"/ip hotspot ip-binding add mac-address="_s + mac +
                          u" type=bypassed comment=\"Tavix Pro admin device\""_s,
                      u"admin-bypass"_s);
    }
    lines << runtime(u"/system ntp client set enabled=yes servers="_s + mikrotik::ClientRules::ntpServers.join(u','),
                     u"ntp-v7"_s);
    lines << runtime(u"/system ntp client set enabled=yes primary-ntp="_s + servers.ntpV6.value(0) +
                         u" secondary-ntp="_s + servers.ntpV6.value(1),
                     u"ntp-v6"_s);
    lines << safe(u"/system scheduler add name="_s + VuvazuvScripts::timeCounterName +
                      u" interval=1m start-time=startup policy="_s + VuvazuvScripts::policy + u" comment=\""_s +
                      VuvazuvScripts::timeCounterComment + u"\" on-event="_s + q(VuvazuvScripts::timeCounter()),
                  u"time-counter"_s);
    lines << safe(u"/system scheduler add name="_s + VuvazuvScripts::dataCounterName +
                      u" interval=1m start-time=startup policy="_s + VuvazuvScripts::policy + u" comment=\""_s +
                      VuvazuvScripts::dataCounterComment + u"\" on-event="_s + q(VuvazuvScripts::dataCounter()),
                  u"data-counter"_s);
    lines << u":do { /ip firewall filter add chain=pre-hs-input protocol=tcp dst-port=8728,8729,8291,21 action=accept comment=\"Tavix Pro admin access\" } on-error={ :log error \"tavix-setup: admin-access failed\" }"_s;
    lines << u":do { /ip firewall filter add chain=input connection-state=established,related action=accept comment=\"Tavix Pro wan\" } on-error={ :log error \"tavix-setup: wan-established failed\" }"_s;
    lines << u":do { /ip firewall filter add chain=input in-interface=ether1 protocol=icmp action=accept comment=\"Tavix Pro wan\" } on-error={ :log error \"tavix-setup: wan-icmp failed\" }"_s;
    if (spec.remoteAccess) {
        lines << u":do { /ip firewall filter add chain=input in-interface=ether1 protocol=tcp dst-port=8729,8291 action=accept comment=\"Tavix Pro remote access\" } on-error={ :log error \"tavix-setup: wan-remote failed\" }"_s;
    }
    lines << u":do { /ip firewall filter add chain=input in-interface=ether1 action=drop comment=\"Tavix Pro wan\" } on-error={ :log error \"tavix-setup: wan-drop failed\" }"_s;
    if (spec.antiTethering) {
        lines << u":do { /ip firewall mangle add chain=postrouting out-interface=bridge-hotspot action=change-ttl new-ttl=set:1 passthrough=no comment=\"ZRQ:anti-tethering-ttl\" } on-error={ :log error \"tavix-setup: ttl failed\" }"_s;
    }
    if (!spec.newPassword.isEmpty()) {
        lines << safe(u"/user set [find name="_s + q(spec.loginUser) + u"] password="_s + q(spec.newPassword),
                      u"password"_s);
    }
    lines << u":do { /ip service set api disabled=no } on-error={}"_s;
    lines << u":log info \"tavix-setup: done\""_s;
    return lines.join(u'\n') + u'\n';
}

} // namespace tavix::router_setup
