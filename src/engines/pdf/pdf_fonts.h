#pragma once

#include "core/utils/app_exception.h"
#include "engines/pdf/pdf_document.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace tavix::pdf {

struct PdfFontFiles {
    QByteArray regular;
    QByteArray bold;
    // The packaged Latin faces; empty when they are not there (the system's fonts then set
    // Latin text).
    QByteArray latinRegular;
    QByteArray latinBold;

    // The assets of a document set in these fonts, without images.
    PdfAssets assets() const;
};

// The fonts could not be found.
class PdfFontsException : public AppException {
public:
    PdfFontsException();
};

// The two TrueType files every PDF document is set in: "assets/fonts/app-regular.ttf" and
// "assets/fonts/app-bold.ttf", read from the packaged assets in the data folder, else from the
// same paths under the working directory, with the Latin faces beside them when present. Kept
// for the rest of the run once both are read; a failed load keeps nothing, so the next one tries
// again. Call on the UI thread.
class PdfFonts {
public:
    static QCoro::Task<PdfFontFiles> load();
    // Forgets the loaded fonts, so the next load reads them again (tests start from scratch).
    static void clearCache();

    static constexpr const char *kRegularPath = "assets/fonts/app-regular.ttf";
    static constexpr const char *kBoldPath = "assets/fonts/app-bold.ttf";
    static constexpr const char *kLatinRegularPath = "assets/fonts/app-latin-regular.ttf";
    static constexpr const char *kLatinBoldPath = "assets/fonts/app-latin-bold.ttf";
};

} // namespace tavix::pdf
