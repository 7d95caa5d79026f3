#include "infrastructure/mikrotik/mikrotik_exception.h"

#include "core/utils/error_readers.h"
#include "infrastructure/mikrotik/router_text.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

MikroTikException::MikroTikException(QString message, std::optional<int> code, std::optional<QString> details)
    : AppException(std::move(message))
    , m_code(code)
    , m_details(std::move(details))
    , m_log(logText().toStdString()) {}

QString MikroTikException::logText() const {
    QString text = message();
    if (m_code) {
        text += u" ("_s + QString::number(*m_code) + u')';
    }
    if (m_details && !m_details->isEmpty()) {
        text += u": "_s + *m_details;
    }
    return text;
}

QString routerConnectFailureName(RouterConnectFailure kind) {
    switch (kind) {
    case RouterConnectFailure::timeout:
        return u"timeout"_s;
    case RouterConnectFailure::unreachable:
        return u"unreachable"_s;
    case RouterConnectFailure::refused:
        return u"refused"_s;
    case RouterConnectFailure::tls:
        return u"tls"_s;
    case RouterConnectFailure::restUnavailable:
        return u"restUnavailable"_s;
    }
    return {};
}

RouterConnectException::RouterConnectException(RouterConnectFailure kind, QString message,
                                               std::optional<QString> details)
    : MikroTikException(std::move(message), std::nullopt, std::move(details))
    , m_kind(kind) {}

RouterConnectException::RouterConnectException(RouterConnectFailure kind, QString message,
                                               std::optional<QString> details, std::optional<int> code)
    : MikroTikException(std::move(message), code, std::move(details))
    , m_kind(kind) {}

namespace {

std::pair<QString, std::optional<int>> causeOf(const std::exception_ptr &cause) {
    if (const auto *router = asMikroTikException(cause)) {
        return {router->message(), router->code()};
    }
    return {errorText(cause), std::nullopt};
}

} // namespace

PartialAddException::PartialAddException(QStringList added, std::exception_ptr cause)
    : PartialAddException(std::move(added), causeOf(cause)) {}

PartialAddException::PartialAddException(QStringList added, std::pair<QString, std::optional<int>> cause)
    : MikroTikException(u"أُضيف "_s + QString::number(added.size()) + u" مستخدماً فقط — "_s + cause.first,
                        cause.second)
    , m_added(std::move(added)) {}

QString errorText(std::exception_ptr error) {
    if (const auto *router = asMikroTikException(error)) {
        return router->logText();
    }
    return describeException(error);
}

const MikroTikException *asMikroTikException(const std::exception_ptr &error) {
    if (!error) {
        return nullptr;
    }
    try {
        std::rethrow_exception(error);
    } catch (const MikroTikException &e) {
        return &e;
    } catch (...) {
    }
    return nullptr;
}

std::shared_ptr<const MikroTikException> copyRouterError(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const PartialAddException &e) {
        return std::make_shared<PartialAddException>(e);
    } catch (const RouterConnectException &e) {
        return std::make_shared<RouterConnectException>(e);
    } catch (const MikroTikException &e) {
        return std::make_shared<MikroTikException>(e);
    } catch (...) {
    }
    return nullptr;
}

namespace {
// A router failure reads as its router text wherever the application shows an error, with the
// router's own words as the details.
const ErrorReaderRegistration routerErrors{ErrorReader{
    .text = [](const std::exception_ptr &error) -> std::optional<QString> {
        if (!asMikroTikException(error)) {
            return std::nullopt;
        }
        return routerErrorText(error);
    },
    .details = [](const std::exception_ptr &error) -> std::optional<QString> {
        const MikroTikException *router = asMikroTikException(error);
        if (!router) {
            return std::nullopt;
        }
        return router->details().value_or(QString());
    },
}};
} // namespace

} // namespace tavix::mikrotik
