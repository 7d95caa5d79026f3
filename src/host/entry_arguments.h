#pragma once

#include <string>
#include <vector>

namespace tavix::host {

// The arguments after the program name, as UTF-8 texts in their order. An argument that is not
// valid UTF-8 (for example one carrying an encoded lone surrogate) becomes an empty text.
std::vector<std::string> entryArguments(int argc, const char *const *argv);

} // namespace tavix::host
