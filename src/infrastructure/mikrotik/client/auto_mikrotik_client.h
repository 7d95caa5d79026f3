#pragma once

#include "infrastructure/mikrotik/client/forwarding_client.h"
#include "infrastructure/mikrotik/client/router_connection.h"

#include <QMap>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::mikrotik {

// The client of the automatic connection mode: it owns an API client and a REST client for the
// same router (each made on first use), runs every operation on the transport that works,
// prefers the API, switches after the second connection failure in a row of the current
// transport, and reports each newly settled transport. Only RouterConnectException counts as a
// connection failure; every other error reaches the caller unchanged.
//
// Only an operation the operation table marks safe to repeat is run again on the other
// transport within the same call. Any other operation fails with its connection error and the
// next one detects afresh: a write whose answer was lost may have reached the router already,
// and running it again could make it twice (a user or a script added twice).
class AutoMikroTikClient final : public ForwardingMikroTikClient {
public:
    using Factory = std::function<std::shared_ptr<MikroTikClient>()>;
    using Mode = RouterConnectionMode;

    AutoMikroTikClient(QString displayName, Factory api, Factory rest, std::optional<Mode> detectedMode,
                       std::function<void(Mode)> onModeDetected = {});
    ~AutoMikroTikClient() override;

    // The transport operations run on; none until one answered (or after both failed).
    std::optional<Mode> currentMode() const { return m_current; }
    // The client of the current mode, or null.
    std::shared_ptr<MikroTikClient> activeClient() const;
    // The client of a transport once it has been made, or null.
    std::shared_ptr<MikroTikClient> clientOf(Mode mode) const {
        return mode == Mode::rest ? m_rest : mode == Mode::api ? m_api : nullptr;
    }

    bool isDemo() const override { return false; }
    QString displayName() const override { return m_displayName; }
    void close() override;

protected:
    QCoro::Task<> forward(Call call, Step step) override;

private:
    QCoro::Task<> call(Step step, bool repeatSafe);
    QCoro::Task<> detect(Step step, QList<Mode> modes, QMap<Mode, std::exception_ptr> errors);
    QCoro::Task<> probeApi();
    std::shared_ptr<MikroTikClient> clientFor(Mode mode);
    void settle(Mode mode);

    QString m_displayName;
    Factory m_apiFactory;
    Factory m_restFactory;
    std::function<void(Mode)> m_onModeDetected;
    std::shared_ptr<MikroTikClient> m_api;
    std::shared_ptr<MikroTikClient> m_rest;
    std::optional<Mode> m_current;
    std::optional<Mode> m_reported;
    bool m_closed = false;
    bool m_apiProbed = false;
    int m_failures = 0;
};

// The two-line error when neither transport connected (or the one recorded error).
MikroTikException combinedConnectError(const QMap<RouterConnectionMode, std::exception_ptr> &errors);

} // namespace tavix::mikrotik
