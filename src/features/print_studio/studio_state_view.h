#pragma once

#include "core/state/provider_container.h"
#include "features/print_studio/print_studio_controller.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tavix::studio {

// A view of one part of the studio screen over the controller of printStudioProvider: it tells
// `changed` after every change of the studio state.
class StudioStateView : public QObject {
    Q_OBJECT
public:
    PrintStudioController *controller() const { return m_studio.get(); }

Q_SIGNALS:
    void changed();

protected:
    explicit StudioStateView(state::ProviderContainer *container, QObject *parent = nullptr);
    ~StudioStateView() override;

    // Called before `changed` on every change of the state.
    virtual void onState() {}
    const StudioState &state() const { return m_studio->state(); }
    bool ready() const { return m_studio != nullptr; }

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<PrintStudioController> m_studio;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    QMetaObject::Connection m_connection;
};

} // namespace tavix::studio
