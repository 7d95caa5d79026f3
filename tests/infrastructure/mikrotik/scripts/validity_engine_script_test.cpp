#include "golden.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"
#include "infrastructure/mikrotik/validity_engine.h"

#include <gtest/gtest.h>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

TEST(ValidityEngineScript, EngineAndWatchdogTexts) {
    tavix::mikrotik::test::expectGolden(u"tavix-validity.rsc"_s, ValidityEngine::scriptSource());
    tavix::mikrotik::test::expectGolden(u"tavix-watchdog.rsc"_s, ValidityEngine::watchdogSource());

    const QString &engine = ValidityEngine::scriptSource();
    EXPECT_TRUE(engine.startsWith(u"# tavix-validity v8\n"_s));
    EXPECT_EQ(ValidityEngine::parseVersion(engine), 8);
    // The engine's header carries no signature: it is current by its version alone.
    const auto header = RouterOsSnippets::parseHeader(engine, ValidityEngine::name);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->sig);
    EXPECT_TRUE(engine.contains(RouterOsSnippets::unixNow()));
    EXPECT_TRUE(engine.contains(RouterOsSnippets::indent(RouterOsSnippets::stampToEpoch(), 10)));
    EXPECT_TRUE(engine.contains(RouterOsSnippets::indent(RouterOsSnippets::stampToEpoch(), 16)));
    // Sixteen comment lines follow the header line, then one empty line.
    const QStringList lines = engine.split(u'\n');
    for (int i = 1; i <= 16; ++i) {
        EXPECT_TRUE(lines[i].startsWith(u"# "_s)) << i;
    }
    EXPECT_EQ(lines[17], QString());

    EXPECT_TRUE(ValidityEngine::watchdogUpToDate(ValidityEngine::watchdogSource()));
    EXPECT_FALSE(ValidityEngine::watchdogUpToDate(u"# tavix-watchdog v0"_s));
    EXPECT_EQ(ValidityEngine::watchdogSchedulerSpec().onEvent, u"/system script run tavix-watchdog"_s);
    EXPECT_EQ(ValidityEngine::watchdogSchedulerSpec().interval, u"5m"_s);
    EXPECT_TRUE(ValidityEngine::schedulerMatches(ValidityEngine::schedulerSpec().interval,
                                                 ValidityEngine::schedulerSpec().onEvent,
                                                 ValidityEngine::schedulerSpec().policy));
}
