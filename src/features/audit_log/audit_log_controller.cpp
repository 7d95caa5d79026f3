#include "features/audit_log/audit_log_controller.h"

#include "core/utils/app_exception.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavix::audit_log {

namespace {

AuditLogController::Source &source() {
    static AuditLogController::Source current = []() -> QCoro::Task<std::vector<AuditEntry>> {
        throw AppException(u"قاعدة البيانات لم تُفتح بعد"_s);
        co_return {};
    };
    return current;
}

} // namespace

AuditLogController::AuditLogController(QObject *parent)
    : QObject(parent) {
    reload();
}

void AuditLogController::setSource(Source next) {
    source() = std::move(next);
}

void AuditLogController::reload() {
    m_status = u"loading"_s;
    m_errorText.clear();
    m_errorDetails.clear();
    Q_EMIT changed();
    spawn(load(++m_generation), u"audit log"_s);
}

QCoro::Task<> AuditLogController::load(quint64 generation) {
    QPointer<AuditLogController> self(this);
    std::vector<AuditEntry> entries;
    std::exception_ptr failure;
    try {
        entries = co_await source()();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation) {
        co_return;
    }
    if (failure) {
        m_errorText = tavix::userErrorText(failure);
        m_errorDetails = tavix::errorDetails(failure).value_or(QString());
        m_status = u"error"_s;
    } else {
        if (entries.size() > size_t(recordLimit)) {
            entries.resize(size_t(recordLimit));
        }
        m_status = entries.empty() ? u"empty"_s : u"ready"_s;
        m_model.setEntries(std::move(entries));
    }
    Q_EMIT changed();
}

} // namespace tavix::audit_log
