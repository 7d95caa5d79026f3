#include "ui/theme/app_fonts.h"

#include "ui/theme/text_style.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <cstdio>

namespace tavix::theme {

namespace {

AppFonts &state() {
    static AppFonts fonts;
    return fonts;
}

QStringList addFont(const QString &file, QStringList &missing) {
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0) {
        missing << file;
        return {};
    }
    return QFontDatabase::applicationFontFamilies(id);
}

void appendUnique(QStringList &into, const QStringList &families) {
    for (const QString &family : families) {
        if (!into.contains(family)) {
            into << family;
        }
    }
}

} // namespace

QString fontsDirectory(const QString &dataDirectory) {
    return QDir(dataDirectory).filePath(QStringLiteral("assets/fonts"));
}

const AppFonts &appFonts() {
    return state();
}

const AppFonts &loadAppFonts(const QString &dataDirectory) {
    static bool loaded = false;
    AppFonts &fonts = state();
    if (loaded) {
        return fonts;
    }
    loaded = true;
    const QDir dir(fontsDirectory(dataDirectory));
    auto file = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };

    appendUnique(fonts.textFamilies, addFont(file("app-regular.ttf"), fonts.missingFiles));
    appendUnique(fonts.textFamilies, addFont(file("app-bold.ttf"), fonts.missingFiles));
    appendUnique(fonts.textFamilies, addFont(file("app-latin-regular.ttf"), fonts.missingFiles));
    appendUnique(fonts.textFamilies, addFont(file("app-latin-bold.ttf"), fonts.missingFiles));
    appendUnique(fonts.symbolFamilies, addFont(file("app-symbols.ttf"), fonts.missingFiles));
    fonts.iconFamily = addFont(file("app-icons.ttf"), fonts.missingFiles).value(0);

    for (const QString &missing : std::as_const(fonts.missingFiles)) {
        std::fprintf(stderr, "font not loaded: %s\n", missing.toUtf8().constData());
    }
    // "AppFont" and "AppSymbols" are no real families: Qt resolves them through substitutes, so
    // every text style (and any QML that names the family) ends on the packaged faces.
    QFont::insertSubstitutions(QString::fromLatin1(appFontFamily), fonts.textFamilies);
    QFont::insertSubstitutions(QString::fromLatin1(appSymbolsFamily), fonts.symbolFamilies);
    return fonts;
}

} // namespace tavix::theme
