#include "features/hotspot_page/hotspot_files.h"
#include "features/hotspot_page/hotspot_preview.h"
#include "features/hotspot_page/hotspot_templates.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix::hotspot_page;

namespace {

HotspotPageSpec spring() {
    return HotspotPageSpec().copyWith({.templateId = u"spring"_s,
                                       .networkName = u"Net"_s,
                                       .supportPhone = u" +249 12-34 56 "_s,
                                       .footerText = u"شكراً"_s,
                                       .whatsapp = u"0912 345"_s,
                                       .mapUrl = u"https://maps.example/?a=1&b=2"_s,
                                       .salePoints = u" بقالة النور \n\n  \nمحل الأمل"_s});
}

QString fileOf(const HotspotFiles &files, const QString &name) {
    for (const auto &[file, text] : files) {
        if (file == name) {
            return text;
        }
    }
    return {};
}

TEST(HotspotFiles, SixPagesInUploadOrderEachWithTheCreditLine) {
    const HotspotFiles files = buildHotspotFiles(spring());
    QStringList names;
    for (const auto &[name, text] : files) {
        names << name;
        EXPECT_TRUE(text.startsWith(u"<!DOCTYPE html>\n<html lang=\"ar\" dir=\"rtl\">"_s))
            << name.toStdString();
        EXPECT_TRUE(text.contains(u"تمت البرمجة بواسطة <b>تطبيق تافكس برو</b> · <span dir=\"ltr\">"_s +
                                  creditPhone() + u"</span>"_s))
            << name.toStdString();
        EXPECT_TRUE(text.contains(u"<div class=\"banner\">Net</div>"_s)) << name.toStdString();
        EXPECT_EQ(text.contains(u"<div class=\"foot\">"_s), name != u"redirect.html") << name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{u"login.html"_s, u"alogin.html"_s, u"logout.html"_s, u"status.html"_s,
                                  u"error.html"_s, u"redirect.html"_s}));
    EXPECT_FALSE(fileOf(files, u"redirect.html"_s).contains(u"<h1>"_s));

    const QString login = fileOf(files, u"login.html"_s);
    EXPECT_TRUE(login.contains(u"<title>Net</title>"_s));
    EXPECT_TRUE(login.contains(u"href=\"https://wa.me/249912345\""_s));
    EXPECT_TRUE(login.contains(u"href=\"https://maps.example/?a=1&amp;b=2\""_s));
    EXPECT_TRUE(login.contains(u"href=\"tel:+249123456\" title=\"اتصال\""_s));
    EXPECT_TRUE(login.contains(
        u"<div class=\"contact\"><b>نقاط بيع الكروت</b><br>بقالة النور<br>محل الأمل</div><br>"
        u"الدعم الفني: <a href=\"tel:+249123456\" dir=\"ltr\">+249 12-34 56</a><br>شكراً</div>"_s));
    EXPECT_TRUE(login.contains(u"<input type=\"hidden\" name=\"password\" value=\"\">"_s));
    EXPECT_TRUE(login.contains(u"  f.password.value = f.username.value;\n  remember();\n  return true;"_s));
    EXPECT_TRUE(login.contains(u"tavix_card"_s));

    const QString english = renderLogin(spring().copyWith(
        {.networkName = u" "_s, .welcomeText = u"  "_s, .language = u"en"_s, .rememberCard = false}));
    EXPECT_TRUE(english.contains(u"<html lang=\"en\" dir=\"ltr\">"_s));
    EXPECT_TRUE(english.contains(u"<title>Log in</title>"_s));
    EXPECT_TRUE(english.contains(u"<h1>Log in</h1>"_s));
    EXPECT_FALSE(english.contains(u"class=\"banner\""_s));
    EXPECT_FALSE(english.contains(u"remember"_s));
    EXPECT_FALSE(english.contains(u"tavix_card"_s));
}

TEST(HotspotFiles, ModesCountdownAndEmptyContacts) {
    const HotspotPageSpec plain = HotspotPageSpec().copyWith({.loginMode = HotspotLoginMode::separate});
    const QString login = renderLogin(plain);
    EXPECT_TRUE(login.contains(u"<input type=\"password\" id=\"password\" name=\"password\" "
                               u"autocomplete=\"current-password\">"_s));
    EXPECT_TRUE(login.contains(
        u"function prepare() {\n  var f = document.login;\n  remember();\n  return true;\n}"_s));
    EXPECT_TRUE(login.contains(u"<label for=\"username\">اسم المستخدم</label>"_s));
    EXPECT_TRUE(renderLogin(plain.copyWith({.loginMode = HotspotLoginMode::usernameOnly}))
                    .contains(u"  f.password.value = '';\n"_s));

    for (const auto &[name, text] : buildHotspotFiles(plain)) {
        EXPECT_FALSE(text.contains(u"class=\"top\""_s) || text.contains(u"class=\"foot\""_s) ||
                     text.contains(u"class=\"net\""_s))
            << name.toStdString();
        EXPECT_TRUE(text.contains(u"tavix-credit"_s));
    }
    EXPECT_FALSE(renderStatus(plain).contains(u"tavixCdV"_s));
    EXPECT_TRUE(renderStatus(plain.copyWith({.showCountdown = true}))
                    .contains(u"$(if session-time-left)\n<div class=\"tavix-cd\""_s));
    EXPECT_TRUE(renderLogout(plain).contains(u"<b>$(session-time-left)</b><span>الوقت المتبقي</span>"_s));
    EXPECT_TRUE(renderStatus(plain).contains(
        u"$(if session-time-left)<div class=\"stat\"><b>$(session-time-left)</b><span>الوقت المتبقي</span></div>$(endif)"_s));
    EXPECT_FALSE(renderLogin(plain.copyWith({.salePoints = u" \n \n"_s})).contains(u"class=\"contact\""_s));
}

