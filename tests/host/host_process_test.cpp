#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString hostBinary() { return tavix::test::binDir() + QStringLiteral("/TavixPro"); }

// Runs a copy of the host from `folder` and returns its exit code.
int runHostFrom(const QString &folder) {
    QProcess process;
    process.setProgram(QDir(folder).filePath(QStringLiteral("TavixPro")));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForFinished(20'000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

class HostProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(hostBinary(), dir.filePath(QStringLiteral("TavixPro"))));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
    }
    QTemporaryDir dir;
};

TEST_F(HostProcess, ExitsWithOneWhenTheApplicationLibraryIsMissing) {
    EXPECT_EQ(runHostFrom(dir.path()), 1);
}

TEST_F(HostProcess, ExitsWithOneWhenTheApplicationLibraryIsBroken) {
    QFile broken(dir.filePath(QStringLiteral("data/app.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a shared library");
    broken.close();
    EXPECT_EQ(runHostFrom(dir.path()), 1);
}

} // namespace
