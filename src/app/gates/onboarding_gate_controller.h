#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavix::gates {

// The onboarding gate: the introduction pages until they have been finished once. While the
// flag loads it is "loading"; when it cannot be read the pages are skipped ("done").
class OnboardingGateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString state READ state NOTIFY changed)
public:
    explicit OnboardingGateController(QObject *parent = nullptr);
    explicit OnboardingGateController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString state() const { return m_state; }

    // The pages were finished or skipped: stores the flag, then reads it again.
    Q_INVOKABLE void complete();

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);
    void evaluate();

    QPointer<state::ProviderContainer> m_container;
    std::optional<state::Subscription> m_subscription;
    QString m_state = QStringLiteral("loading");
};

} // namespace tavix::gates