TEST(HotspotFiles, TypedTextsStayTextOnEveryPage) {
    EXPECT_EQ(blocks::esc(u"a&b<c>\"d'e$(f)"_s), u"a&amp;b&lt;c&gt;&quot;d'e&#36;(f)"_s);
    const QString name = u"<b>Net</b> $(if chap-id)"_s;
    const HotspotPageSpec spec =
        HotspotPageSpec().copyWith({.networkName = name,
                                    .footerText = u"$(username)"_s,
                                    .customCss = u".x::after{content:\"$(uptime)\"}"_s});
    const HotspotPageSpec styled = spec.copyWith({.templateId = u"neon"_s});
    const QString escaped = u"&lt;b&gt;Net&lt;/b&gt; &#36;(if chap-id)"_s;
    for (const HotspotPageSpec &design : {spec, styled}) {
        for (const auto &[file, text] : buildHotspotFiles(design)) {
            EXPECT_FALSE(text.contains(name)) << file.toStdString();
            EXPECT_FALSE(text.contains(u"\"$(uptime)\""_s)) << file.toStdString();
            EXPECT_TRUE(text.contains(u".x::after{content:\"\\24 (uptime)\"}"_s)) << file.toStdString();
            EXPECT_EQ(text.contains(u"&#36;(username)"_s), file != u"redirect.html") << file.toStdString();
        }
    }
    EXPECT_TRUE(renderLogin(spec).contains(u"<title>"_s + escaped + u"</title>"_s));
    EXPECT_TRUE(renderLogin(spec).contains(u"<div class=\"net\">"_s + escaped + u"</div>"_s));
    EXPECT_TRUE(renderError(styled).contains(u"<div class=\"banner\">"_s + escaped + u"</div>"_s));
    EXPECT_EQ(renderLogin(spec).count(u"$(if chap-id)"_s), 2) << "only the page's own CHAP blocks";
}

TEST(HotspotPreview, StripsTheMd5ScriptOnly) {
    const std::pair<QString, QString> cases[] = {
        {u"a<script src=\"/md5.js\"></script>\nb"_s, u"ab"_s},
        {u"<SCRIPT type=\"text/javascript\" SRC=\"/md5.js\"> \n </Script>x"_s, u"x"_s},
        {u"<script src=\"/other.js\"></script>"_s, u"<script src=\"/other.js\"></script>"_s},
        {u"<script src=\"/md5.js\">go()</script>"_s, u"<script src=\"/md5.js\">go()</script>"_s},
    };
    for (const auto &[page, stripped] : cases) {
        EXPECT_EQ(stripChapScript(page), stripped) << page.toStdString();
    }
}

TEST(HotspotPreview, LocalPagesHoldNoRouterTags) {
    for (const HotspotTemplateInfo &info : hotspotTemplates()) {
        const QString preview = simulateRouterTags(
            stripChapScript(renderLogin(HotspotPageSpec().copyWith({.templateId = info.id}))));
        EXPECT_FALSE(preview.contains(u"$("_s)) << info.id.toStdString();
        EXPECT_FALSE(preview.contains(u"/md5.js"_s)) << info.id.toStdString();
        EXPECT_FALSE(preview.contains(u"hexMD5"_s)) << info.id.toStdString();
        EXPECT_FALSE(preview.contains(u"name=\"sendin\""_s)) << info.id.toStdString();
        EXPECT_TRUE(preview.contains(
            u"<form name=\"login\" action=\"#\" method=\"post\" onsubmit=\"return doLogin()\">"_s));
        EXPECT_TRUE(preview.contains(u"function doLogin() { prepare(); return true; }"_s));
    }
    const QString status =
        simulateRouterTags(renderStatus(HotspotPageSpec().copyWith({.showCountdown = true})));
    EXPECT_FALSE(status.contains(u"$("_s));
    EXPECT_TRUE(status.contains(u"<div id=\"tavixCdV\""_s));
    EXPECT_TRUE(status.contains(u"font-variant-numeric:tabular-nums\">2h40m</div>"_s));
    EXPECT_TRUE(status.contains(u"<b>2h40m</b><span>الوقت المتبقي</span>"_s));
    EXPECT_TRUE(status.contains(u"<p class=\"sub\">ABC123</p>"_s));
    EXPECT_TRUE(status.contains(u"<form name=\"logout\" action=\"#\""_s));
    EXPECT_FALSE(status.contains(u"http-equiv=\"refresh\""_s));
}

TEST(HotspotPreview, WritesOneFileInAFolderOfItsOwn) {
    const QUrl first = tavix::test::waitFor(writePreviewFile(u"<p>أول</p>"_s));
    const QUrl second = tavix::test::waitFor(writePreviewFile(u"<p>ثانٍ</p>"_s));
    ASSERT_TRUE(second.isLocalFile());
    EXPECT_EQ(first, second);
    const QFileInfo file(second.toLocalFile());
    EXPECT_EQ(file.fileName(), u"tavix-hotspot-preview.html"_s);
    EXPECT_NE(QDir(file.absolutePath()), QDir(QDir::tempPath())) << "not in the shared temporary folder";
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                   QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    QFile written(file.filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), u"<p>ثانٍ</p>"_s);
}

} // namespace
