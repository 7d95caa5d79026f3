#include "features/hotspot_page/hotspot_files.h"

#include "core/utils/contact_links.h"
#include "features/hotspot_page/hotspot_styles.h"
#include "features/hotspot_page/hotspot_templates.h"
#include "features/hotspot_page/login_mode_detection.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page {

namespace {

QString pick(const HotspotPageSpec &spec, const QString &arabic, const QString &english) {
    return spec.isArabic() ? arabic : english;
}

// The digits and "+" of a phone number, for tel: links.
QString dialable(const QString &phone) {
    QString kept;
    for (QChar c : phone) {
        if ((c >= u'0' && c <= u'9') || c == u'+') {
            kept += c;
        }
    }
    return kept;
}

// Our own drawings of the three contact glyphs, on a 24 × 24 grid.
const QString whatsappGlyph =
    u"<svg viewBox=\"0 0 24 24\" width=\"24\" height=\"24\" fill=\"currentColor\" aria-hidden=\"true\">"
    u"<path fill-rule=\"evenodd\" d=\"M12 2a10 10 0 0 0-8.6 15.1L2 22l5-1.3A10 10 0 1 0 12 2zm0 1.9a8.1 8.1 "
    u"0 1 1-4.2 "
    u"15l-.4-.2-2.7.7.7-2.6-.2-.4A8.1 8.1 0 0 1 12 3.9z\"/>"
    u"<path d=\"M9 7.3c-.3 0-.6.1-.9.4-.4.4-1 1.1-1 2.4s1 2.6 1.1 2.8c.2.2 1.9 3 4.7 4.1 2.3.9 2.8.7 "
    u"3.3.7.5-.1 1.6-.7 "
    u"1.8-1.3.2-.6.2-1.2.2-1.3-.1-.1-.2-.2-.5-.3l-1.8-.9c-.2-.1-.4-.1-.6.1l-.8 "
    u"1c-.1.2-.3.2-.6.1-.3-.1-1.1-.4-2.1-1.3"
    u"-.8-.7-1.3-1.5-1.4-1.8-.2-.3 0-.4.1-.5l.4-.5.3-.5c.1-.2 0-.4 0-.5l-.8-2c-.2-.5-.4-.5-.6-.5H9z\"/></svg>"_s;
const QString mapPinGlyph =
    u"<svg viewBox=\"0 0 24 24\" width=\"24\" height=\"24\" fill=\"currentColor\" aria-hidden=\"true\">"
    u"<path fill-rule=\"evenodd\" d=\"M12 2a7.2 7.2 0 0 0-7.2 7.2C4.8 14.6 12 22 12 22s7.2-7.4 7.2-12.8A7.2 "
    u"7.2 0 0 0 "
    u"12 2zm0 4.4a2.8 2.8 0 1 1 0 5.6 2.8 2.8 0 0 1 0-5.6z\"/></svg>"_s;
const QString phoneGlyph =
    u"<svg viewBox=\"0 0 24 24\" width=\"24\" height=\"24\" fill=\"currentColor\" aria-hidden=\"true\">"
    u"<path d=\"M6.7 2.9c.5-.3 1.1-.2 1.5.2l2.5 2.9c.4.5.4 1.1 0 1.6l-1.3 1.5c1 2.3 2.8 4.1 5 "
    u"5.1l1.5-1.3c.5-.4 1.1-.4 "
    u"1.6 0l2.9 2.4c.5.4.5 1.1.2 1.6l-1.4 2c-.7.9-1.8 1.3-2.9.9C10.3 18.3 5.9 13.9 4.3 8.2c-.3-1 "
    u".1-2.1.9-2.8z\"/>"
    u"</svg>"_s;

QString iconLink(const QString &cssClass, const QString &href, const QString &title, const QString &glyph) {
    return u"<a class=\""_s + cssClass + u"\" href=\""_s + href + u"\" title=\""_s + title +
           u"\" aria-label=\""_s + title + u"\">"_s + glyph + u"</a>"_s;
}

QString subLine(const QString &text) {
    return u"<p class=\"sub\">"_s + text + u"</p>"_s;
}
QString buttonLink(const QString &href, const QString &text) {
    return u"<a class=\"btn\" href=\""_s + href + u"\">"_s + text + u"</a>"_s;
}
QString stat(const QString &value, const QString &label) {
    return u"<div class=\"stat\"><b>"_s + value + u"</b><span>"_s + label + u"</span></div>"_s;
}
// Connected time, time left, download and upload; the status page shows the time left only when
// the router knows one, the logout page always.
QString sessionStats(const HotspotPageSpec &spec, bool timeLeftWhenKnown) {
    QString timeLeft = stat(u"$(session-time-left)"_s, pick(spec, u"الوقت المتبقي"_s, u"Time left"_s));
    if (timeLeftWhenKnown) {
        timeLeft = u"$(if session-time-left)"_s + timeLeft + u"$(endif)"_s;
    }
    return u"<div class=\"stats\">"_s +
           stat(u"$(uptime)"_s, pick(spec, u"مدة الاتصال"_s, u"Connected for"_s)) + timeLeft +
           stat(u"$(bytes-in-nice)"_s, pick(spec, u"التنزيل"_s, u"Download"_s)) +
           stat(u"$(bytes-out-nice)"_s, pick(spec, u"الرفع"_s, u"Upload"_s)) + u"</div>"_s;
}

// The brand block, the page's heading and the signed-in user, which open the pages after a login.
QString userHeading(const HotspotPageSpec &spec, const QString &title);

QString loginHeading(const HotspotPageSpec &spec) {
    const QString welcome = spec.welcomeText.trimmed();
    return welcome.isEmpty() ? pick(spec, u"دخول"_s, u"Log in"_s) : welcome;
}

// The login script: prepare() fills the password the way the page's mode sends it; without
// CHAP the form posts as filled, with CHAP the hidden form posts the MD5 of the password.
QString loginScript(const HotspotPageSpec &spec) {
    QString prepare = u"function prepare() {\n  var f = document.login;\n"_s;
    switch (spec.loginMode) {
    case HotspotLoginMode::usernameOnly:
        prepare += u"  f.password.value = '';\n"_s;
        break;
    case HotspotLoginMode::sameCode:
        prepare += u"  f.password.value = f.username.value;\n"_s;
        break;
    case HotspotLoginMode::separate:
        break;
    }
    if (spec.rememberCard) {
        prepare += u"  remember();\n"_s;
    }
    prepare += u"  return true;\n}\n"_s;
    return u"<script>\n"_s + prepare +
           u"// بدون CHAP: يُرسل النموذج مباشرة (PAP / HTTPS).\n"
           u"function doLogin() { prepare(); return true; }\n"
           u"$(if chap-id)\n"
           u"// مع CHAP: تُشفَّر كلمة المرور بـ MD5 وتُرسل عبر النموذج المخفي sendin (يعتمد على md5.js من مجلد "
           u"الهوتسبوت).\n"
           u"function doLogin() {\n"
           u"  prepare();\n"
           u"  document.sendin.username.value = document.login.username.value;\n"
           u"  document.sendin.password.value = hexMD5('$(chap-id)' + document.login.password.value + "
           u"'$(chap-challenge)');\n"
           u"  document.sendin.submit();\n"
           u"  return false;\n"
           u"}\n"
           u"$(endif)\n"
           u"</script>"_s;
}

// Keeps the card in the browser's storage under "tavix_card"; a password only when the page
// asks for one. Every storage error is swallowed.
const QString rememberScript = uR"js(<script>
function remember() {
  try {
    var f = document.login, box = document.getElementById('remember');
    if (box && box.checked) {
      localStorage.setItem('tavix_card', JSON.stringify({u: f.username.value, p: f.password.type == 'password' ? f.password.value : ''}));
    } else {
      localStorage.removeItem('tavix_card');
    }
  } catch (e) {}
}
(function () {
  try {
    var d = JSON.parse(localStorage.getItem('tavix_card') || 'null');
    if (d && typeof d == 'object') {
      var f = document.login;
      f.username.value = d.u || '';
      if (f.password.type == 'password') f.password.value = d.p || '';
      document.getElementById('remember').checked = true;
    }
  } catch (e) {}
})();
</script>)js"_s;

