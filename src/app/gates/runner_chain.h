#pragma once

#include "core/state/provider_container.h"
#include "domain/runners/background_runner.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavix::gates {

using runners::BackgroundRunner;
using runners::RunnerSchedule;

// The runners in their fixed order, outermost first.
const std::vector<RunnerSchedule> &rootRunnerSchedules();

// The work of the runner named `name`; empty for a row whose work is not part of the
// application yet (it keeps its schedule and does nothing on its turns).
runners::RunnerJob rootRunnerJob(const QString &name);

// The constant tree below the authentication gate: built once on every entry into the ready
// state, kept while it lasts whatever the gates above decide again, and removed with every
// runner when it ends.
class RunnerChain : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
public:
    explicit RunnerChain(QObject *parent = nullptr);
    // For tests: the chain of `container`.
    explicit RunnerChain(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RunnerChain() override;

    void classBegin() override {}
    void componentComplete() override;

    const std::vector<std::unique_ptr<BackgroundRunner>> &runners() const { return m_runners; }

    // How many chains have been built and how many are alive in this process.
    static int builtCount();
    static int aliveCount();

private:
    void build(state::ProviderContainer *container);
    std::vector<std::unique_ptr<BackgroundRunner>> m_runners;
    bool m_built = false;
};

} // namespace tavix::gates
