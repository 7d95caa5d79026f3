#pragma once

#include <QString>

namespace tavix {

// The product version "<version>+<build number>", split into its two halves.
struct AppVersion {
    QString version;
    int buildNumber = 0;

    static AppVersion parse(const QString &productVersion);
    // The version this program was built as.
    static const AppVersion &current();
};

} // namespace tavix