// Counts the router's time-left text ("1h20m", "2d3h") down second by second.
const QString countdownScript = uR"js(<script>
(function () {
  var el = document.getElementById('tavixCdV');
  if (!el) return;
  var text = (el.textContent || '').trim(), total = 0, m, re = /(\d+)\s*([wdhms])/gi;
  var unit = {w: 604800, d: 86400, h: 3600, m: 60, s: 1};
  while ((m = re.exec(text))) total += parseInt(m[1], 10) * unit[m[2].toLowerCase()];
  if (total <= 0) return;
  function two(n) { return (n < 10 ? '0' : '') + n; }
  function tick() {
    var d = Math.floor(total / 86400), h = Math.floor(total % 86400 / 3600), mi = Math.floor(total % 3600 / 60);
    el.textContent = (d > 0 ? d + 'd ' : '') + two(h) + ':' + two(mi) + ':' + two(total % 60);
    if (total <= 0) return;
    total -= 1;
    setTimeout(tick, 1000);
  }
  tick();
})();
</script>)js"_s;

QString lines(const QStringList &parts) {
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty()) {
            kept << part;
        }
    }
    return kept.join(u'\n');
}

} // namespace

QString creditPhone() {
    return builtInSupportNumber();
}

namespace blocks {

QString esc(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'$':
            out += u"&#36;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString customRules(const QString &customCss) {
    return sanitizeCustomCss(customCss).replace(u'$', u"\\24 "_s);
}

QString page(const HotspotPageSpec &spec, const QString &body, const QString &title, bool bgImage,
             const QString &head) {
    const QString &id = spec.templateId;
    QString card = body;
    if (id == u"waves") {
        card = u"<div class=\"inner\">\n"_s + card + u"\n</div>"_s;
    } else if (id == u"candy") {
        card = u"<i class=\"blob\"></i><i class=\"blob2\"></i>\n"_s + card;
    }
    return lines({
        u"<!DOCTYPE html>"_s,
        spec.isArabic() ? u"<html lang=\"ar\" dir=\"rtl\">"_s : u"<html lang=\"en\" dir=\"ltr\">"_s,
        u"<head>"_s,
        u"<meta charset=\"utf-8\">"_s,
        u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, maximum-scale=1\">"_s,
        u"<meta http-equiv=\"pragma\" content=\"no-cache\">"_s,
        u"<meta http-equiv=\"expires\" content=\"-1\">"_s,
        u"<title>"_s + esc(title) + u"</title>"_s,
        head,
        u"<style>\n"_s + styles::css(spec, bgImage) + u"\n/* custom */\n"_s + customRules(spec.customCss) +
            u"\n</style>"_s,
        u"</head>"_s,
        u"<body>"_s,
        u"<div class=\"wrap\">"_s,
        id == u"golden" ? u"<div class=\"moon\"></div>"_s : QString(),
        u"<div class=\"card\">"_s,
        card,
        u"</div>"_s,
        u"<div class=\"tavix-credit\" "
        u"style=\"margin-top:14px;text-align:center;font-size:11px;line-height:1.6;"
        u"opacity:.85\">تمت البرمجة بواسطة <b>تطبيق تافكس برو</b> · <span dir=\"ltr\">"_s +
            esc(creditPhone()) + u"</span></div>"_s,
        u"</div>"_s,
        u"</body>"_s,
        u"</html>"_s,
    });
}

QString logoImg(const HotspotPageSpec &spec) {
    if (!spec.hasLogo()) {
        return {};
    }
    return u"<img class=\"logo\" src=\"data:image/png;base64,"_s + spec.logoBase64.trimmed() +
           u"\" alt=\"logo\">"_s;
}

QString icons(const HotspotPageSpec &spec) {
    QString links;
    if (const QString whatsapp = spec.whatsapp.trimmed(); !whatsapp.isEmpty()) {
        links += iconLink(u"ico wa"_s, whatsappChatBase() + waNumber(whatsapp),
                          pick(spec, u"واتساب"_s, u"WhatsApp"_s), whatsappGlyph);
    }
    if (const QString map = spec.mapUrl.trimmed(); !map.isEmpty()) {
        links +=
            iconLink(u"ico"_s, esc(map), pick(spec, u"موقع نقطة البيع"_s, u"Shop location"_s), mapPinGlyph);
    }
    if (const QString phone = dialable(spec.supportPhone.trimmed()); !phone.isEmpty()) {
        links += iconLink(u"ico"_s, u"tel:"_s + phone, pick(spec, u"اتصال"_s, u"Call"_s), phoneGlyph);
    }
    return links.isEmpty() ? QString() : u"<div class=\"top\">"_s + links + u"</div>"_s;
}

QString brand(const HotspotPageSpec &spec) {
    const QString name = spec.networkName.trimmed();
    if (isStyledDesign(spec.templateId)) {
        return lines({icons(spec), logoImg(spec),
                      name.isEmpty() ? QString() : u"<div class=\"banner\">"_s + esc(name) + u"</div>"_s});
    }
    return lines(
        {logoImg(spec), name.isEmpty() ? QString() : u"<div class=\"net\">"_s + esc(name) + u"</div>"_s});
}

QString footer(const HotspotPageSpec &spec) {
    QStringList parts;
    QStringList points;
    for (const QString &line : spec.salePoints.split(u'\n')) {
        if (const QString point = line.trimmed(); !point.isEmpty()) {
            points << esc(point);
        }
    }
    if (!points.isEmpty()) {
        parts << u"<div class=\"contact\"><b>"_s + pick(spec, u"نقاط بيع الكروت"_s, u"Where to buy cards"_s) +
                     u"</b><br>"_s + points.join(u"<br>"_s) + u"</div>"_s;
    }
    if (const QString phone = spec.supportPhone.trimmed(); !phone.isEmpty()) {
        parts << pick(spec, u"الدعم الفني"_s, u"Support"_s) + u": <a href=\"tel:"_s + dialable(phone) +
                     u"\" dir=\"ltr\">"_s + esc(phone) + u"</a>"_s;
    }
    if (const QString text = spec.footerText.trimmed(); !text.isEmpty()) {
        parts << esc(text);
    }
    return parts.isEmpty() ? QString() : u"<div class=\"foot\">"_s + parts.join(u"<br>"_s) + u"</div>"_s;
}

QString countdown(const HotspotPageSpec &spec) {
    return u"<div class=\"tavix-cd\" style=\"margin:14px 0;padding:14px 10px;border:1px solid currentColor;"
           u"border-radius:14px;text-align:center;opacity:.95\">"
           u"<div id=\"tavixCdV\" style=\"font-size:30px;font-weight:800;letter-spacing:2px;direction:ltr;"
           u"font-variant-numeric:tabular-nums\">$(session-time-left)</div>"
           u"<div style=\"font-size:12px;opacity:.8;margin-top:4px\">"_s +
           pick(spec, u"الوقت المتبقي"_s, u"Time left"_s) + u"</div></div>\n"_s + countdownScript;
}

} // namespace blocks

