#include "golden.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_setup.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

TEST(VuvazuvScripts, CounterTextsAndTheirJudges) {
    tavix::mikrotik::test::expectGolden(u"vuvazuv-time-counter.rsc"_s, VuvazuvScripts::timeCounter());
    tavix::mikrotik::test::expectGolden(u"vuvazuv-data-counter.rsc"_s, VuvazuvScripts::dataCounter());
    EXPECT_TRUE(VuvazuvScripts::timeCounter().startsWith(u"# VuvaZuv time counter - Tavix Pro r3\n"_s));
    EXPECT_TRUE(VuvazuvScripts::dataCounter().startsWith(u"# VuvaZuv data counter - Tavix Pro r3\n"_s));
    EXPECT_EQ(VuvazuvScripts::onLogin(), VuvazuvScripts::legacyOnLogin() + u"\n# end tavix-vuvazuv-login"_s);

    struct Case {
        QString code;
        bool time;
        bool current;
    };
    const Case cases[] = {
        {VuvazuvScripts::timeCounter(), true, true},
        {VuvazuvScripts::dataCounter(), false, true},
        {u":set comment \"fisnihed time\""_s, true, false},
        {u"# VuvaZuv\n:set left ($left - 1)\n/ip hotspot user set $i comment=$left"_s, true, false},
        {u"# vuvazuv comment left-1;"_s, true, false},
        {u"# vuvazuv comment ($left - 1) limit-bytes-total"_s, false, false},
        {u"# vuvazuv ($left - 2) comment"_s, false, false},
        {u"comment ($a - 1) only"_s, false, false},
        {u"Tavix Pro r2 fisnihed giga"_s, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.left(60).toStdString());
        EXPECT_EQ(VuvazuvScripts::isTimeCounter(c.code), c.time);
        EXPECT_EQ(VuvazuvScripts::isCurrent(c.code), c.current);
    }
}

TEST(VuvazuvScripts, StampsAndOwnerParts) {
    const QDateTime at(QDate(2026, 3, 5), QTime(7, 4, 9));
    EXPECT_EQ(VuvazuvScripts::stamp(at, u"u1"_s, u"60"_s),
              u"mar-05-2026----07-04-09---u1---60@vuvazuv.net"_s);
    const QString stamp = VuvazuvScripts::stamp(at, u"u1"_s, u"60"_s);
    EXPECT_TRUE(VuvazuvMarkers::isStamp(stamp));
    EXPECT_EQ(VuvazuvMarkers::stampTime(stamp), at);
    EXPECT_EQ(VuvazuvMarkers::minutes(u"x"_s, stamp), 60);

    const QString owner = u":log info \"hello\""_s;
    struct Case {
        QString onLogin;
        QString owner;
    };
    const Case cases[] = {
        {QString(), QString()},
        {VuvazuvScripts::onLogin(), QString()},
        {VuvazuvScripts::onLogin() + u"\r\n"_s + owner, owner},
        {owner + u"\r"_s + VuvazuvScripts::legacyOnLogin(), owner},
        {u"# tavix-vuvazuv-login v0 sig=00000000\nold body\n# end tavix-vuvazuv-login\n"_s + owner, owner},
        {owner, owner},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onLogin.toStdString());
        EXPECT_EQ(VuvazuvScripts::ownerPart(c.onLogin), c.owner);
    }
}

TEST(VuvazuvScripts, LoginStates) {
    struct Case {
        QString onLogin;
        VuvazuvLoginState state;
    };
    const Case cases[] = {
        {u"  \r\n "_s, VuvazuvLoginState::missing},
        {VuvazuvScripts::onLogin(), VuvazuvLoginState::ok},
        {VuvazuvScripts::onLogin() + u"\n:log info x"_s, VuvazuvLoginState::ok},
        {QString(VuvazuvScripts::onLogin()).replace(u'\n', u"\r\n"_s), VuvazuvLoginState::ok},
        {VuvazuvScripts::legacyOnLogin(), VuvazuvLoginState::outdated},
        {u"#tavix-vuvazuv-login v0\n:log info x"_s, VuvazuvLoginState::outdated},
        {u":if ($email = \"x@VuvaZuv.net\") do={}"_s, VuvazuvLoginState::outdated},
        {u":log info login"_s, VuvazuvLoginState::foreign},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onLogin.toStdString());
        EXPECT_EQ(VuvazuvSetup::loginState(c.onLogin), c.state);
    }
}

TEST(VuvazuvScripts, MarkerAddressIsAValidVirginEmail) {
    // The address must pass the e-mail rule of the card format, or the format stops being
    // VuvaZuv-compatible.
    static const QRegularExpression rule(u"^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"_s);
    const QString marker = VuvazuvMarkers::markerEmail;
    EXPECT_TRUE(rule.match(marker).hasMatch());
    EXPECT_LE(marker.size(), 120);
    EXPECT_EQ(VuvazuvMarkers::markerDomain(marker), VuvazuvMarkers::fixedMarkerDomain);
    EXPECT_TRUE(VuvazuvMarkers::fixedMarkerDomain.startsWith(u'@'));
}
