#include "app/theme/app_style.h"

#include "app/theme/app_fonts.h"
#include "app/theme/text_style.h"

#include <QGuiApplication>
#include <QQuickStyle>

namespace tavix::theme {

void useAppStyle(const QString &dataDirectory) {
    loadAppFonts(dataDirectory);
    QQuickStyle::setStyle(QStringLiteral("Tavix.Style"));
    QGuiApplication::setFont(textRole(TextRole::BodyMedium).font);
}

} // namespace tavix::theme
