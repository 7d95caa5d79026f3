#pragma once

#include <QString>

namespace tavix::test {

// The source tree, the folder of the built program (TavixPro and data/), and the scratch
// folder of the running test (a fresh one per test; HOME and the XDG data, config and cache
// folders live inside it), or of the process outside any test.
QString sourceDir();
QString binDir();
QString scratchDir();

// Points HOME and the XDG folders at a fresh scratch folder for this process and selects the
// offscreen platform unless the caller chose one. Called by the test main.
void prepareTestEnvironment(const char *programName);
// Gives every test its own scratch folder and HOME (after InitGoogleTest).
void isolateEachTest();
// Removes the scratch folder at the end of the run.
void cleanTestEnvironment();

} // namespace tavix::test
