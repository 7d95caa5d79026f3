#pragma once

#include <QtGlobal>

namespace tavix::ids {

// A uniform integer in [0, bound) from the process-wide cryptographically secure generator, by
// rejection sampling (no modulo bias). `bound` lies in 1 … 256. Throws StateError when the
// generator cannot deliver.
int secureIndex(int bound);

} // namespace tavix::ids
