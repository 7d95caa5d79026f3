/*
 * Tests the factory setup script builder with a fixed build time, so the same spec always gives
 * the same text. The two golden specs are compared with stored files and counted as statements.
 * statements() joins the lines of a multi-line block using the script reader's "unclosed " faults,
 * while linesWith() matches raw lines. Further tests check that each optional line follows its
 * spec field, that FactorySetupServers::parse accepts only two IPv4 addresses, and that hostile
 * field values survive quoting, decoding back exactly with no reader fault and only printable
 * ASCII in the file.
 */
#include "features/router_setup/factory_setup_script.h"
#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/scripts/golden.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"
#include "support/router_script_reader.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_setup;
using namespace Qt::StringLiterals;
using mikrotik::VuvazuvScripts;
using test::readScriptLine;
using test::ReadLine;

namespace {

// Every build gets this time, so the output does not change from run to run, which the golden
// comparison depends on.
const QDateTime generatedAt(QDate(2026, 12, 17), QTime(4, 30, 5, 250));

// Only identity and password are set; every other field keeps its FactorySetupSpec default, which
// is what the plain golden file and the 31-statement count describe.
FactorySetupSpec defaults() {
    FactorySetupSpec spec;
    spec.identity = u"Tavix-Net"_s;
    spec.newPassword = u"Secret#2026"_s;
    return spec;
}

// Sets every optional field: Wi-Fi with a channel, anti-tethering, remote access, a colon-form
// admin MAC for the bypass, recovery codes and the hotspot login values.
FactorySetupSpec everything() {
    FactorySetupSpec spec = defaults();
    spec.ssid = u"Cafe WiFi"_s;
    spec.channel = 6;
    spec.antiTethering = true;
    spec.remoteAccess = true;
    spec.adminMac = u"AA:BB:CC:00:11:22"_s;
    spec.recoveryCodes = {u"482913"_s, u"770145"_s};
    spec.gateway = u"192.168.88.1"_s;
    spec.prefix = 24;
    spec.dnsName = u"login.cafe.net"_s;
    spec.loginUser = u"operator"_s;
    return spec;
}

// onFlash defaults to false; true moves the hotspot folder to flash/hotspot, as the optional-lines
// test checks.
QString build(const FactorySetupSpec &spec, bool onFlash = false) {
    return FactorySetupScript::build(spec, onFlash, generatedAt);
}

// The script's statements: lines, with a block that spans lines read as one.
QStringList statements(const QString &script) {
    QStringList out;
    QString pending;
    // A line that still leaves a bracket, brace or string open is kept pending, and the next line
    // is appended trimmed after one space. For example, "a {", "  b" and "}" become the single
    // statement "a { b }".
    for (const QString &line : script.split(u'\n', Qt::SkipEmptyParts)) {
        pending = pending.isEmpty() ? line : pending + u' ' + line.trimmed();
        const QStringList faults = readScriptLine(pending).faults;
        const bool open = std::any_of(faults.cbegin(), faults.cend(),
                                      [](const QString &f) { return f.startsWith(u"unclosed "_s); });
        if (!open) {
            out << pending;
            pending.clear();
        }
    }
    // A block still open at the end of the script is kept as one statement rather than dropped, so
    // it is counted and fault-checked too.
    if (!pending.isEmpty()) {
        out << pending;
    }
    return out;
}

// Matches raw lines, not statements, so a needle inside a multi-line block counts once for each
// line that holds it.
QStringList linesWith(const QString &script, const QString &needle) {
    QStringList out;
    for (const QString &line : script.split(u'\n')) {
        if (line.contains(needle)) {
            out << line;
        }
    }
    return out;
}

TEST(FactorySetupScript, GoldenScriptsOfTwoSpecs) {
    const QString plain = build(defaults());
    const QString full = build(everything(), true);
    mikrotik::test::expectGoldenIn(u"tests/features/router_setup/golden"_s, u"factory-defaults.rsc"_s, plain);
    mikrotik::test::expectGoldenIn(u"tests/features/router_setup/golden"_s, u"factory-everything.rsc"_s, full);
    // Every line ends with a line feed; the 35 items, one of them the seven-line port loop.
    EXPECT_TRUE(plain.endsWith(u":log info \"tavix-setup: done\"\n"_s));
    EXPECT_EQ(statements(plain).size(), 31); // no Wi-Fi, recovery, bypass or remote lines
    // The 9 + 2 here are the same number of runtime-parse statements that the hostile-values test
    // counts for everything().
    EXPECT_EQ(statements(full).size(), 31 + 9 + 2 + 1 + 1);
}

TEST(FactorySetupScript, OptionalLinesFollowTheSpec) {
    const QString plain = build(defaults());
    EXPECT_TRUE(linesWith(plain, u"wireless"_s).isEmpty());
    EXPECT_TRUE(linesWith(plain, u"8729,8291 action=accept"_s).isEmpty());
    EXPECT_TRUE(linesWith(plain, u"ip-binding"_s).isEmpty());
    // The anti-tethering TTL line comes from the spec's default value; setting antiTethering false
    // below removes it.
    EXPECT_EQ(linesWith(plain, u"change-ttl"_s).size(), 1);
    EXPECT_EQ(linesWith(plain, u"html-directory=hotspot "_s).size(), 1);
    EXPECT_EQ(linesWith(plain, u"ranges=10.10.0.1-10.10.10.0,10.10.10.2-10.10.255.254"_s).size(), 1);

    FactorySetupSpec spec = everything();
    spec.channel = 0;
    spec.antiTethering = false;
    // A MAC written with dashes produces no bypass line at all, not a rewritten one.
    spec.adminMac = u"AA-BB-CC-00-11-22"_s;
    const QString noChannel = build(spec);
    EXPECT_EQ(linesWith(noChannel, u"frequency"_s).size(), 0);
    // Channel 0 removes only the frequency setting; the country line stays in each of the three
    // driver menus.
    EXPECT_EQ(linesWith(noChannel, u"country"_s).size(), 3);
    EXPECT_TRUE(linesWith(noChannel, u"change-ttl"_s).isEmpty());
    EXPECT_TRUE(linesWith(noChannel, u"ip-binding"_s).isEmpty());
    const QString flash = build(everything(), true);
    EXPECT_EQ(linesWith(flash, u"html-directory=flash/hotspot "_s).size(), 1);
    // Channel 6 is written as its 2.4 GHz frequency 2437, once in each of the three menus.
    EXPECT_EQ(linesWith(flash, u"2437"_s).size(), 3);
    // An empty new password drops the user password line entirely.
    spec.newPassword.clear();
    EXPECT_TRUE(linesWith(build(spec), u"/user set"_s).isEmpty());

    // Stored resolvers and NTP addresses that are not two IPv4 addresses give the defaults.
    EXPECT_EQ(FactorySetupServers::parse(u"9.9.9.9, 149.112.112.112"_s),
              (QStringList{u"9.9.9.9"_s, u"149.112.112.112"_s}));
    // A value with trailing command text is rejected whole, not trimmed to its first address; a
    // single address is rejected because two are required.
    EXPECT_EQ(FactorySetupServers::parse(u"9.9.9.9;/system reboot"_s), std::nullopt);
    EXPECT_EQ(FactorySetupServers::parse(u"9.9.9.9"_s), std::nullopt);
}

TEST(FactorySetupScript, HostileValuesStayInsideTheirStrings) {
    // The value mixes a quote, $, brackets, a semicolon, a raw line feed, a non-ASCII letter, a
    // backslash and ?, each of which the script language treats specially or the file must not
    // hold raw.
    const QString hostile = u"a\"b$c[d];e\nf ب\\g?"_s;
    FactorySetupSpec spec = everything();
    spec.identity = u"ID"_s + hostile;
    spec.ssid = u"WIFI"_s + hostile;
    spec.loginUser = u"USER"_s + hostile;
    spec.newPassword = u"PASS"_s + hostile;
    spec.dnsName = u"DNS"_s + hostile;
    spec.recoveryCodes = {u"CODE"_s + hostile};
    const QString script = build(spec);

    QStringList decoded;
    int runtimeLines = 0;
    for (const QString &statement : statements(script)) {
        // Comment lines are not checked by the reader.
        if (statement.startsWith(u'#')) {
            continue;
        }
        const ReadLine line = readScriptLine(statement);
        EXPECT_TRUE(line.faults.isEmpty()) << statement.toStdString() << ": " << line.faults.join(u", "_s).toStdString();
        decoded << line.strings;
        // These statements carry a command inside a :parse string, so their first decoded string
        // is script text itself and is read a second time to reach values nested two levels deep.
        if (statement.startsWith(u":do { :local f [:parse "_s)) {
            ++runtimeLines;
            ASSERT_FALSE(line.strings.isEmpty());
            const ReadLine command = readScriptLine(line.strings.first());
            EXPECT_TRUE(command.faults.isEmpty())
                << line.strings.first().toStdString() << ": " << command.faults.join(u", "_s).toStdString();
            decoded << command.strings;
        }
    }
    EXPECT_EQ(runtimeLines, 9 + 2);
    for (const QString &value : {spec.identity, spec.ssid, spec.loginUser, spec.newPassword, spec.dnsName,
                                 spec.recoveryCodes.first()}) {
        EXPECT_TRUE(decoded.contains(value.trimmed())) << value.toStdString();
    }
    // The Wi-Fi name is in the three driver menus; the code is the user's name and password.
    EXPECT_EQ(decoded.count(spec.ssid), 3);
    EXPECT_EQ(decoded.count(spec.recoveryCodes.first()), 2);
    EXPECT_TRUE(decoded.contains(u"tavix-setup: recovery-"_s + spec.recoveryCodes.first() + u" failed"_s));
    // The scripts the router stores keep their exact text.
    EXPECT_TRUE(decoded.contains(VuvazuvScripts::onLogin()));
    EXPECT_TRUE(decoded.contains(VuvazuvScripts::timeCounter()));
    EXPECT_TRUE(decoded.contains(VuvazuvScripts::dataCounter()));
    // No raw line feed or non-ASCII character reaches the file.
    for (const QChar c : script) {
        EXPECT_TRUE(c == u'\n' || (c.unicode() >= 32 && c.unicode() < 127)) << int(c.unicode());
    }
}

} // namespace
