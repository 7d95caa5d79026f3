#include "core/utils/app_version.h"

#include <gtest/gtest.h>

using tavix::AppVersion;

TEST(AppVersion, SplitsVersionAndBuildNumber) {
    struct Case {
        const char *text;
        const char *version;
        int build;
    } cases[] = {{"1.9.39+66", "1.9.39", 66}, {"2.0.0", "2.0.0", 0}, {"1.0+x", "1.0", 0}};
    for (const Case &c : cases) {
        const AppVersion v = AppVersion::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(v.version, QString::fromUtf8(c.version)) << c.text;
        EXPECT_EQ(v.buildNumber, c.build) << c.text;
    }
    EXPECT_EQ(AppVersion::current().version, QStringLiteral("1.9.39"));
    EXPECT_EQ(AppVersion::current().buildNumber, 66);
}
