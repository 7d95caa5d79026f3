#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavix::router_setup {

// The dashboard's one-tap setup card: hidden while the router lacks nothing, else the status
// pill and, after the confirmation, the run with its current step.
class RouterSetupCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(bool pillWarning READ pillWarning NOTIFY changed)
    Q_PROPERTY(QString dialogText READ dialogText CONSTANT)
public:
    static inline const QString idleSubtitle =
        QStringLiteral("ضغطة واحدة: العدّادات والسكربتات و5 بروفايلات — ليعمل كل كارت وينتهي في وقته");

    explicit RouterSetupCardController(QObject *parent = nullptr);
    explicit RouterSetupCardController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RouterSetupCardController() override;

    bool shown() const;
    bool running() const { return m_running; }
    QString subtitle() const { return m_running ? m_step : idleSubtitle; }
    // The status label while idle and the status is known and not failed; else empty.
    QString pillText() const;
    bool pillWarning() const;
    static QString dialogText();

    // A tap on the card: false for a guest (who gets the account prompt), else the dialog opens.
    Q_INVOKABLE bool tap();
    // "ابدأ البرمجة".
    Q_INVOKABLE void start();
    // The run, awaitable for tests.
    QCoro::Task<> runSetup();

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    bool m_running = false;
    QString m_step;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::router_setup
