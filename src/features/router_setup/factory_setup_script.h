#pragma once

#include "features/router_setup/factory_setup_form.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tavix::router_setup {

// The public servers the setup script points a router to. They are settings; a stored value
// that is not a list of IPv4 addresses gives the defaults.
struct FactorySetupServers {
    static inline const QString dnsKey = QStringLiteral("factorySetup.dnsServers");
    static inline const QString ntpV6Key = QStringLiteral("factorySetup.ntpV6Servers");
    static inline const QStringList defaultDns{QStringLiteral("8.8.8.8"), QStringLiteral("1.1.1.1")};
    static inline const QStringList defaultNtpV6{QStringLiteral("216.239.35.0"), QStringLiteral("216.239.35.4")};

    QStringList dns = defaultDns;     // two resolvers
    QStringList ntpV6 = defaultNtpV6; // primary and secondary NTP of RouterOS 6

    // Two addresses out of the stored text ("a,b" or blanks); none unless both are IPv4 addresses.
    static std::optional<QStringList> parse(const QString &stored);
};

// The RouterOS script a router runs once after its configuration was reset: it names the router,
// builds the hotspot bridge, network, DHCP, DNS, NAT, hotspot, user profile, counters, firewall
// and the new login password. Every line is wrapped so that one failing step does not stop the
// rest; every text value enters through RouterOsSnippets::quote.
class FactorySetupScript {
public:
    static constexpr int version = 3;
    static inline const QString fileName = QStringLiteral("tavix-setup.rsc");
    static inline const QString bridge = QStringLiteral("bridge-hotspot");

    // Assumes a spec that passed validate().
    static QString build(const FactorySetupSpec &spec, bool onFlash, const QDateTime &generatedAt,
                         const FactorySetupServers &servers = {});

    // ":do { command } on-error={ :log error "tavix-setup: label failed" }"
    static QString safe(const QString &command, const QString &label);
    // The command compiled only when the line runs, skipped with a warning where the router lacks it.
    static QString runtime(const QString &command, const QString &label);
};

} // namespace tavix::router_setup
