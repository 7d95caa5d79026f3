#include "support/test_paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tavix::test {

namespace {
QString &scratch() {
    static QString path;
    return path;
}
} // namespace

QString sourceDir() { return QStringLiteral(TAVIX_TEST_SOURCE_DIR); }
QString binDir() { return QStringLiteral(TAVIX_TEST_BIN_DIR); }
QString scratchDir() { return scratch(); }

void prepareTestEnvironment(const char *programName) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    const QString name = QFileInfo(QString::fromLocal8Bit(programName)).fileName();
    scratch() = QStringLiteral(TAVIX_TEST_SCRATCH_ROOT) + QLatin1Char('/') + name + QLatin1Char('-') +
                QString::number(::getpid());
    QDir(scratch()).removeRecursively();
    const struct {
        const char *variable;
        const char *folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto &f : folders) {
        const QString path = scratch() + QLatin1Char('/') + QString::fromLatin1(f.folder);
        QDir().mkpath(path);
        qputenv(f.variable, QFile::encodeName(path));
    }
    QFile::setPermissions(scratch() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void cleanTestEnvironment() {
    if (!scratch().isEmpty()) {
        QDir(scratch()).removeRecursively();
    }
}

} // namespace tavix::test
