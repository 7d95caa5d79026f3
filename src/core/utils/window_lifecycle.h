#pragma once

#include "core/state/provider_container.h"

#include <QObject>

#include <memory>

namespace tavix {

// Whether the application's window shows. A minimised window still shows: the operator may be
// working in another window while the router is watched. Only changes are signalled.
class WindowLifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isShown() const = 0;

Q_SIGNALS:
    void hidden();
    void shown();
};

// None unless the start-up installs one over the main window; without one, work that pauses
// while the window is hidden never pauses.
inline const state::Provider<std::shared_ptr<WindowLifecycle>> windowLifecycleProvider{
    QStringLiteral("windowLifecycle"), [](state::Ref &) { return std::shared_ptr<WindowLifecycle>(); }};

} // namespace tavix
