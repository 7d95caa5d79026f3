// The simulated router's system, network and firewall menus, and the commands that are more
// than print, add, set and remove on a menu.

#include "router_sim.h"

#include "infrastructure/mikrotik/net/hashes.h"

using namespace Qt::StringLiterals;

namespace tavix::routersim {

namespace {

// Builds a reply of exactly one sentence: "!done" followed by any given attribute words, for
// example {"!done", "=ret=x"}.
QList<QStringList> done(const QStringList &attributes = {}) {
    QStringList words{u"!done"_s};
    words << attributes;
    return {words};
}

// Builds a two-sentence error reply: a "!trap" sentence carrying the message, then a bare "!done"
// that ends the reply.
QList<QStringList> failure(const QString &message) {
    return {{u"!trap"_s, u"=message="_s + message}, {u"!done"_s}};
}

} // namespace

void RouterSim::installSystemMenus() {
    // Fills a menu only when its path is not yet in m_menus, so rows placed earlier by a test
    // survive calling this again.
    auto seed = [this](const QString &path, const QList<TextRow> &rows) {
        if (m_menus.contains(path)) {
            return;
        }
        // Creates the path's entry even when rows is empty, so the menu exists and answers with no
        // rows instead of being missing.
        m_menus[path];
        for (const TextRow &row : rows) {
            addRow(path, row);
        }
    };
    seed(u"/system/clock"_s, {{{u"date"_s, u"2026-12-15"_s},
                               {u"time"_s, u"10:00:00"_s},
                               {u"gmt-offset"_s, u"+00:00"_s},
                               {u"time-zone-name"_s, u"UTC"_s},
                               {u"time-zone-autodetect"_s, u"true"_s}}});
    seed(u"/system/ntp/client"_s, {{{u"enabled"_s, u"false"_s}, {u"servers"_s, QString()}}});
    seed(u"/ip/cloud"_s, {{{u"ddns-enabled"_s, u"false"_s}}});
    seed(u"/ip/dns"_s, {{{u"allow-remote-requests"_s, u"true"_s}}});
    seed(u"/ip/service"_s,
         {{{u"name"_s, u"api"_s}, {u"port"_s, u"8728"_s}, {u"disabled"_s, u"false"_s}},
          {{u"name"_s, u"api-ssl"_s}, {u"port"_s, u"8729"_s}, {u"disabled"_s, u"true"_s}, {u"certificate"_s, u"none"_s}},
          {{u"name"_s, u"www"_s}, {u"port"_s, u"80"_s}, {u"disabled"_s, u"false"_s}},
          {{u"name"_s, u"www-ssl"_s}, {u"port"_s, u"443"_s}, {u"disabled"_s, u"true"_s}, {u"certificate"_s, u"none"_s}},
          {{u"name"_s, u"winbox"_s}, {u"port"_s, u"8291"_s}, {u"disabled"_s, u"false"_s}}});
    seed(u"/user"_s, {{{u"name"_s, u"admin"_s}, {u"group"_s, u"full"_s}, {u"disabled"_s, u"false"_s}}});
    // The built-in groups as RouterOS 7 lists them, and two made by hand that lack what the
    // application needs: one denies policy and ftp, one simply does not name ftp.
    seed(u"/user/group"_s,
         {{{u"name"_s, u"read"_s},
           {u"policy"_s, u"local,telnet,ssh,read,test,winbox,password,web,sniff,api,romon,rest-api,!ftp,!reboot,"
                         u"!write,!policy,!sensitive"_s}},
          {{u"name"_s, u"write"_s},
           {u"policy"_s, u"local,telnet,ssh,reboot,read,write,test,winbox,password,web,sniff,api,romon,rest-api,"
                         u"!ftp,!policy,!sensitive"_s}},
          {{u"name"_s, u"full"_s},
           {u"policy"_s, u"local,telnet,ssh,ftp,reboot,read,write,policy,test,winbox,password,web,sniff,sensitive,"
                         u"api,romon,rest-api"_s}},
          {{u"name"_s, u"operators"_s}, {u"policy"_s, u"read,write,api,test,rest-api,!policy,!ftp,!password"_s}},
          {{u"name"_s, u"scripts"_s}, {u"policy"_s, u"read,write,api,policy,test,rest-api"_s}}});
    // RouterOS 7.13+: every feature the application needs is on until a seed or a test says not.
    seed(u"/system/device-mode"_s,
         {{{u"mode"_s, u"enterprise"_s},
           {u"scheduler"_s, u"yes"_s},
           {u"socks"_s, u"yes"_s},
           {u"fetch"_s, u"yes"_s},
           {u"pptp"_s, u"yes"_s},
           {u"l2tp"_s, u"yes"_s},
           {u"bandwidth-test"_s, u"yes"_s},
           {u"traffic-gen"_s, u"no"_s},
           {u"sniffer"_s, u"yes"_s},
           {u"ipsec"_s, u"yes"_s},
           {u"romon"_s, u"yes"_s},
           {u"proxy"_s, u"yes"_s},
           {u"hotspot"_s, u"yes"_s},
           {u"smb"_s, u"yes"_s},
           {u"email"_s, u"yes"_s},
           {u"zerotier"_s, u"yes"_s},
           {u"container"_s, u"no"_s}}});
    // These menus start empty but must exist so that print, add and the commands below find them.
    for (const QString &path :
         {u"/certificate"_s, u"/user/active"_s, u"/ip/arp"_s, u"/ip/address"_s, u"/ip/firewall/filter"_s,
          u"/ip/firewall/mangle"_s, u"/ip/firewall/connection"_s, u"/ip/dns/static"_s, u"/ip/dns/cache"_s,
          u"/ip/hotspot/ip-binding"_s, u"/ip/hotspot"_s, u"/ip/hotspot/profile"_s, u"/ip/pool"_s,
          u"/ip/dhcp-server/lease"_s, u"/ip/dhcp-client"_s, u"/interface"_s, u"/system/script"_s,
          u"/system/scheduler"_s, u"/file"_s, u"/log"_s}) {
        seed(path, {});
    }

    // Returns a pointer into m_menus to the first row whose key equals value, or nullptr. Indexing
    // with [] adds an empty menu for an unknown path. The pointer stays usable only while that
    // menu's row list is unchanged.
    auto rowOf = [this](const QString &path, const QString &key, const QString &value) -> TextRow * {
        for (TextRow &row : m_menus[path]) {
            if (row.value(key) == value) {
                return &row;
            }
        }
        return nullptr;
    };

    // RouterOS 7.13+: a piece of a file, counted in bytes.
    onCommand(u"/file/read"_s, [this, rowOf](const TextRow &a, const QStringList &) {
        const TextRow *file = rowOf(u"/file"_s, u"name"_s, a.value(u"file"_s));
        if (!file) {
            return failure(u"no such file"_s);
        }
        const QByteArray bytes = file->value(u"contents"_s).toUtf8();
        // A missing offset reads as 0 and a missing chunk-size as 4096. For 10 bytes of contents
        // with offset 8, mid yields the last 2 bytes; an offset at or past the end yields empty
        // data but still succeeds.
        const qsizetype offset = a.value(u"offset"_s).toLongLong();
        const qsizetype size = a.value(u"chunk-size"_s, u"4096"_s).toLongLong();
        QList<QStringList> reply;
        reply << QStringList{u"!re"_s, u"=data="_s + QString::fromUtf8(bytes.mid(offset, size))};
        reply << QStringList{u"!done"_s};
        return reply;
    });
    // Only checks that a script with that .id exists; nothing is run and no state changes.
    onCommand(u"/system/script/run"_s, [rowOf](const TextRow &a, const QStringList &) {
        return rowOf(u"/system/script"_s, u".id"_s, a.value(u".id"_s)) ? done() : failure(u"no such item"_s);
    });
    onCommand(u"/system/backup/save"_s, [this](const TextRow &a, const QStringList &) {
        // Each save adds a new row, even for a name already saved. Encrypted is "yes" whenever a
        // password attribute is present, even an empty one.
        addRow(u"/file"_s, {{u"name"_s, a.value(u"name"_s) + u".backup"_s},
                            {u"type"_s, u"backup"_s},
                            {u"size"_s, u"24576"_s},
                            {u"encrypted"_s, a.contains(u"password"_s) ? u"yes"_s : u"no"_s}});
        return done();
    });
    // Signing ends at once: the certificate gets its fingerprint.
    onCommand(u"/certificate/sign"_s, [rowOf](const TextRow &a, const QStringList &) {
        TextRow *certificate = rowOf(u"/certificate"_s, u".id"_s, a.value(u".id"_s));
        if (!certificate) {
            return failure(u"no such item"_s);
        }
        // The fingerprint is the hex MD5 of the certificate's name, so two certificates with the
        // same name get the same fingerprint.
        certificate->insert(u"fingerprint"_s,
                            mikrotik::net::hexOf(mikrotik::net::md5(certificate->value(u"name"_s).toUtf8())));
        return done();
    });
    // Each print after an update is one look at the button: the press comes at the print the
    // script names, and a late refusal answers the held update at its own print.
    onCommand(u"/system/device-mode/print"_s, [this](const TextRow &a, const QStringList &q) {
        // Polls count only while an update is pending. The late refusal is tested first, so it
        // wins when both thresholds are reached. For example, with lateRefusalAfterPolls 2 and
        // confirmAfterPolls 3, the second print answers the held update with a trap. A
        // confirmAfterPolls of 0 never confirms.
        if (m_deviceModePending) {
            ++m_deviceModePolls;
            const DeviceModeScript &script = m_deviceMode;
            if (!script.lateRefusal.isEmpty() && m_deviceModePolls >= script.lateRefusalAfterPolls) {
                m_deviceModePending.reset();
                answerHeld(failure(script.lateRefusal));
            } else if (script.confirmAfterPolls > 0 && m_deviceModePolls >= script.confirmAfterPolls) {
                QList<TextRow> &rows = menu(u"/system/device-mode"_s);
                if (!rows.isEmpty()) {
                    // Confirmation writes "yes" for every pending flag into the menu's first row,
                    // then clears the pending update so later prints stop counting.
                    for (const QString &flag : *m_deviceModePending) {
                        rows.first().insert(flag, u"yes"_s);
                    }
                }
                m_deviceModePending.reset();
                answerHeld(done());
            }
        }
        // The print is answered after the pending update is handled, so the print that confirms
        // already shows the new flags.
        return menuCommand(u"/system/device-mode"_s, u"print"_s, a, q);
    });
    onCommand(u"/system/device-mode/update"_s, [this](const TextRow &a, const QStringList &) {
        // Counts every update, refused ones included.
        ++m_deviceModeUpdates;
        // A scripted refusal answers at once and leaves any already pending update and its poll
        // count untouched.
        if (!m_deviceMode.refusal.isEmpty()) {
            return failure(m_deviceMode.refusal);
        }
        QStringList flags;
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            // Keeps only keys set to "yes" or "true" and skips ".id"-style keys. A value of "no"
            // is ignored, so an update can only turn features on.
            if (!it.key().startsWith(u'.') && (it.value() == u"yes"_s || it.value() == u"true"_s)) {
                flags << it.key();
            }
        }
        // A new update replaces any pending one and restarts the poll count at zero.
        m_deviceModePending = flags;
        m_deviceModePolls = 0;
        // Unless the script answers at once, the reply is held and later answered through
        // answerHeld by the print that confirms or refuses it.
        return m_deviceMode.answerAtOnce ? done() : held();
    });
    // These commands change no state; each simply succeeds.
    for (const QString &command : {u"/ip/dns/cache/flush"_s, u"/system/reboot"_s, u"/system/reset-configuration"_s}) {
        onCommand(command, [](const TextRow &, const QStringList &) { return done(); });
    }
}

} // namespace tavix::routersim
