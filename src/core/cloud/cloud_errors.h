#pragma once

// The failures that the cloud services and the native sign-in clients report, before the
// account layer words them for the user (friendlyError) or turns them into AccountException.

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace tavix::cloud {

// A failure reported by a cloud service (authentication or document store): the service's
// error code, such as "invalid-email" or "permission-denied" (a leading "auth/" or "firestore/"
// may come with it), and the service's own message when it gave one.
class CloudServiceException : public std::exception {
public:
    explicit CloudServiceException(QString code, std::optional<QString> message = std::nullopt);
    const QString &code() const { return m_code; }
    const std::optional<QString> &serviceMessage() const { return m_message; }
    // "<code>: <message>", for the console.
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_code;
    std::optional<QString> m_message;
    std::string m_text;
};

// A failure reported by a native sign-in client (the Google sign-in or Facebook login client):
// its code, and the message and details it gave.
class SignInPluginException : public std::exception {
public:
    explicit SignInPluginException(QString code, std::optional<QString> message = std::nullopt,
                                   std::optional<QString> details = std::nullopt);
    const QString &code() const { return m_code; }
    const std::optional<QString> &pluginMessage() const { return m_message; }
    const std::optional<QString> &details() const { return m_details; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_code;
    std::optional<QString> m_message;
    std::optional<QString> m_details;
    std::string m_text;
};

// One Arabic text for any failure of the account or network layer; never fails and is never
// empty.
QString friendlyError(std::exception_ptr error);

// A short code for any failure, shown to staff beside the text: an AccountException's code
// ("account" when it has none), a service's or sign-in client's code as given, otherwise the
// name of the failure's type.
QString errorCodeOf(std::exception_ptr error);

} // namespace tavix::cloud
