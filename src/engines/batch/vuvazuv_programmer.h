#pragma once

#include "engines/batch/expiry_preflight.h"

namespace tavix::batch {

// VuvazuvSetup's audit and repair behind the preflight's programmer interface:
// read without the router's users, repaired without converting them.
VuvazuvProgrammerFactory vuvazuvSetupProgrammers();

} // namespace tavix::batch
