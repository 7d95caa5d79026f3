#pragma once

#include "features/audit_log/audit_entry.h"
#include "features/audit_log/audit_log_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace tavix::audit_log {

// The audit screen's state: loading, failed (with the error's texts), empty or the records.
// It reads the latest records when it opens and when the user asks to retry, never by itself.
class AuditLogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString errorDetails READ errorDetails NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
public:
    // The latest records, newest first.
    using Source = std::function<QCoro::Task<std::vector<AuditEntry>>()>;
    static constexpr int recordLimit = 100;

    explicit AuditLogController(QObject *parent = nullptr);

    // Where every audit screen reads its records.
    static void setSource(Source source);

    QString status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    QString errorDetails() const { return m_errorDetails; }
    QAbstractItemModel *model() { return &m_model; }

    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(quint64 generation);

    AuditLogModel m_model;
    QString m_status = QStringLiteral("loading");
    QString m_errorText;
    QString m_errorDetails;
    quint64 m_generation = 0;
};

} // namespace tavix::audit_log
