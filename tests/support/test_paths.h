#pragma once

#include <QString>

namespace tavix::test {

// The source tree, the folder of the built program (TavixPro and data/), and this test
// process's own scratch folder (HOME and the XDG folders live inside it).
QString sourceDir();
QString binDir();
QString scratchDir();

// Points HOME and the XDG folders at a fresh scratch folder for this process and selects the
// offscreen platform unless the caller chose one. Called by the test main.
void prepareTestEnvironment(const char *programName);
// Removes the scratch folder at the end of the run.
void cleanTestEnvironment();

} // namespace tavix::test
