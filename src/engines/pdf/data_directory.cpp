/*
 * Keeps the data folder in a function-local static. dataDirectory fills it on first use from the
 * path dladdr reports for the loaded object holding this code, and setDataDirectory replaces it.
 * An empty value, never set or from a failed lookup, makes the next call look up again.
 */
#include "engines/pdf/data_directory.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace tavix::pdf {

namespace {

QString &chosen() {
    static QString path;
    return path;
}

QString folderOfThisLibrary() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&folderOfThisLibrary), &info) == 0 || !info.dli_fname) {
        return QString();
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QString dataDirectory() {
    if (chosen().isEmpty()) {
        chosen() = folderOfThisLibrary();
    }
    return chosen();
}

void setDataDirectory(const QString &path) { chosen() = path; }

} // namespace tavix::pdf
