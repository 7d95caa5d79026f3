/*
 * Stores each application failure's message together with a UTF-8 copy for what(), and turns any
 * exception pointer into console text: its message or what() when it has one, and otherwise the
 * demangled name of the thrown type.
 */
#include "core/utils/app_exception.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace tavix {

AppException::AppException(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toStdString()) {}

QString describeException(std::exception_ptr error) {
    if (!error) {
        return u"(no error)"_s;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Not a std::exception: it has no text of its own, only its type.
        const std::type_info *type = abi::__cxa_current_exception_type();
        if (!type) {
            return u"unknown exception"_s;
        }
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> name(
            abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
        // Uses the mangled name when demangling fails; the unique_ptr frees the demangled buffer.
        return u"exception of type "_s + QString::fromUtf8(status == 0 && name ? name.get() : type->name());
    }
}

} // namespace tavix
