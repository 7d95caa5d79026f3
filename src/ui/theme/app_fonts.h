#pragma once

#include <QString>
#include <QStringList>

namespace tavix::theme {

// The font files packaged in <data>/assets/fonts: the Arabic text face (also used by the PDF
// engine), its Latin companion, the symbol face and the icon face.
struct AppFonts {
    QStringList textFamilies;   // what "AppFont" stands for, in fallback order
    QStringList symbolFamilies; // what "AppSymbols" stands for
    QString iconFamily;         // the Material icon font, addressed by icon names
    QStringList missingFiles;
};

// Loads the packaged fonts once per process and maps the families "AppFont" and "AppSymbols"
// onto them. `dataDirectory` is the folder `data` of the program.
const AppFonts &loadAppFonts(const QString &dataDirectory);

// What loadAppFonts found (empty families before it ran).
const AppFonts &appFonts();

// The folder of the packaged fonts inside the data folder.
QString fontsDirectory(const QString &dataDirectory);

} // namespace tavix::theme
