#pragma once

namespace tavix::pdf {

// The whole life of a PDF worker process: reads one job from standard input, builds the
// document, writes progress and then the PDF bytes or a failure to standard output, and
// returns the process's exit code. The worker program's main registers the document kinds it
// knows and calls this.
int runPdfWorker(int argc, char **argv);

} // namespace tavix::pdf
