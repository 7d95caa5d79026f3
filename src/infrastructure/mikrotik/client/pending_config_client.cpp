/*
 * Fails each forwarded operation through its task: with the loading text while no error is held,
 * otherwise with the error text plus the message errorText derives from the held error.
 */
#include "infrastructure/mikrotik/client/pending_config_client.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

PendingConfigClient::PendingConfigClient(std::exception_ptr error)
    : m_error(std::move(error)) {}

QString PendingConfigClient::displayName() const {
    return m_error ? u"خطأ في الإعدادات"_s : u"جارٍ التحميل…"_s;
}

QCoro::Task<> PendingConfigClient::forward(Call, Step) {
    if (!m_error) {
        throw MikroTikException(loadingText);
    }
    throw MikroTikException(errorText, std::nullopt, tavix::mikrotik::errorText(m_error));
    // Makes forward a coroutine, so the throws above reach the caller through the returned task.
    co_return;
}

} // namespace tavix::mikrotik
