#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/router_address.h"
#include "infrastructure/mikrotik/router_text.h"
#include "infrastructure/mikrotik/site_domains.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

namespace {

const QString enterAddress = u"أدخل عنوان الراوتر"_s;
const QString incompleteIpv6 = u"عنوان IPv6 غير مكتمل — مثال: [fe80::1]:443"_s;
const QString badShape = u"صيغة عنوان الراوتر غير صحيحة"_s;
const QString badHost = u"عنوان الراوتر غير صالح — اكتب IP مثل 192.168.88.1 أو اسم مضيف"_s;
const QString badIpv6 = u"عنوان IPv6 غير صالح"_s;
const QString badPort = u"رقم المنفذ غير صالح (1 - 65535)"_s;

} // namespace

TEST(RouterAddress, ParsesWhatUsersType) {
    struct Case {
        QString input;
        QString host;
        std::optional<int> port;
        QString normalized;
    };
    const Case cases[] = {
        {u"  192.168.88.1  "_s, u"192.168.88.1"_s, std::nullopt, u"192.168.88.1"_s},
        {u"https://admin@gw-1:8443/webfig/#x"_s, u"gw-1"_s, 8443, u"gw-1:8443"_s},
        {u"[fe80::1]:443"_s, u"fe80::1"_s, 443, u"[fe80::1]:443"_s},
        {u"[fe80::1]"_s, u"fe80::1"_s, std::nullopt, u"[fe80::1]"_s},
        {u"fe80::1"_s, u"fe80::1"_s, std::nullopt, u"[fe80::1]"_s},
        {u"fe80::1%eth0"_s, u"fe80::1%eth0"_s, std::nullopt, u"[fe80::1%eth0]"_s},
        {u"[fe80::1%eth0]:8729"_s, u"fe80::1%eth0"_s, 8729, u"[fe80::1%eth0]:8729"_s},
        {u"::ffff:192.168.1.1"_s, u"::ffff:192.168.1.1"_s, std::nullopt, u"[::ffff:192.168.1.1]"_s},
        {u"2001:db8::1:8728"_s, u"2001:db8::1:8728"_s, std::nullopt, u"[2001:db8::1:8728]"_s},
        {u"192.168.88.1:65535"_s, u"192.168.88.1"_s, 65535, u"192.168.88.1:65535"_s},
        {u"router:0x50"_s, u"router"_s, 80, u"router:80"_s},
        {u"router: +81 "_s, u"router"_s, 81, u"router:81"_s},
        {u"my_router"_s, u"my_router"_s, std::nullopt, u"my_router"_s},
        {u"999.1.1.1"_s, u"999.1.1.1"_s, std::nullopt, u"999.1.1.1"_s},
        {u"a@b@host?x=1"_s, u"host"_s, std::nullopt, u"host"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto address = RouterAddress::parse(c.input);
        EXPECT_EQ(address.host(), c.host);
        EXPECT_EQ(address.port(), c.port);
        EXPECT_EQ(address.normalized(), c.normalized);
        EXPECT_EQ(address.isIpv6(), c.host.contains(u':'));
    }
}

TEST(RouterAddress, RejectsWithTheFirstFailingReason) {
    struct Case {
        QString input;
        QString message;
    };
    const Case cases[] = {
        {u"   "_s, enterAddress},
        {u"http://"_s, enterAddress},
        {u"user@"_s, enterAddress},
        {u"[fe80::1"_s, incompleteIpv6},
        {u"[fe80::1]x"_s, badShape},
        {u"[fe80::1]x:1"_s, badShape},
        {u"[]"_s, badIpv6},
        {u"[1.2.3.4]"_s, badIpv6},
        {u"fe80::zz"_s, badIpv6},
        {u"%eth0::"_s, badIpv6},
        {u"-router"_s, badHost},
        {u"router-"_s, badHost},
        {u"rou ter"_s, badHost},
        {u"-bad:0"_s, badHost}, // the host is checked before the port
        {u"192.168.88.1:0"_s, badPort},
        {u"192.168.88.1:65536"_s, badPort},
        {u"192.168.88.1:"_s, badPort},
        {u"192.168.88.1:abc"_s, badPort},
        {u"[fe80::1]:"_s, badPort},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        try {
            RouterAddress::parse(c.input);
            ADD_FAILURE() << "accepted";
        } catch (const AddressFormatException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(RouterAddress, TryParseAndUris) {
    QStringList errors;
    EXPECT_EQ(RouterAddress::tryParse(u"x:99999"_s, [&](const QString &m) { errors << m; }), std::nullopt);
    EXPECT_EQ(errors, QStringList{badPort});
    EXPECT_EQ(RouterAddress::tryParse(u""_s), std::nullopt);
    EXPECT_EQ(RouterAddress::tryParse(u"10.0.0.1:8080"_s), RouterAddress(u"10.0.0.1"_s, 8080));

    EXPECT_EQ(RouterAddress::parse(u"10.0.0.1"_s).uri(u"/rest/system/resource"_s, u""_s, true).toString(),
              u"https://10.0.0.1/rest/system/resource"_s);
    EXPECT_EQ(RouterAddress::parse(u"10.0.0.1:8080"_s)
                  .uri(u"/rest/ip/hotspot/user"_s, u".proplist=name"_s, false)
                  .toString(),
              u"http://10.0.0.1:8080/rest/ip/hotspot/user?.proplist=name"_s);
    const QUrl v6 = RouterAddress::parse(u"[fe80::1]:443"_s).uri(u"/rest"_s, u""_s, true);
    EXPECT_EQ(v6.host(), u"fe80::1"_s);
    EXPECT_EQ(v6.toString(), u"https://[fe80::1]:443/rest"_s);
}

TEST(RouterText, ErrorTextsNeverShowMarkup) {
    EXPECT_EQ(routerErrorText(std::make_exception_ptr(std::runtime_error("Exception: abc"))), u"abc"_s);
    EXPECT_EQ(routerErrorText(std::make_exception_ptr(MikroTikException(u"رفض"_s, 400, u"<b>x</b>"_s))),
              u"رفض"_s);
    const QString page =
        u"<!DOCTYPE html><html><head><title>502</title><style>body{color:red}</style></head><body><h1>Bad "
        u"Gateway</h1><p>"_s +
        QString(400, u'x') + u"</p></body></html>"_s;
    const QString shown = routerErrorText(std::make_exception_ptr(MikroTikException(page)));
    EXPECT_TRUE(shown.startsWith(u"502 Bad Gateway xxx"_s)) << shown.toStdString();
    EXPECT_EQ(shown.size(), 301);
    EXPECT_TRUE(shown.endsWith(u'…'));
    EXPECT_EQ(routerErrorText(std::make_exception_ptr(tavix::AppException(u"نص"_s))), u"نص"_s);
}

TEST(RouterText, PlainTextFromHtml) {
    struct Case {
        QString html;
        QString text;
    };
    const Case cases[] = {
        {u"<style>p{}</style><p>Hi</p><SCRIPT type=x>alert('<b>')</SCRIPT >there"_s, u"Hi there"_s},
        {u"a&nbsp;&amp;&nbsp;b"_s, u"a & b"_s},
        {u"&quot;q&quot; &#39;s&#39;"_s, u"\"q\" 's'"_s},
        {u"x &amp;lt;tag&amp;gt; y"_s, u"x tag y"_s},
        {u"1 < 2"_s, u"1 2"_s},
        {u"3 > 2"_s, u"3 2"_s},
        {u"  many \n\t spaces  "_s, u"many spaces"_s},
        {QString(200, u'a'), QString(200, u'a')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(plainRouterText(c.html), c.text);
    }
    EXPECT_EQ(plainRouterText(QString(250, u'a')), QString(200, u'a') + u'…');
    EXPECT_EQ(plainRouterText(u"abcdef"_s, 3), u"abc…"_s);
}

TEST(RouterText, RecognisesHtmlPages) {
    struct Case {
        QString text;
        bool html;
    };
    const Case cases[] = {
        {u"  \n<!DOCTYPE HTML><p>x"_s, true}, {u"<html>"_s, true},
        {u"error <title>x</title>"_s, true},  {u"x<BODY>"_s, true},
        {u"<h1>Oops</h1>"_s, true},           {u"{\"error\":400}"_s, false},
        {u"<h2>Oops</h2><p>x</p>"_s, false},  {u""_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(looksLikeHtml(c.text), c.html);
    }
}

TEST(SiteDomains, NormalisesWhatUsersType) {
    struct Case {
        QString input;
        QString domain;
    };
    const Case cases[] = {
        {u"  HTTPS://www.YouTube.com:443/watch?v=1  "_s, u"youtube.com"_s},
        {u"http://m.facebook.com"_s, u"m.facebook.com"_s},
        {u"tiktok.com?x=1"_s, u"tiktok.com"_s},
        {u"a..b.com."_s, u"a..b.com"_s},
        {u"www.www.example.org"_s, u"www.example.org"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(normalizeDomain(c.input), c.domain);
    }
    for (const auto &bad :
         {u"localhost"_s, u""_s, u"https://"_s, u"bad_domain.com"_s, u"موقع.com"_s, u"www."_s}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            normalizeDomain(bad);
            ADD_FAILURE() << "accepted";
        } catch (const MikroTikException &e) {
            EXPECT_EQ(e.message(), u"نطاق غير صالح: \""_s + bad + u"\" — اكتب مثل example.com"_s);
        }
    }
    EXPECT_EQ(domainRegexp(u"example.com"_s), u"(^|\\.)example\\.com$"_s);
}

TEST(SiteDomains, RecognisesDuplicateRows) {
    struct Case {
        std::exception_ptr error;
        bool duplicate;
    };
    const Case cases[] = {
        {std::make_exception_ptr(MikroTikException(u"failure: already have user with this name"_s, 400)),
         true},
        {std::make_exception_ptr(MikroTikException(u"رفض"_s, 400, u"Item With Same Name"_s)), true},
        {std::make_exception_ptr(MikroTikException(u"x"_s, 400, u"entry already exists"_s)), true},
        {std::make_exception_ptr(MikroTikException(u"failure: already have user with this name"_s)), false},
        {std::make_exception_ptr(MikroTikException(u"already exists"_s, 404)), false},
        {std::make_exception_ptr(std::runtime_error("already have")), false},
        {std::exception_ptr(), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isDuplicateError(c.error), c.duplicate);
    }
}
