#pragma once

#include "engines/pdf/pdf_document.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

#include <sys/types.h>

namespace tavix::test {

// The packaged fonts from the build's data folder, and the data folder itself set for the engine.
pdf::PdfAssets packagedAssets();
void usePackagedDataDirectory();

// Runs a command-line tool and returns what it printed; fails the test when it cannot run or
// exits with an error.
QString runTool(const QString &program, const QStringList &arguments);

// A rendered PDF written to a file of this test's scratch folder, for the tools below.
class PdfFile {
public:
    explicit PdfFile(const QByteArray &pdf);
    const QString &path() const { return m_path; }

    QString info() const;                  // pdfinfo
    QString fonts() const;                 // pdffonts
    QString text(int page) const;          // pdftotext of one page (from 1), as readable text
    // The words of one page as pdftotext finds them, as readable text, each with its box in
    // points from the top left.
    struct Word {
        QString text;
        QRectF box;
    };
    std::vector<Word> words(int page) const;
    // pdftoppm of one page, or of the part of it within `area` (points from the top left).
    QImage render(int page, int dpi, QRectF area = QRectF()) const;
    // What zbarimg reads from the QR codes of one rendered page (meant for pages with one code).
    QString qrText(int page, int dpi, QRectF area = QRectF()) const;
    // What zbarimg reads from the QR code in each of `areas` (points from the top left) of one
    // page rendered once at `dpi`; an empty text for an area without a readable code. (zbar
    // gives up on a whole page holding dozens of codes.) Meant for Latin payloads.
    QStringList qrTexts(int page, int dpi, const std::vector<QRectF> &areas) const;

private:
    QString m_path;
};

// Text as extracted from a PDF, made comparable: presentation forms back to letters (NFKC) and
// the direction marks removed.
QString readableText(const QString &extracted);

// The processes this test process has started and not yet reaped.
std::vector<pid_t> childProcesses();

} // namespace tavix::test
