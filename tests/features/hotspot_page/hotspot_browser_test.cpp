// The login and status pages in headless Chromium, served as a router serves them: the tags
// resolved the router's way, the CHAP values octal-escaped, the router's MD5 script from a
// stand-in, and the login form posted to a loopback echo server by a test-only script that
// types a card the way a customer would.

#include "features/hotspot_page/hotspot_files.h"
#include "support/scripted_server.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <map>
#include <openssl/evp.h>

using namespace Qt::StringLiterals;
using namespace tavix::hotspot_page;
using std::chrono::seconds;

namespace {

// Serves fixed pages by path on 127.0.0.1 and notes every request.
class PageServer {
public:
    PageServer() {
        m_server.respond = [this](const tavix::test::Request &request) {
            const auto page = m_pages.find(path(request));
            if (page == m_pages.end()) {
                return tavix::test::Reply{404, {}, false, "text/plain"};
            }
            return tavix::test::Reply{200, page->second.second, false, page->second.first};
        };
    }
    QString origin() const { return m_server.origin().toString(); }
    void serve(const QString &path, const QByteArray &type, const QByteArray &body) {
        m_pages[path] = {type, body};
    }
    std::optional<tavix::test::Request> find(const QString &wanted) const {
        for (const tavix::test::Request &request : m_server.requests) {
            if (path(request) == wanted) {
                return request;
            }
        }
        return std::nullopt;
    }

private:
    static QString path(const tavix::test::Request &request) {
        return QString::fromLatin1(request.target).section(u'?', 0, 0);
    }

    tavix::test::ScriptedServer m_server;
    std::map<QString, std::pair<QByteArray, QByteArray>> m_pages;
};

// What the router does with a page it serves: keeps or drops each $(if …) block and fills in
// every variable (unknown ones are empty).
QString resolveLikeRouter(const QString &page, const QHash<QString, QString> &vars) {
    static const QRegularExpression block(
        u"\\$\\(if ([a-z-]+)(?: == '([^']*)')?\\)([\\s\\S]*?)\\$\\(endif\\)"_s);
    static const QRegularExpression variable(u"\\$\\(([a-z-]+)\\)"_s);
    QString out;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = block.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += page.mid(at, m.capturedStart() - at);
        const QString value = vars.value(m.captured(1));
        const bool keep = m.capturedStart(2) >= 0 ? value == m.captured(2) : !value.isEmpty();
        out += keep ? m.captured(3) : QString();
        at = m.capturedEnd();
    }
    out += page.mid(at);
    QString filled;
    at = 0;
    for (QRegularExpressionMatchIterator it = variable.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        filled += out.mid(at, m.capturedStart() - at) + vars.value(m.captured(1));
        at = m.capturedEnd();
    }
    return filled + out.mid(at);
}

// The router writes the CHAP id and challenge as octal escapes, one per byte.
QString octal(const QByteArray &bytes) {
    QString text;
    for (char byte : bytes) {
        text += u'\\' + QString::number(static_cast<unsigned char>(byte), 8).rightJustified(3, u'0');
    }
    return text;
}

QString md5Hex(const QByteArray &bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(
        EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &size, EVP_md5(), nullptr),
        1);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex());
}

QString inject(const QString &page, const QString &script) {
    return QString(page).replace(u"</body>"_s, u"<script>\n"_s + script + u"\n</script>\n</body>"_s);
}

class HotspotBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        chromium = QStandardPaths::findExecutable(u"chromium"_s);
        ASSERT_FALSE(chromium.isEmpty()) << "Debian's chromium (scripts/install-deps.sh)";
        QFile cryptoJs(u"/usr/share/javascript/cryptojs/rollups/md5.js"_s);
        ASSERT_TRUE(cryptoJs.open(QIODevice::ReadOnly)) << "libjs-cryptojs (scripts/install-deps.sh)";
        // The router's md5.js gives hexMD5 of a string whose characters are bytes.
        server.serve(
            u"/md5.js"_s, "application/javascript",
            cryptoJs.readAll() +
                "\nfunction hexMD5(s) { return CryptoJS.MD5(CryptoJS.enc.Latin1.parse(s)).toString(); }\n");
        server.serve(u"/favicon.ico"_s, "image/x-icon", QByteArray());
        server.serve(u"/report"_s, "text/plain", "ok");
        // The page after the login shows nothing; it reports the card the login page kept.
        server.serve(u"/login"_s, "text/html",
                     "<!DOCTYPE html><html><body><script>fetch('/report', {method: 'POST', body: "
                     "localStorage.getItem('tavix_card') || 'none'});</script></body></html>");
    }

    // Opens the page in a fresh browser until the server saw `until`; the browser's console
    // output (which holds every script error) is returned.
    QString browse(const QString &page, const QString &until) {
        server.serve(u"/page.html"_s, "text/html; charset=utf-8", page.toUtf8());
        const QString profile = tavix::test::scratchDir() + u"/chromium-"_s + QString::number(++runs);
        QProcess browser;
        browser.start(chromium,
                      {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--disable-quic"_s,
                       u"--no-first-run"_s, u"--disable-background-networking"_s,
                       u"--disable-component-update"_s, u"--disable-sync"_s, u"--enable-logging=stderr"_s,
                       u"--v=0"_s, u"--user-data-dir="_s + profile, server.origin() + u"/page.html"_s});
        EXPECT_TRUE(browser.waitForStarted());
        const bool seen = tavix::test::waitUntil([&] { return server.find(until).has_value(); }, seconds(90));
        // A throw-away profile: nothing to save, so no need to wait for an orderly exit.
        browser.kill();
        browser.waitForFinished(10000);
        EXPECT_TRUE(seen) << "the page never reached " << until.toStdString();
        QStringList console;
        for (const QString &line : QString::fromUtf8(browser.readAllStandardError()).split(u'\n')) {
            if (line.contains(u":CONSOLE"_s)) {
                console << line;
            }
        }
        return console.join(u'\n');
    }

    QUrlQuery postedLogin() const {
        const std::optional<tavix::test::Request> login = server.find(u"/login"_s);
        EXPECT_TRUE(login && login->method == "POST");
        return QUrlQuery(QString::fromUtf8(login ? login->body : QByteArray()).replace(u'+', u' '));
    }
    // The JSON the page posted to /report.
    QJsonObject reported() const {
        const std::optional<tavix::test::Request> report = server.find(u"/report"_s);
        return QJsonDocument::fromJson(report ? report->body : QByteArray()).object();
    }

    QHash<QString, QString> routerVars(bool chap) const {
        QHash<QString, QString> vars{{u"link-login-only"_s, server.origin() + u"/login"_s},
                                     {u"link-orig"_s, u"http://example.invalid/start"_s},
                                     {u"popup"_s, u"true"_s}};
        if (chap) {
            vars.insert(u"chap-id"_s, octal(chapId));
            vars.insert(u"chap-challenge"_s, octal(challenge));
        }
        return vars;
    }

    const QByteArray chapId = QByteArray::fromHex("c7");
    const QByteArray challenge = QByteArray::fromHex("00ff27225c0a3f8010e4b2a961d03c5e");
    QString chromium;
    PageServer server;
    int runs = 0;
};

// Types a code (and a password where the page asks for one), keeps the card and submits.
const QString typeAndSubmit = uR"js(window.addEventListener('load', function () {
  var f = document.login;
  f.username.value = 'ab12cd';
  if (f.password.type == 'password') f.password.value = 'p4ss';
  document.getElementById('remember').checked = true;
  f.requestSubmit();
});)js"_s;

class HotspotBrowserModeTest : public HotspotBrowserTest,
                               public ::testing::WithParamInterface<HotspotLoginMode> {};

