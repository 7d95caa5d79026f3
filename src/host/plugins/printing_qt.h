#pragma once

#include "host/api/printing.h"

#include <functional>

class QPrinter;

namespace tavix::host {

// Printing over Qt PrintSupport: the print dialog, then the finished PDF's pages, rasterised with
// Qt Pdf, drawn on the printer as they are (each at its own size, centred on the paper and only
// scaled down when the paper is smaller). The pages are drawn off the UI thread.
class QtPrinting final : public Printing {
public:
    // Shows a print dialog for `printer` and answers once whether the user accepted it; the
    // printer then holds the user's choices.
    using Dialog = std::function<void(QPrinter &printer, std::function<void(bool accepted)> answer)>;

    // Without a dialog, Qt's print dialog (which needs a QApplication).
    explicit QtPrinting(Dialog dialog = {});

    void layoutPdf(const QString &documentName, const PrintPageFormat &initial, Layout layout, Done done) override;

private:
    Dialog m_dialog;
};

// Draws every page of `pdf` on `printer` as described above and ends the print job.
PrintReply printPdfPages(const QByteArray &pdf, QPrinter &printer);

void registerPrinting(PluginRegistry &registry);

} // namespace tavix::host
