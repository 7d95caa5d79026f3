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

// An operation that is not valid in the current state (the database is not open yet, a schema
// step is missing, a transaction has already ended).
class StateError : public AppException {
public:
    using AppException::AppException;
};

// A value handed to an operation that it cannot take. The message may be empty: the user then
// reads a general "invalid value" text.
class ArgumentError : public AppException {
public:
    explicit ArgumentError(QString message = {})
        : AppException(std::move(message)) {}
};

// Text that cannot be read as the data it should hold.
class FormatError : public AppException {
public:
    using AppException::AppException;
};

// A wait that ran out of time (a network request, a reply that never came).
class TimeoutError : public AppException {
public:
    using AppException::AppException;
};

// A network that cannot be reached (no connection, a failed socket or HTTP client).
class NetworkError : public AppException {
public:
    using AppException::AppException;
};

// The text of any caught exception for the console (not for the user: see userErrorText).
QString describeException(std::exception_ptr error);

} // namespace tavix