TEST_P(HotspotBrowserModeTest, CardLogsInWithChap) {
    const HotspotLoginMode mode = GetParam();
    const HotspotPageSpec spec = HotspotPageSpec().copyWith({.templateId = u"spring"_s, .loginMode = mode});
    const QString page = resolveLikeRouter(renderLogin(spec), routerVars(true));
    ASSERT_FALSE(page.contains(u"$("_s));
    EXPECT_EQ(browse(inject(page, typeAndSubmit), u"/report"_s), QString());

    const QUrlQuery fields = postedLogin();
    const QByteArray password = mode == HotspotLoginMode::separate   ? "p4ss"
                                : mode == HotspotLoginMode::sameCode ? "ab12cd"
                                                                     : "";
    EXPECT_EQ(fields.queryItemValue(u"username"_s), u"ab12cd"_s);
    EXPECT_EQ(fields.queryItemValue(u"password"_s), md5Hex(chapId + password + challenge));
    EXPECT_EQ(fields.queryItemValue(u"dst"_s, QUrl::FullyDecoded), u"http://example.invalid/start"_s);
    EXPECT_EQ(fields.queryItemValue(u"popup"_s), u"true"_s);
    const QJsonObject card = reported();
    EXPECT_EQ(card.value(u"u"_s).toString(), u"ab12cd"_s);
    EXPECT_EQ(card.value(u"p"_s).toString(), mode == HotspotLoginMode::separate ? u"p4ss"_s : QString())
        << "only a page with a password field keeps one";
}

INSTANTIATE_TEST_SUITE_P(Modes, HotspotBrowserModeTest, ::testing::ValuesIn(hotspot_login_mode::all),
                         [](const ::testing::TestParamInfo<HotspotLoginMode> &info) {
                             return hotspot_login_mode::wireValue(info.param).toStdString();
                         });

TEST_F(HotspotBrowserTest, WithoutChapTheFormPostsTheCodeAsTyped) {
    const QString page = resolveLikeRouter(renderLogin(HotspotPageSpec()), routerVars(false));
    ASSERT_FALSE(page.contains(u"md5.js"_s));
    EXPECT_EQ(browse(inject(page, typeAndSubmit), u"/report"_s), QString());
    const QUrlQuery fields = postedLogin();
    EXPECT_EQ(fields.queryItemValue(u"username"_s), u"ab12cd"_s);
    EXPECT_EQ(fields.queryItemValue(u"password"_s), u"ab12cd"_s);
    EXPECT_FALSE(server.find(u"/md5.js"_s));
}

struct CountdownCase {
    const char *name;
    QString timeLeft;
    QStringList shown; // the first two texts
};

void PrintTo(const CountdownCase &c, std::ostream *out) {
    *out << c.timeLeft.toStdString();
}

class HotspotCountdownTest : public HotspotBrowserTest,
                             public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(HotspotCountdownTest, StartsFromTheRoutersTimeLeft) {
    // Notes every text the countdown shows and reports the first two, after its first tick.
    const QString watch = uR"js(var seen = [];
new MutationObserver(function () {
  var t = document.getElementById('tavixCdV').textContent;
  if (seen[seen.length - 1] !== t) seen.push(t);
  if (seen.length == 2) fetch('/report', {method: 'POST', body: JSON.stringify({seen: seen})});
}).observe(document.getElementById('tavixCdV'), {childList: true, characterData: true, subtree: true});)js"_s;
    const HotspotPageSpec spec = HotspotPageSpec().copyWith({.templateId = u"dark"_s, .showCountdown = true});
    QString page = resolveLikeRouter(
        renderStatus(spec), {{u"session-time-left"_s, GetParam().timeLeft}, {u"username"_s, u"ab12cd"_s}});
    // The observer starts before the countdown script writes its first value.
    page.replace(u"</div>\n<script>\n(function () {"_s,
                 u"</div>\n<script>\n"_s + watch + u"\n</script>\n<script>\n(function () {"_s);
    ASSERT_TRUE(page.contains(u"new MutationObserver"_s));
    EXPECT_EQ(browse(page, u"/report"_s), QString());
    const QJsonArray seen = reported().value(u"seen"_s).toArray();
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.at(0).toString(), GetParam().shown.at(0));
    EXPECT_EQ(seen.at(1).toString(), GetParam().shown.at(1));
}

INSTANTIATE_TEST_SUITE_P(TimeLeft, HotspotCountdownTest,
                         ::testing::Values(CountdownCase{"hours", u"1h20m"_s, {u"01:20:00"_s, u"01:19:59"_s}},
                                           CountdownCase{
                                               "days", u"2d3h"_s, {u"2d 03:00:00"_s, u"2d 02:59:59"_s}}),
                         [](const ::testing::TestParamInfo<CountdownCase> &info) { return info.param.name; });

} // namespace
