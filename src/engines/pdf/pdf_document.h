#pragma once

#include "core/utils/app_exception.h"
#include "engines/pdf/page_blocks.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QDataStream;

namespace tavix::pdf {

// The font files and images a document is built with. The card sheet names its images
// "background" and "logo"; reports have none. The Latin faces set what the Arabic ones have no
// glyphs for (user names, "GB", batch ids), so that no font of the machine is ever embedded;
// without them the system's fallback fonts would take over.
struct PdfAssets {
    QByteArray regularFont;
    QByteArray boldFont;
    QMap<QString, QByteArray> images;
    QByteArray latinRegularFont;
    QByteArray latinBoldFont;
};

// What pages are built with inside the worker: the two fonts, registered and ready (each with
// its Latin face as the first fallback), and the images decoded under the same names.
struct PdfBuildContext {
    QFont regularFont;
    QFont boldFont;
    QHash<QString, QImage> images;

    // The font of that weight (the size goes with each text).
    const QFont &font(bool bold) const { return bold ? boldFont : regularFont; }
    // The decoded image of that name, or a null image.
    QImage image(const QString &name) const { return images.value(name); }
};

// A document the PDF engine can render. Everything in it is plain data: the worker gets a copy
// through writeJob() and rebuilds the document with the reader registered for its kind().
class PdfDocumentSpec {
public:
    virtual ~PdfDocumentSpec() = default;

    // The name the worker finds this kind of document by.
    virtual QString kind() const = 0;
    // The PDF's metadata title.
    virtual QString title() const = 0;
    virtual int pageCount() const = 0;
    // Every page's size in points.
    virtual QSizeF pageFormat() const = 0;
    // Margins of every page (left, top, right, bottom) in points; pages are laid out inside them.
    virtual QMarginsF pageMargin() const = 0;
    // The content of one page (from 0), laid out inside the margins.
    virtual BlockPtr buildPage(const PdfBuildContext &context, int pageIndex) const = 0;
    // The document as plain data for the worker.
    virtual void writeJob(QDataStream &out) const = 0;
    // The same for a worker that builds only the pages firstPage, firstPage + pageStep, ...: a
    // document may leave out what only other pages need, as long as the reader rebuilds it with
    // the same page count and the same content on those pages and on the first page (every
    // worker draws the first page's text first, see buildPdfPart).
    virtual void writePartJob(QDataStream &out, int firstPage, int pageStep) const {
        (void)firstPage;
        (void)pageStep;
        writeJob(out);
    }
};

using PdfDocumentReader = std::function<std::unique_ptr<PdfDocumentSpec>(QDataStream &in)>;

// Makes a kind of document known to the worker program; its main registers every kind once.
void registerDocumentKind(const QString &kind, PdfDocumentReader reader);
// Rebuilds a document from writeJob() data; fails with AppException for an unknown kind or
// unreadable data.
std::unique_ptr<PdfDocumentSpec> readDocument(const QString &kind, QDataStream &in);

// Registers the two fonts and decodes the images. Needs a QGuiApplication. Fails with
// AppException when a font or an image cannot be read.
PdfBuildContext makeBuildContext(const PdfAssets &assets);

using PdfProgress = std::function<void(double fraction, const QString &text)>;

// Builds the whole document and returns the bytes of the PDF file, reporting progress after
// the first page, every fourth page and the last, then while compressing and when done.
QByteArray buildPdfDocument(const PdfDocumentSpec &spec, const PdfAssets &assets, const PdfProgress &progress);

// Builds one part of a document that several workers share: the pages firstPage,
// firstPage + pageStep, ... in that order, as a PDF file of their own, after one leading page to
// drop (joinInterleavedParts drops it). On that page every part draws the same text first (the
// document's first page, text alone, then the printable ASCII letters and the Arabic digits in
// both weights), so that the parts' fonts take on their glyphs in one order and come out the
// same, and the joined file holds each font once. `pageBuilt` is called with the count of the
// part's own pages built so far after each page.
QByteArray buildPdfPart(const PdfDocumentSpec &spec, const PdfAssets &assets, int firstPage, int pageStep,
                        const std::function<void(int built)> &pageBuilt);

} // namespace tavix::pdf
