#pragma once

#include "core/settings/card_time_mode.h"
#include "infrastructure/mikrotik/client/router_connection.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::state {
class ProviderContainer;
}

namespace tavix::settings_screen {

using mikrotik::RouterConnectionMode;

// What the settings page edits, as plain values: the texts of its fields, the connection flags,
// what was loaded and saved, and what the last successful connection test learnt.
struct SettingsForm {
    // The editable texts, in the order the snapshot lists them.
    QString host;
    QString user = QStringLiteral("admin");
    QString password;
    QString networkName;
    QString phone;
    QString currency = QStringLiteral("ج");
    QString cardPrefix = QStringLiteral("MO");
    QString operatorName = QStringLiteral("admin");
    QString lowStock;
    QString apiPort;
    QString deleteDays;

    bool tls = false;
    RouterConnectionMode connectionMode = RouterConnectionMode::automatic;
    CardTimeMode defaultTimeMode = CardTimeMode::Usage;

    QString savedHost;
    QString savedSignature;
    QString savedSnapshot;
    QString loadedRestPin;
    QString loadedApiPin;

    // Learnt by the last successful connection test.
    std::optional<QString> testedSignature;
    std::optional<RouterConnectionMode> detectedMode;
    std::optional<QString> observedFingerprint;

    QStringList fields() const;
    // The fields, then the TLS flag, the connection mode and the default time mode, joined with "|~|".
    QString snapshot() const;
    // host|tls|trimmed API port|mode: one connection set-up.
    static QString signatureOf(const QString &host, bool tls, const QString &apiPort, RouterConnectionMode mode);
    QString signature(const QString &host) const { return signatureOf(host, tls, apiPort, connectionMode); }
    bool sameHost(const QString &host) const { return host == savedHost.trimmed(); }
    bool apiPortInvalid() const;
    // The trimmed host, empty or normalised; none (and the parser's message in `error`) when it
    // does not parse.
    std::optional<QString> normalizedHost(QString *error = nullptr) const;
    bool formValid() const;
    // The API client connects to the API port alone, so in API mode a port typed after the host
    // ("192.168.88.1:8729") is the API's: with the API port field empty it moves there and the
    // bare host stays. REST and automatic keep it in the host, where it is the web port, and a
    // pasted web address keeps its port too. Whether anything moved.
    bool takeApiPortFromHost();
    // The stored connection mode as the page reads it: automatic when blank or unknown.
    static RouterConnectionMode modeFromStored(const std::optional<QString> &stored);
    // "5", "+5", "-5": a whole number in ASCII digits with an optional sign.
    static std::optional<int> parseAsciiInt(const QString &text);
};

// Stores the form in the order the page saves it: the connection (host, user, password, TLS,
// mode, API port), the cloud copy (`pushCloud`, started and not awaited), the certificate pins,
// the detected mode, the network identity, card prefix, operator, thresholds and default time
// mode, the audit record, and finally the providers that read these settings are invalidated.
// Each store is awaited before the next; a failure stops there (what was stored stays).
QCoro::Task<> writeSettings(state::ProviderContainer &container, std::shared_ptr<const SettingsForm> values, QString host,
                            std::function<void()> pushCloud);

} // namespace tavix::settings_screen
