#include "ui/theme/app_style.h"

#include "ui/theme/app_fonts.h"
#include "ui/theme/text_style.h"

#include <QGuiApplication>
#include <QQuickStyle>

namespace tavix::theme {

void useAppStyle(const QString &dataDirectory) {
    loadAppFonts(dataDirectory);
    QQuickStyle::setStyle(QStringLiteral("Tavix.Style"));
    QGuiApplication::setFont(textRole(TextRole::BodyMedium).font);
}

} // namespace tavix::theme