using namespace blocks;

namespace {

QString userHeading(const HotspotPageSpec &spec, const QString &title) {
    return lines({brand(spec), u"<h1>"_s + title + u"</h1>"_s, subLine(u"$(username)"_s)});
}

} // namespace

QString renderLogin(const HotspotPageSpec &spec) {
    const bool separate = spec.loginMode == HotspotLoginMode::separate;
    const QString codeLabel =
        separate ? pick(spec, u"اسم المستخدم"_s, u"Username"_s) : pick(spec, u"كود الكارت"_s, u"Card code"_s);
    const QString password = separate
                                 ? u"<div class=\"field\"><label for=\"password\">"_s +
                                       pick(spec, u"كلمة المرور"_s, u"Password"_s) +
                                       u"</label><input type=\"password\" id=\"password\" name=\"password\" "
                                       u"autocomplete=\"current-password\"></div>"_s
                                 : u"<input type=\"hidden\" name=\"password\" value=\"\">"_s;
    const QString subtitle = spec.subtitle.trimmed();
    const QString heading = loginHeading(spec);
    const QString body = lines({
        loginModeMarker(spec.loginMode),
        brand(spec),
        u"<h1>"_s + esc(heading) + u"</h1>"_s,
        subtitle.isEmpty() ? QString() : subLine(esc(subtitle)),
        u"$(if error)\n<p class=\"err\">$(error)</p>\n$(endif)"_s,
        u"$(if chap-id)\n"
        u"<form name=\"sendin\" action=\"$(link-login-only)\" method=\"post\" style=\"display:none\">\n"
        u"<input type=\"hidden\" name=\"username\">\n"
        u"<input type=\"hidden\" name=\"password\">\n"
        u"<input type=\"hidden\" name=\"dst\" value=\"$(link-orig)\">\n"
        u"<input type=\"hidden\" name=\"popup\" value=\"true\">\n"
        u"</form>\n"
        u"<script src=\"/md5.js\"></script>\n"
        u"$(endif)"_s,
        loginScript(spec),
        u"<form name=\"login\" action=\"$(link-login-only)\" method=\"post\" onsubmit=\"return doLogin()\">"_s,
        u"<input type=\"hidden\" name=\"dst\" value=\"$(link-orig)\">"_s,
        u"<input type=\"hidden\" name=\"popup\" value=\"true\">"_s,
        u"<div class=\"field\"><label for=\"username\">"_s + codeLabel +
            u"</label><input type=\"text\" id=\"username\" name=\"username\" autocomplete=\"off\" "
            u"autocapitalize=\"off\" autocorrect=\"off\" autofocus></div>"_s,
        password,
        spec.rememberCard ? u"<label class=\"rem\"><input type=\"checkbox\" id=\"remember\"> "_s +
                                pick(spec, u"حفظ بيانات الكرت"_s, u"Remember my card"_s) + u"</label>"_s
                          : QString(),
        u"<button type=\"submit\">"_s + pick(spec, u"دخول"_s, u"Log in"_s) + u"</button>"_s,
        u"</form>"_s,
        spec.rememberCard ? rememberScript : QString(),
        footer(spec),
    });
    const QString name = spec.networkName.trimmed();
    return page(spec, body, name.isEmpty() ? heading : name, true);
}

