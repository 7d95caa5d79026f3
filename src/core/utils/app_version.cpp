/*
 * Splits the build's product version at its first plus sign into the version text and a build
 * number.
 */
#include "core/utils/app_version.h"

#include <tavix/version.h>

namespace tavix {

AppVersion AppVersion::parse(const QString &productVersion) {
    AppVersion result;
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    result.version = (plus < 0 ? productVersion : productVersion.left(plus)).trimmed();
    if (plus >= 0) {
        bool ok = false;
        const int build = productVersion.mid(plus + 1).trimmed().toInt(&ok);
        // Example: "1.4.2+57" gives 1.4.2 and 57, "1.4.2+x" gives build 0, and "1.4.2" without a
        // plus keeps the default 0.
        result.buildNumber = ok ? build : 0;
    }
    return result;
}

const AppVersion &AppVersion::current() {
    // Parsed once, on the first call.
    static const AppVersion version = parse(QStringLiteral(TAVIX_PRODUCT_VERSION));
    return version;
}

} // namespace tavix
