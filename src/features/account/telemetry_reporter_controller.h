#pragma once

#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tavix::account {

// Writes the account's status record (build number, operating system, network name, and the
// connected router's board and RouterOS version) into its profile: once after the first frame
// without router fields, then for each connected status of a real router, at once when its
// board or version differ from the last report and otherwise at most every ten minutes.
class TelemetryReporterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    explicit TelemetryReporterController(QObject *parent = nullptr);
    explicit TelemetryReporterController(state::ProviderContainer &container, QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // The operating system's product name and version, as the system reports them.
    static QString deviceInfo();
    // One attempt; reports only when due (see the class comment).
    void send(const QString &board = {}, const QString &version = {});

Q_SIGNALS:
    void viewChanged();

private:
    void attach(state::ProviderContainer *container);
    void onStatus();
    static QCoro::Task<> report(QPointer<TelemetryReporterController> self, QString uid, QString board,
                                QString version);

    QPointer<state::ProviderContainer> m_container;
    QPointer<QQuickItem> m_view;
    std::shared_ptr<AppClock> m_clock;
    std::optional<state::Subscription> m_subscription;
    QString m_lastKey;
    std::optional<QDateTime> m_lastSentAt;
};

} // namespace tavix::account
