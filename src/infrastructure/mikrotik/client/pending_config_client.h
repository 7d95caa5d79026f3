#pragma once

#include "infrastructure/mikrotik/client/forwarding_client.h"

#include <QString>
#include <exception>

namespace tavix::mikrotik {

// Stands in for the router client while the router settings load, or after they failed to
// load: every operation fails, through its task, with a text that says which.
class PendingConfigClient final : public ForwardingMikroTikClient {
public:
    static inline const QString loadingText = QStringLiteral("جارٍ تحميل إعدادات الراوتر…");
    static inline const QString errorText = QStringLiteral("تعذر تحميل إعدادات الراوتر — افتح الإعدادات وأعد الحفظ");

    // The loading form when `error` is null.
    explicit PendingConfigClient(std::exception_ptr error = nullptr);

    bool isLoading() const { return !m_error; }
    const std::exception_ptr &error() const { return m_error; }

    bool isDemo() const override { return false; }
    QString displayName() const override;
    void close() override {}

protected:
    QCoro::Task<> forward(Call call, Step step) override;

private:
    std::exception_ptr m_error;
};

} // namespace tavix::mikrotik
