/*
 * Turns a caught exception into text for the user and, separately, into technical details.
 * Registered layer readers are asked first, then known core types map to their own or a fallback
 * message, then any std::exception whose text contains Arabic is shown as it is, and everything
 * else goes to the cloud layer's friendly text. errorDetails compares against userErrorText to
 * drop details that would only repeat it.
 */
#include "core/utils/error_text.h"

#include "core/cloud/account.h"
#include "core/security/lock_exceptions.h"
#include "core/utils/app_exception.h"
#include "core/utils/error_readers.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tavix {

namespace {
bool hasArabic(const QString &text) {
    for (const QChar c : text) {
        // This range is the basic Arabic Unicode block.
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) {
            return true;
        }
    }
    return false;
}

QString orInvalidValue(const QString &message) {
    // An empty message is replaced by the fixed invalid-value text.
    return message.isEmpty() ? u"قيمة غير صالحة"_s : message;
}

// The text of an exception that carries one; none for a thrown value that is not a
// std::exception (it only has a type, like an object without a text of its own).
std::optional<QString> ownText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &) {
        return describeException(error);
    } catch (...) {
        return std::nullopt;
    }
}
} // namespace

QString userErrorText(std::exception_ptr error) {
    if (!error) {
        // A null pointer skips the readers and the type checks, which need a thrown value to
        // rethrow.
        return cloud::friendlyError(error);
    }
    for (const ErrorReader &reader : errorReaders()) {
        if (std::optional<QString> text = reader.text(error)) {
            return *text;
        }
    }
    try {
        std::rethrow_exception(error);
    } catch (const security::EmergencyLockedException &e) {
        return e.message(); // the guest text for a guest refusal
    } catch (const cloud::AccountException &e) {
        return e.message();
    } catch (const StateError &e) {
        return e.message();
    } catch (const ArgumentError &e) {
        return orInvalidValue(e.message());
    } catch (const std::invalid_argument &e) {
        return orInvalidValue(QString::fromUtf8(e.what()));
    } catch (const std::out_of_range &e) {
        return orInvalidValue(QString::fromUtf8(e.what()));
    } catch (const std::length_error &e) {
        return orInvalidValue(QString::fromUtf8(e.what()));
    } catch (const std::domain_error &e) {
        return orInvalidValue(QString::fromUtf8(e.what()));
    } catch (const FormatError &e) {
        return e.message();
    } catch (...) {
    }
    if (std::optional<QString> text = ownText(error)) {
        // Example: "Exception: x" loses its first 11 characters, the length of that prefix,
        // leaving "x".
        if (text->startsWith(u"Exception: "_s)) {
            text = text->mid(11);
        }
        // The system's own failures carry Arabic messages.
        if (hasArabic(*text)) {
            return *text;
        }
    }
    // Text without Arabic, and thrown values that are not std::exception, end here.
    return cloud::friendlyError(error);
}

std::optional<QString> errorDetails(std::exception_ptr error) {
    std::optional<QString> own;
    for (const ErrorReader &reader : errorReaders()) {
        // The first reader that owns the error supplies the details; otherwise the console
        // description is used.
        own = reader.details(error);
        if (own) {
            break;
        }
    }
    QString raw = own ? *own : describeException(error);
    raw = raw.trimmed();
    // Details are dropped when they are empty or identical to what the user already sees.
    if (raw.isEmpty() || raw == userErrorText(error)) {
        return std::nullopt;
    }
    // Example: a 900-character text becomes its first 600 characters followed by an ellipsis.
    if (raw.size() > 600) {
        return raw.left(600) + QChar(0x2026);
    }
    return raw;
}

} // namespace tavix
