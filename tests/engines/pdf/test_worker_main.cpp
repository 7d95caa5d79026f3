// The PDF worker with the tests' own document kind.

#include "engines/pdf/pdf_worker.h"
#include "test_document.h"

int main(int argc, char **argv) {
    tavix::test::TestDocument::registerKind();
    return tavix::pdf::runPdfWorker(argc, argv);
}
