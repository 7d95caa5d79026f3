#pragma once

#include <QString>

namespace tavix::state {
class ProviderContainer;
}

// What every account screen does alike.
namespace tavix::account {

// The account screens' snack bar: the text, on the error colour for failures.
void showSnack(const QString &text, bool error = false);
// Signs out in the background; the root gate then shows the sign-in screen.
void signOutInBackground(state::ProviderContainer *container);

} // namespace tavix::account
