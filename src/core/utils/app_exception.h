#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tavix {

// Base of the system's typed failures. Each carries one Arabic message meant for the user;
// what() gives the same text as UTF-8 for the console.
class AppException : public std::exception {
public:
    explicit AppException(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The text of any caught exception for the console (not for the user: see userErrorText).
QString describeException(std::exception_ptr error);

} // namespace tavix
