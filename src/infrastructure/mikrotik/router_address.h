#pragma once

#include "core/utils/app_exception.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace tavix::mikrotik {

// What the user typed as a router address is not one. Not a router failure: the message says
// what to type instead.
class AddressFormatException : public AppException {
public:
    using AppException::AppException;
};

// A router address as the user types it: IPv4, host name or IPv6 (a zone such as %eth0 is
// kept), with an optional port; a pasted URL is tolerated.
class RouterAddress {
public:
    RouterAddress(QString host, std::optional<int> port)
        : m_host(std::move(host))
        , m_port(port) {}

    // Throws AddressFormatException with the Arabic reason.
    static RouterAddress parse(const QString &text);
    // parse(), with none for a format error (reported once to `onError` when given).
    static std::optional<RouterAddress> tryParse(const QString &text,
                                                 const std::function<void(const QString &)> &onError = {});

    const QString &host() const { return m_host; }
    std::optional<int> port() const { return m_port; }
    bool isIpv6() const { return m_host.contains(u':'); }
    // The host (IPv6 in brackets), then ":" and the port when one was given.
    QString normalized() const;
    QString toString() const { return normalized(); }
    // http(s)://host[:port]<path>[?query]
    QUrl uri(const QString &path, const QString &query, bool tls) const;

    bool operator==(const RouterAddress &) const = default;

private:
    QString m_host;
    std::optional<int> m_port;
};

} // namespace tavix::mikrotik
