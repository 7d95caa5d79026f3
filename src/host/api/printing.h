#pragma once

#include "host/api/plugin_registry.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>

namespace tavix::host {

// A page format in points (1/72 inch).
struct PrintPageFormat {
    QSizeF pageSize;
    QMarginsF margins;
};

// How a print job ended.
struct PrintReply {
    enum class Status {
        printed,   // every page went to the printer
        cancelled, // the user closed the print dialog
        failed,    // no dialog, an unreadable document or a printer error; `error` says why
    };
    Status status = Status::printed;
    QString error;
    int pages = 0;
};

// The host's printing (registered under plugin_names::printing): a print dialog for a finished
// PDF document. Once the user chose a printer and a page format, `layout` gives the PDF to print
// for that format; its pages are printed as they are. Every call answers exactly once through
// `done`, on the caller's thread, after the call has returned.
class Printing : public PlatformPlugin {
public:
    using Layout = std::function<QByteArray(const PrintPageFormat &chosen)>;
    using Done = std::function<void(const PrintReply &)>;

    virtual void layoutPdf(const QString &documentName, const PrintPageFormat &initial, Layout layout,
                           Done done) = 0;
};

} // namespace tavix::host
