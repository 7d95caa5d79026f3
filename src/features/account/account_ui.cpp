/*
 * Shared helpers of the account screens: one maps a failure flag to the snack bar's error or info
 * kind, the other starts the auth service's sign-out as a detached background task.
 */
#include "features/account/account_ui.h"

#include "core/cloud/account.h"
#include "core/utils/tasks.h"
#include "ui/kit/snack.h"

namespace tavix::account {

void showSnack(const QString &text, bool error) {
    ui_kit::AppSnack::instance().show(text, error ? ui_kit::SnackKind::Error : ui_kit::SnackKind::Info);
}

void signOutInBackground(state::ProviderContainer *container) {
    if (!container) {
        return;
    }
    // The service is read before spawning and copied into the coroutine's by-value parameter, so
    // the task holds its own reference until signOut finishes.
    std::shared_ptr<cloud::AuthService> auth = container->read(cloud::authServiceProvider);
    spawn([](std::shared_ptr<cloud::AuthService> service) -> QCoro::Task<> { co_await service->signOut(); }(
                                                              auth),
          QStringLiteral("sign out"));
}

} // namespace tavix::account
