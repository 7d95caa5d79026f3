#pragma once

#include "core/state/provider_container.h"
#include "host/api/host_api.h"

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace tavix::app {

// The running application: the state container for the whole run and the start-up sequence.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(host::HostContext context, QObject *parent = nullptr);
    ~Application() override;

    // The root view every screen sits inside.
    static QUrl rootViewUrl();

    // The application of this process (nullptr before start-up).
    static Application *instance();

    state::ProviderContainer &container() { return *m_container; }
    const host::PluginRegistry *plugins() const { return m_context.plugins; }

    // Start-up after the synchronous steps of the entry point: awaits the cloud start, then
    // builds the root view and tells the host whether it could.
    QCoro::Task<> start();

private:
    host::HostContext m_context;
    std::unique_ptr<state::ProviderContainer> m_container;
};

} // namespace tavix::app
