#pragma once

#include "core/utils/app_exception.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace tavix::mikrotik {

// A router failure: an Arabic message for the user, an optional numeric code with its HTTP
// meaning (400 refused, 401 wrong login, 403 missing rights, 404 missing item) and, as a rule,
// the router's own text as details.
class MikroTikException : public AppException {
public:
    explicit MikroTikException(QString message, std::optional<int> code = std::nullopt,
                               std::optional<QString> details = std::nullopt);

    std::optional<int> code() const noexcept { return m_code; }
    const std::optional<QString> &details() const noexcept { return m_details; }

    // The console form: the message, the code in parentheses and the details after a colon.
    QString logText() const;
    const char *what() const noexcept override { return m_log.c_str(); }

private:
    std::optional<int> m_code;
    std::optional<QString> m_details;
    std::string m_log;
};

// Why a router could not be reached at all.
enum class RouterConnectFailure { timeout, unreachable, refused, tls, restUnavailable };

QString routerConnectFailureName(RouterConnectFailure kind);

// The router cannot be reached or does not serve the chosen protocol. The automatic client
// switches transport on this failure only.
class RouterConnectException : public MikroTikException {
public:
    RouterConnectException(RouterConnectFailure kind, QString message,
                           std::optional<QString> details = std::nullopt);
    // With the HTTP status of the reply that showed the failure (REST's "no REST here").
    RouterConnectException(RouterConnectFailure kind, QString message, std::optional<QString> details,
                           std::optional<int> code);
    RouterConnectFailure kind() const noexcept { return m_kind; }

private:
    RouterConnectFailure m_kind;
};

// Adding hotspot users stopped at an error after some users were added.
class PartialAddException : public MikroTikException {
public:
    PartialAddException(QStringList added, std::exception_ptr cause);
    const QStringList &added() const noexcept { return m_added; }

private:
    PartialAddException(QStringList added, std::pair<QString, std::optional<int>> cause);
    QStringList m_added;
};

// The text form of any error: the console form of a MikroTikException, the message of any
// other AppException, what() of a standard exception.
QString errorText(std::exception_ptr error);

// A copy of a router error that keeps its type (for reports that hold on to it), or null when
// the error is no MikroTikException.
std::shared_ptr<const MikroTikException> copyRouterError(const std::exception_ptr &error);

// The error as a MikroTikException (type kept), or null when it is of another kind. The pointer
// lives as long as `error` does: keep the exception_ptr in a variable, not a temporary.
const MikroTikException *asMikroTikException(const std::exception_ptr &error);

} // namespace tavix::mikrotik
