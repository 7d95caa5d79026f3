#pragma once

namespace tavix::host {

// The whole host program: returns 0 when the window was closed, 1 when the window or the
// application could not be created.
int hostMain(int argc, char **argv);

} // namespace tavix::host
