// The PDF worker: builds one document per process for the PDF engine.

#include "engines/pdf/pdf_worker.h"

int main(int argc, char **argv) { return tavix::pdf::runPdfWorker(argc, argv); }
