#include "support/test_paths.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    tavix::test::prepareTestEnvironment(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    tavix::test::isolateEachTest();
    int result = 0;
    {
        // A QApplication (not QGuiApplication): Qt Charts' QML types need it.
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    tavix::test::cleanTestEnvironment();
    return result;
}
