// The PDF worker: builds one document per process for the PDF engine.

#include "engines/pdf/pdf_worker.h"
#include "engines/pdf/table_report.h"
#include "engines/template/card_sheet_document.h"

int main(int argc, char **argv) {
    tavix::templates::registerCardSheetDocument();
    tavix::pdf::registerTableReportDocument();
    return tavix::pdf::runPdfWorker(argc, argv);
}
