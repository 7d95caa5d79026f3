/*
 * Checks FactorySetupSpec validation, the network, broadcast address and pool ranges it derives
 * from a gateway and prefix, and its copy helpers. It also checks the summary and label texts of
 * RouterSetupResult and RouterSetupStatus. Each validation case starts from a spec that validate
 * accepts and changes one or two fields, so a failure points at a single rule.
 */
#include "features/router_setup/factory_setup_form.h"
#include "features/router_setup/router_setup_service.h"

#include <gtest/gtest.h>

using namespace tavix::router_setup;
using namespace Qt::StringLiterals;

namespace {

// Only identity and password are set. The rest keep their defaults, which the "defaults" case
// shows pass as they are; the default prefix is 16, as the "broadcast /16" case relies on.
FactorySetupSpec acceptable() {
    FactorySetupSpec spec;
    spec.identity = u"شبكة الحي"_s;
    spec.newPassword = u"Secret#2026"_s;
    return spec;
}

// The expected messages, listed in the order validate checks them. The last case shows that with
// two faults the earlier rule wins.
const QString rule1 = u"عنوان الهوتسبوت غير صالح — اكتبه مثل 10.20.20.1"_s;
const QString rule2 = u"حجم الشبكة يجب أن يكون /16 أو /24"_s;
const QString rule3 = u"استخدم عنواناً خاصاً (يبدأ بـ 10. أو 192.168. أو 172.16–31.)"_s;
const QString rule4 = u"العنوان لا يصلح بوابة (هو عنوان الشبكة أو البث)"_s;
const QString rule5 = u"اكتب اسم الراوتر"_s;
const QString rule6 = u"اسم الراوتر طويل جداً"_s;
const QString rule7 = u"اسم صفحة الدخول غير صالح — مثل wifi.net (أحرف إنجليزية ونقطة)"_s;
const QString rule8 = u"اسم شبكة الواي فاي 32 حرفاً على الأكثر"_s;
const QString rule9 = u"كلمة مرور الراوتر الجديدة 8 أحرف على الأقل"_s;
const QString rule10 = u"كلمة المرور بأحرف إنجليزية وأرقام ورموز فقط (بلا مسافات)"_s;

TEST(FactorySetupSpecValidate, FirstBrokenRuleIsReported) {
    struct Case {
        const char *what;
        std::function<void(FactorySetupSpec &)> change;
        std::optional<QString> expected;
    };
    // The identity limit is 60, counted in UTF-16 units.
    const QString longArabic = QString(60, QChar(0x0628));
    // 59 letters plus this emoji make 61 units and fail the limit, and 31 letters plus it make 33
    // and fail the SSID's 32.
    const QString emoji = QString::fromUcs4(U"😀"); // two UTF-16 units
    // The gateway is trimmed and may have leading zeros, but it must use ASCII digits only. Only
    // /16 and /24 pass, and only the 10., 172.16–31. and 192.168. ranges are accepted. The network
    // and broadcast addresses of the chosen prefix are refused. The DNS name needs a dot, and no
    // label may start or end with "-". A password needs at least 8 characters, and a space or an
    // Arabic letter fails it.
    const std::vector<Case> cases{
        {"defaults", [](FactorySetupSpec &) {}, std::nullopt},
        {"no address", [](FactorySetupSpec &s) { s.gateway = u"10.10.10"_s; }, rule1},
        {"group above 255", [](FactorySetupSpec &s) { s.gateway = u"300.1.1.1"_s; }, rule1},
        {"arabic digits", [](FactorySetupSpec &s) { s.gateway = u"١٠.10.10.1"_s; }, rule1},
        {"leading zeros and blanks", [](FactorySetupSpec &s) { s.gateway = u" 010.010.010.001 "_s; }, std::nullopt},
        {"prefix 20", [](FactorySetupSpec &s) { s.prefix = 20; }, rule2},
        {"public 11.", [](FactorySetupSpec &s) { s.gateway = u"11.0.0.1"_s; }, rule3},
        {"172.32", [](FactorySetupSpec &s) { s.gateway = u"172.32.0.1"_s; }, rule3},
        {"172.31", [](FactorySetupSpec &s) { s.gateway = u"172.31.0.1"_s; }, std::nullopt},
        {"192.169", [](FactorySetupSpec &s) { s.gateway = u"192.169.1.1"_s; }, rule3},
        {"network /24", [](FactorySetupSpec &s) { s.gateway = u"10.10.10.0"_s; s.prefix = 24; }, rule4},
        {"broadcast /24", [](FactorySetupSpec &s) { s.gateway = u"10.10.10.255"_s; s.prefix = 24; }, rule4},
        {"broadcast /16", [](FactorySetupSpec &s) { s.gateway = u"192.168.255.255"_s; }, rule4},
        {"blank name", [](FactorySetupSpec &s) { s.identity = u"   "_s; }, rule5},
        {"60 letters", [longArabic](FactorySetupSpec &s) { s.identity = longArabic; }, std::nullopt},
        {"61 letters", [longArabic](FactorySetupSpec &s) { s.identity = longArabic + u'x'; }, rule6},
        {"59 letters and an emoji", [longArabic, emoji](FactorySetupSpec &s) { s.identity = longArabic.left(59) + emoji; },
         rule6},
        {"dns without dot", [](FactorySetupSpec &s) { s.dnsName = u"wifi"_s; }, rule7},
        {"dns label ends with -", [](FactorySetupSpec &s) { s.dnsName = u"wifi-.net"_s; }, rule7},
        {"dns label starts with -", [](FactorySetupSpec &s) { s.dnsName = u"-wifi.net"_s; }, rule7},
        {"dns three labels", [](FactorySetupSpec &s) { s.dnsName = u" login.wifi.net "_s; }, std::nullopt},
        {"ssid 32", [](FactorySetupSpec &s) { s.ssid = QString(32, u'w'); }, std::nullopt},
        {"ssid 31 and an emoji", [emoji](FactorySetupSpec &s) { s.ssid = QString(31, u'w') + emoji; }, rule8},
        {"7 characters", [](FactorySetupSpec &s) { s.newPassword = u"Ab#4567"_s; }, rule9},
        {"8 digits", [](FactorySetupSpec &s) { s.newPassword = u"12345678"_s; }, std::nullopt},
        {"a space", [](FactorySetupSpec &s) { s.newPassword = u"1234 678"_s; }, rule10},
        {"an Arabic letter", [](FactorySetupSpec &s) { s.newPassword = u"1234567ب"_s; }, rule10},
        {"empty password", [](FactorySetupSpec &s) { s.newPassword.clear(); }, rule9},
        {"two faults: the first wins", [](FactorySetupSpec &s) { s.prefix = 8; s.identity.clear(); }, rule2},
    };
    for (const Case &c : cases) {
        FactorySetupSpec spec = acceptable();
        c.change(spec);
        // validate gives nullopt when every rule passes, otherwise the message of the first broken
        // rule.
        EXPECT_EQ(spec.validate(), c.expected) << c.what;
    }
}

TEST(FactorySetupSpecAddresses, NetworkAndPoolsMatchPythonIpaddress) {
    // Expected values from python3's ipaddress (network_address, broadcast_address, hosts()).
    struct Case {
        QString gateway;
        int prefix;
        QString network;
        QString broadcast;
        QString pools;
    };
    const std::vector<Case> cases{
        {u"10.10.10.1"_s, 16, u"10.10.0.0"_s, u"10.10.255.255"_s, u"10.10.0.1-10.10.10.0,10.10.10.2-10.10.255.254"_s},
        {u"10.10.0.1"_s, 16, u"10.10.0.0"_s, u"10.10.255.255"_s, u"10.10.0.2-10.10.255.254"_s},
        {u"10.10.255.254"_s, 16, u"10.10.0.0"_s, u"10.10.255.255"_s, u"10.10.0.1-10.10.255.253"_s},
        {u"172.31.255.254"_s, 16, u"172.31.0.0"_s, u"172.31.255.255"_s, u"172.31.0.1-172.31.255.253"_s},
        {u"10.10.10.1"_s, 24, u"10.10.10.0"_s, u"10.10.10.255"_s, u"10.10.10.2-10.10.10.254"_s},
        {u"192.168.5.254"_s, 24, u"192.168.5.0"_s, u"192.168.5.255"_s, u"192.168.5.1-192.168.5.253"_s},
        {u"172.16.0.1"_s, 24, u"172.16.0.0"_s, u"172.16.0.255"_s, u"172.16.0.2-172.16.0.254"_s},
    };
    for (const Case &c : cases) {
        FactorySetupSpec spec = acceptable();
        spec.gateway = c.gateway;
        spec.prefix = c.prefix;
        SCOPED_TRACE((c.gateway + u'/' + QString::number(c.prefix)).toStdString());
        EXPECT_EQ(spec.validate(), std::nullopt);
        EXPECT_EQ(spec.network(), c.network);
        EXPECT_EQ(FactorySetupSpec::intToIp(spec.broadcastInt()), c.broadcast);
        EXPECT_EQ(spec.poolRanges(), c.pools);
    }
    // Unsigned at the top of the address space.
    EXPECT_EQ(FactorySetupSpec::ipToInt(u"255.255.255.255"_s), 0xFFFFFFFFu);
    EXPECT_EQ(FactorySetupSpec::intToIp(0xFFFFFFFFu), u"255.255.255.255"_s);
    EXPECT_EQ(FactorySetupSpec::ipToInt(u"256.0.0.1"_s), std::nullopt);
    // mask(p) sets the top p bits: 16 gives 0xFFFF0000, and 0 sets none.
    EXPECT_EQ(FactorySetupSpec::mask(0), 0u);
    EXPECT_EQ(FactorySetupSpec::mask(16), 0xFFFF0000u);
}

// Each with* copy changes only its own field, so putting the old value back yields a spec equal to
// the original. The time zone carries over into the copy.
TEST(FactorySetupSpecCopies, ChangeOneFieldAndKeepTheTimeZone) {
    const FactorySetupSpec spec = acceptable();
    const FactorySetupSpec user = spec.withLoginUser(u"operator"_s);
    EXPECT_EQ(user.loginUser, u"operator"_s);
    EXPECT_EQ(user.withLoginUser(spec.loginUser), spec);
    const FactorySetupSpec mac = spec.withAdminMac(u"AA:BB:CC:DD:EE:FF"_s);
    EXPECT_EQ(mac.adminMac, u"AA:BB:CC:DD:EE:FF"_s);
    EXPECT_EQ(mac.withAdminMac(std::nullopt), spec);
    EXPECT_EQ(mac.timeZone(), u"Africa/Khartoum"_s);
}

// summary joins the non-zero counts of scripts, new profiles and existing profiles with " · " and
// gives a fixed text when all three are zero. label names the missing script and profile counts,
// but shows one fixed text whatever the counts when its third field is true.
TEST(RouterSetupTexts, SummaryAndLabel) {
    struct SummaryCase {
        int scripts, created, existing;
        QString text;
    };
    for (const SummaryCase &c : std::vector<SummaryCase>{
             {0, 0, 0, u"كل شيء مضبوط مسبقاً"_s},
             {1, 0, 0, u"1 سكربت/عدّاد"_s},
             {0, 3, 2, u"3 بروفايل جديد · 2 بروفايل موجود مسبقاً"_s},
             {4, 5, 0, u"4 سكربت/عدّاد · 5 بروفايل جديد"_s},
         }) {
        RouterSetupResult result;
        // Only the sizes of the three lists differ between cases, so each entry is a one-letter
        // name.
        for (int i = 0; i < c.scripts; ++i) {
            result.scripts << u"s"_s;
        }
        for (int i = 0; i < c.created; ++i) {
            result.profiles << u"p"_s;
        }
        for (int i = 0; i < c.existing; ++i) {
            result.existingProfiles << u"e"_s;
        }
        EXPECT_EQ(result.summary(), c.text);
    }
    EXPECT_EQ((RouterSetupStatus{0, 0, false}).label(), u"الراوتر مبرمج"_s);
    EXPECT_EQ((RouterSetupStatus{2, 0, false}).label(), u"ينقص: 2 سكربت/عدّاد"_s);
    EXPECT_EQ((RouterSetupStatus{0, 3, false}).label(), u"ينقص: 3 بروفايل"_s);
    EXPECT_EQ((RouterSetupStatus{2, 3, false}).label(), u"ينقص: 2 سكربت/عدّاد و3 بروفايل"_s);
    EXPECT_EQ((RouterSetupStatus{2, 3, true}).label(), u"تحقق من تجهيز الراوتر"_s);
}

} // namespace
