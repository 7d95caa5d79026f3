#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tavix::ids {

// A uniform integer in [0, bound) from the process-wide cryptographically secure generator, by
// rejection sampling (no modulo bias). `bound` lies in 1 … 256. Throws StateError when the
// generator cannot deliver.
int secureIndex(int bound);

// `count` bytes (0 or more) straight from the same generator: keys, nonces, salts. Throws
// StateError when the generator cannot deliver.
QByteArray secureBytes(int count);

} // namespace tavix::ids
