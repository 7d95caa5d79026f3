/*
 * Turns the stored onboarding flag into a state string for QML. attach subscribes to the flag
 * provider and evaluates once. complete writes the flag in a spawned task and then invalidates the
 * provider, so the new value reaches the gate through that same subscription.
 */
#include "app/gates/onboarding_gate_controller.h"

#include "core/settings/app_preferences.h"
#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tavix::gates {

OnboardingGateController::OnboardingGateController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

OnboardingGateController::OnboardingGateController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void OnboardingGateController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // The subscription is held in a member, and each change of the flag runs evaluate again.
    m_subscription = container->listen(settings::onboardingDoneProvider, [this] { evaluate(); });
    evaluate();
}

void OnboardingGateController::evaluate() {
    QString next = u"loading"_s;
    try {
        const state::AsyncValue<bool> &done = m_container->read(settings::onboardingDoneProvider);
        if (done.hasError()) {
            // A read error counts as done, so an unreadable flag never keeps the user on the
            // pages. With neither a value nor an error, the state stays "loading".
            next = u"done"_s;
        } else if (done.value()) {
            next = *done.value() ? u"done"_s : u"pages"_s;
        }
    } catch (...) {
        // The preferences themselves cannot be built (no database): the pages are skipped.
        next = u"done"_s;
    }
    // changed is emitted only on a real transition, so repeated notifications of the same value
    // stay silent.
    if (next != m_state) {
        m_state = next;
        Q_EMIT changed();
    }
}

void OnboardingGateController::complete() {
    if (!m_container) {
        return;
    }
    // The task works through a QPointer copy, so a container destroyed while the write is pending
    // is noticed before invalidate.
    QPointer<state::ProviderContainer> container = m_container;
    spawn(
        [](QPointer<state::ProviderContainer> target) -> QCoro::Task<> {
            try {
                std::shared_ptr<settings::AppPreferences> preferences =
                    target->read(settings::appPreferencesProvider);
                co_await preferences->setOnboardingDone();
            } catch (...) {
                const QByteArray text = describeException(std::current_exception()).toUtf8();
                std::fprintf(stderr, "onboarding flag: %s\n", text.constData());
            }
            // The provider is invalidated even after a failed write, so the gate reads whatever is
            // actually stored.
            if (target) {
                target->invalidate(settings::onboardingDoneProvider);
            }
        }(container),
        u"onboarding flag"_s);
}

} // namespace tavix::gates