QString renderAlogin(const HotspotPageSpec &spec) {
    const QString head = u"<meta http-equiv=\"refresh\" content=\"2; url=$(link-redirect)\">\n"
                         u"$(if advert-pending == 'yes')\n"
                         u"<meta http-equiv=\"refresh\" content=\"1; url=$(link-advert)\">\n"
                         u"$(endif)"_s;
    const QString title = pick(spec, u"تم تسجيل الدخول بنجاح"_s, u"You are logged in"_s);
    const QString body = lines({
        u"$(if popup == 'true')\n"
        u"<script>\n"
        u"window.focus();\n"
        u"window.open('$(link-status)', 'hotspot_status', "
        u"'toolbar=0,location=0,directories=0,status=0,menubars=0,resizable=1,width=290,height=260');\n"
        u"</script>\n"
        u"$(endif)"_s,
        userHeading(spec, title),
        u"<div class=\"spin\"></div>"_s,
        subLine(pick(spec, u"جارٍ تحويلك…"_s, u"Redirecting…"_s)),
        buttonLink(u"$(link-redirect)"_s, pick(spec, u"متابعة"_s, u"Continue"_s)),
        footer(spec),
    });
    return page(spec, body, title, false, head);
}

QString renderLogout(const HotspotPageSpec &spec) {
    const QString title = pick(spec, u"تم تسجيل الخروج"_s, u"You have logged out"_s);
    const QString body = lines({
        userHeading(spec, title),
        sessionStats(spec, false),
        buttonLink(u"$(link-login)"_s, pick(spec, u"تسجيل الدخول مجدداً"_s, u"Log in again"_s)),
        u"$(if popup == 'true')\n"
        u"<script>setTimeout(function () { try { window.close(); } catch (e) {} }, 4000);</script>\n"
        u"$(endif)"_s,
        footer(spec),
    });
    return page(spec, body, title);
}

