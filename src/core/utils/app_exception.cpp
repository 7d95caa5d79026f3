#include "core/utils/app_exception.h"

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
        return u"unknown exception"_s;
    }
}

} // namespace tavix