QString renderStatus(const HotspotPageSpec &spec) {
    const QString head =
        u"$(if refresh-timeout)\n<meta http-equiv=\"refresh\" content=\"$(refresh-timeout)\">\n$(endif)"_s;
    const QString title = pick(spec, u"حالة الاتصال"_s, u"Connection status"_s);
    const QString body = lines({
        userHeading(spec, title),
        spec.showCountdown ? u"$(if session-time-left)\n"_s + countdown(spec) + u"\n$(endif)"_s : QString(),
        sessionStats(spec, true),
        u"<form name=\"logout\" action=\"$(link-logout)\" method=\"post\">"
        u"<input type=\"hidden\" name=\"erase-cookie\" value=\"on\">"
        u"<button type=\"submit\">"_s +
            pick(spec, u"تسجيل الخروج"_s, u"Log out"_s) + u"</button></form>"_s,
        footer(spec),
    });
    return page(spec, body, title, false, head);
}

QString renderError(const HotspotPageSpec &spec) {
    const QString title = pick(spec, u"حدث خطأ"_s, u"Error"_s);
    const QString body = lines({
        brand(spec),
        u"<h1>"_s + title + u"</h1>"_s,
        u"<p class=\"err\">$(error)</p>"_s,
        buttonLink(u"$(link-login)"_s, pick(spec, u"العودة لصفحة الدخول"_s, u"Back to login"_s)),
        footer(spec),
    });
    return page(spec, body, title);
}

QString renderRedirect(const HotspotPageSpec &spec) {
    const QString head = u"<meta http-equiv=\"refresh\" content=\"0; url=$(link-redirect)\">"_s;
    const QString body = lines({
        brand(spec),
        u"<div class=\"spin\"></div>"_s,
        subLine(pick(spec, u"جارٍ تحويلك…"_s, u"Redirecting…"_s)),
        u"<script>document.location = '$(link-redirect)';</script>"_s,
        buttonLink(u"$(link-redirect)"_s, pick(spec, u"متابعة"_s, u"Continue"_s)),
    });
    return page(spec, body, pick(spec, u"جارٍ تحويلك…"_s, u"Redirecting…"_s), false, head);
}

HotspotFiles buildHotspotFiles(const HotspotPageSpec &spec) {
    return {
        {u"login.html"_s, renderLogin(spec)},   {u"alogin.html"_s, renderAlogin(spec)},
        {u"logout.html"_s, renderLogout(spec)}, {u"status.html"_s, renderStatus(spec)},
        {u"error.html"_s, renderError(spec)},   {u"redirect.html"_s, renderRedirect(spec)},
    };
}

} // namespace tavix::hotspot_page
