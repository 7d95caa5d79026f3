#include "features/hotspot_page/hotspot_styles.h"

#include "features/hotspot_page/fixed_designs.h"
#include "features/hotspot_page/hotspot_templates.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page::styles {

namespace {

const QString coreRules = uR"css(*{box-sizing:border-box;margin:0;padding:0}
html,body{height:100%}
body{font-family:-apple-system,"Segoe UI",Tahoma,Arial,sans-serif;display:flex;align-items:center;justify-content:center;padding:16px;line-height:1.5}
.wrap{width:100%;max-width:380px}
.logo{display:block;max-width:120px;max-height:120px;margin:0 auto 12px;object-fit:contain}
h1{font-size:22px;font-weight:700;margin-bottom:4px;text-align:center}
.net{font-size:13px;text-align:center;margin-bottom:6px;letter-spacing:.3px;text-transform:uppercase;opacity:.8}
.sub{font-size:13px;text-align:center;margin-bottom:18px}
label{display:block;font-size:12.5px;margin-bottom:6px}
.field{margin-bottom:12px}
input[type=text],input[type=password]{width:100%;font-size:16px;padding:12px 14px;border-radius:12px;outline:none;direction:ltr;text-align:center;letter-spacing:1px}
button,.btn{display:block;width:100%;border:0;cursor:pointer;font-size:16px;font-weight:700;padding:13px;border-radius:12px;text-align:center;text-decoration:none;margin-top:6px}
.err{margin:0 0 12px;padding:10px 12px;border-radius:10px;font-size:13px;background:#fdecea;color:#b71c1c;border:1px solid #f5c6c2;text-align:center}
.foot{margin-top:16px;font-size:12px;text-align:center}
.foot a{text-decoration:none;font-weight:700}
.stats{display:grid;grid-template-columns:1fr 1fr;gap:8px;margin:14px 0}
.stat{padding:10px;border-radius:12px;text-align:center}
.stat b{display:block;font-size:15px;direction:ltr}
.stat span{font-size:11px;opacity:.75}
.center{text-align:center}
.spin{width:36px;height:36px;border-radius:50%;border:4px solid rgba(0,0,0,.08);margin:14px auto;animation:r 1s linear infinite}
@keyframes r{to{transform:rotate(360deg)}})css"_s;

// Centring by auto margins instead of align-items alone: a page taller than the screen (a small
// phone, the keyboard open) then starts at the top, where align-items would push its top out of
// reach of scrolling.
const QString safeCentring = u".wrap{margin:auto}"_s;

const QString extraRules = uR"css(.top{display:flex;gap:10px;justify-content:center;margin-bottom:14px}
.ico{width:44px;height:44px;border-radius:50%;display:flex;align-items:center;justify-content:center;text-decoration:none}
.ico svg{width:22px;height:22px}
.banner{font-size:22px;font-weight:800;text-align:center;padding:12px 10px;border-radius:12px;margin-bottom:14px;letter-spacing:.3px}
.rem{display:flex;align-items:center;gap:8px;font-size:13px;margin:4px 2px 10px;cursor:pointer}
.rem input{width:18px;height:18px}
.contact{margin-top:14px;font-size:12.5px;text-align:center;padding:10px;border-radius:10px})css"_s;

const QString modernRules =
    uR"css(body{background:linear-gradient(160deg,[P] 0%,[PL] 55%,[BG] 100%);color:[TX]}
.card{background:rgba(255,255,255,.96);border-radius:22px;padding:28px 22px;box-shadow:0 18px 44px rgba(0,0,0,.22)}
h1{color:[TX]}
.net{color:[P]}
.sub,label,.foot{color:[MU]}
input[type=text],input[type=password]{border:1.5px solid rgba(0,0,0,.08);background:#f3f5fa;color:[TX]}
input:focus{border-color:[P];background:#fff;box-shadow:0 0 0 3px [P]22}
button,.btn{background:linear-gradient(135deg,[P],[PD]);color:#fff;box-shadow:0 8px 18px [P]55}
button:active,.btn:active{transform:translateY(1px)}
.foot a{color:[P]}
.stat{background:#f3f5fa}
.spin{border-top-color:[P]})css"_s;

const QString wavesRules = uR"css(body{background:[P];color:#1d2557;overflow-x:hidden}
.wrap{position:relative}
.card{position:relative;overflow:hidden;background:linear-gradient(90deg,[P],[PL]);border-radius:18px;padding:0;box-shadow:0 0 24px [PD]aa}
.card::before{content:"";position:absolute;width:520px;height:520px;background:#fff;top:-60px;right:150px;border-radius:0 72px 0 0;transform:rotate(45deg)}
.card::after{content:"";position:absolute;width:220px;height:220px;background:[PD];top:-180px;right:20px;border-radius:60px;transform:rotate(45deg)}
.inner{position:relative;z-index:1;margin:18px 14px;padding:20px 16px 16px;background:rgba(255,255,255,.95);border-radius:16px;box-shadow:0 6px 18px rgba(0,0,0,.12)}
.banner{background:transparent;color:[PD];font-size:24px;padding:4px 0 10px;text-align:start}
h1{font-size:15px;color:#1d2557;text-align:start}
.sub{text-align:start}
.sub,label{color:#4a5598}
input[type=text],input[type=password]{border:0;border-bottom:2px solid #c5c8dc;border-radius:0;background:#f6f7fc;color:#1d2557;font-weight:700;text-align:start}
input:focus{border-bottom-color:#6a679e}
button,.btn{background:#fff;color:[PD];border:1px solid #d4d3e8;border-radius:26px;box-shadow:0 2px 2px [PD]}
.rem{color:#1d2557}
.ico{background:#eef0fb;color:[P]}
.ico.wa{color:#25d366}
.contact{background:#eef0fb;color:#1d2557}
.foot{color:#1d2557}
.foot a{color:[PD]}
.stat{background:#eef0fb}
.spin{border-top-color:[P]}
.tavix-credit{color:#fff})css"_s;

const QString springRules =
    uR"css(body{background:linear-gradient(160deg,#0b4aa2 0%,#1e6fd9 55%,#5aa6f0 100%);color:#fff}
.card{background:#fff;color:#1a2b4c;border-radius:18px;padding:24px 20px;box-shadow:0 16px 40px rgba(6,28,66,.32)}
.banner{background:linear-gradient(90deg,#ffa000,#ff6d00);color:#fff;border-radius:10px;box-shadow:0 6px 14px rgba(255,109,0,.28);text-shadow:0 1px 2px rgba(120,40,0,.35)}
h1{color:#1a2b4c}
.sub,label,.foot{color:#5b6b86}
input[type=text],input[type=password]{border:0;border-bottom:2px solid #cfd8e6;border-radius:0;background:transparent;color:#1a2b4c}
input:focus{border-bottom-color:[P]}
button,.btn{background:[P];color:#fff;border-radius:8px}
button:active,.btn:active{transform:translateY(1px)}
.ico{background:#eef4fc;color:[P]}
.rem{color:#1a2b4c}
.contact{background:#fff4e5;color:#5b4a2e}
.foot a{color:[P]}
.stat{background:#f1f5fb}
.spin{border-top-color:[P]})css"_s;

const QString classicRules = uR"css(body{background:[BG];color:[TX]}
.card{background:#fff;border:1px solid rgba(0,0,0,.1);border-radius:16px;padding:26px 22px;box-shadow:0 2px 8px rgba(0,0,0,.05)}
h1,.net{color:[TX]}
.sub,label,.foot{color:[MU]}
input[type=text],input[type=password]{border:1px solid #d6d9e0;background:#f2f3f5;color:[TX]}
input:focus{border-color:[P];background:#fff}
button,.btn{background:[P];color:#fff}
button:active,.btn:active{background:[PD]}
.foot a{color:[P]}
.stat{background:[BG]}
.spin{border-top-color:[P]})css"_s;

const QString darkRules =
    uR"css(body{background:radial-gradient(circle at 20% 10%,[DS] 0%,#05070d 65%);background-color:#05070d;color:#e8ecf5}
.card{background:rgba(255,255,255,.04);border:1px solid [PL];border-radius:20px;padding:28px 22px;box-shadow:0 0 28px [P]66;backdrop-filter:blur(8px);-webkit-backdrop-filter:blur(8px)}
h1{color:#fff;text-shadow:0 0 12px rgba(255,255,255,.35)}
.net{color:[PL]}
.sub,label,.foot{color:#a9b1c6}
input[type=text],input[type=password]{border:1px solid rgba(255,255,255,.12);background:#0b0f1a;color:#e8ecf5}
input:focus{border-color:[PL]}
button,.btn{background:linear-gradient(135deg,[P],[PL]);color:#fff;box-shadow:0 0 18px [P]88}
.err{background:rgba(183,28,28,.16);color:#ffb4ab;border-color:rgba(255,120,110,.35)}
.foot a{color:[PL]}
.stat{background:rgba(255,255,255,.05)}
.spin{border-color:rgba(255,255,255,.1);border-top-color:[PL]})css"_s;

const QString liquidRules = uR"css(body{background:[LIQUIDBG];color:#fff}
.card{background:rgba(255,255,255,.14);border:1px solid rgba(255,255,255,.35);border-radius:18px;padding:26px 20px;box-shadow:0 18px 44px rgba(0,0,0,.28);backdrop-filter:blur(18px) saturate(1.6);-webkit-backdrop-filter:blur(18px) saturate(1.6)}
.banner{background:rgba(255,255,255,.2);color:#fff;border:1px solid rgba(255,255,255,.35);text-shadow:0 1px 3px rgba(0,0,0,.35)}
h1{color:#fff;text-shadow:0 1px 3px rgba(0,0,0,.3)}
.sub,label,.foot,.rem{color:rgba(255,255,255,.9)}
input[type=text],input[type=password]{border:1px solid rgba(255,255,255,.45);background:rgba(255,255,255,.2);color:#fff}
input:focus{border-color:#fff;background:rgba(255,255,255,.28)}
button,.btn{background:rgba(255,255,255,.9);color:#2b2f6b;box-shadow:0 8px 20px rgba(0,0,0,.2)}
.ico{background:rgba(255,255,255,.22);color:#fff;border:1px solid rgba(255,255,255,.35)}
.contact{background:rgba(255,255,255,.16);color:#fff}
.foot a{color:#fff}
.stat{background:rgba(255,255,255,.16)}
.spin{border-color:rgba(255,255,255,.25);border-top-color:#fff}
.tavix-credit{text-shadow:0 1px 3px rgba(0,0,0,.55)})css"_s;

const QString customRules = uR"css(body{background:[BGV];color:[TX]}
.card{background:[CARD];border-radius:[R]px;padding:24px 20px;[SHADOW][BLUR]}
.banner{background:[B];color:[BT];border-radius:[R7]px}
h1{color:[TX]}
.sub,label,.foot{color:[MC]}
input[type=text],input[type=password]{[FIELD]}
input:focus{border-color:[B]}
button,.btn{background:[B];color:[BT];border-radius:[R7]px}
.ico{background:[B15];color:[B]}
.ico.wa{color:#25d366}
.rem{color:[TX]}
.contact{background:[B10];color:[TX];border-radius:[R7]px}
.foot a{color:[B]}
.stat{background:[B10];border-radius:[R7]px}
.spin{border-top-color:[B]})css"_s;

int channel(qint64 argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// The picture of a background as a CSS layer; the Base64 text loses its white space, which
// would otherwise end the CSS string at a line break.
QString pictureLayer(const QString &base64) {
    static const QRegularExpression space(u"\\s"_s);
    return u"url(\"data:image/jpeg;base64,"_s + QString(base64).remove(space) +
           u"\") center/cover no-repeat fixed"_s;
}

QString designRules(const HotspotPageSpec &spec, bool bgImage) {
    const QString &id = spec.templateId;
    const Slots slots = Slots::of(spec);
    if (id == u"custom") {
        return customDesignCss(spec, bgImage);
    }
    if (id == u"liquid") {
        const QString background = spec.hasBgImage() && bgImage
                                       ? u"#141a2e "_s + pictureLayer(spec.bgImageBase64)
                                       : u"linear-gradient(135deg,#4f7bff,#9b5bff 48%,#ff5b9e)"_s;
        return QString(liquidRules).replace(u"[LIQUIDBG]"_s, background);
    }
    if (id == u"waves") {
        return slots.fill(wavesRules);
    }
    if (id == u"spring") {
        return slots.fill(springRules);
    }
    if (id == u"classic") {
        return slots.fill(classicRules);
    }
    if (id == u"dark") {
        return slots.fill(darkRules);
    }
    const QString fixed = fixedDesignCss(id);
    return fixed.isEmpty() ? slots.fill(modernRules) : fixed;
}

} // namespace

QString fixedDesignCss(const QString &id) {
    const QString light = lightCardDesignCss(id);
    return light.isEmpty() ? darkCardDesignCss(id) : light;
}

QString hex(qint64 argb) {
    return u"#"_s + QString::number(argb & 0xFFFFFF, 16).rightJustified(6, u'0');
}

qint64 mix(qint64 a, qint64 b, double t) {
    qint64 mixed = 0xFF000000;
    for (int shift : {16, 8, 0}) {
        const double from = channel(a, shift);
        const double value = std::round(from + (channel(b, shift) - from) * t);
        mixed |= static_cast<qint64>(std::clamp(value, 0.0, 255.0)) << shift;
    }
    return mixed;
}

QString rgba(qint64 argb, qint64 percent) {
    const double alpha = static_cast<double>(std::clamp<qint64>(percent, 0, 100)) / 100.0;
    return u"rgba(%1,%2,%3,%4)"_s.arg(channel(argb, 16))
        .arg(channel(argb, 8))
        .arg(channel(argb, 0))
        .arg(QString::number(alpha, 'f', 2));
}

Slots Slots::of(const HotspotPageSpec &spec) {
    return {hex(spec.primaryColor),
            hex(mix(spec.primaryColor, 0xFFFFFFFF, 0.28)),
            hex(mix(spec.primaryColor, 0xFF000000, 0.35)),
            hex(spec.backgroundColor),
            hex(spec.textColor),
            hex(mix(spec.textColor, spec.backgroundColor, 0.45)),
            hex(mix(spec.primaryColor, 0xFF05070D, 0.82))};
}

QString Slots::fill(QString rules) const {
    return rules.replace(u"[PL]"_s, pl)
        .replace(u"[PD]"_s, pd)
        .replace(u"[P]"_s, p)
        .replace(u"[BG]"_s, bg)
        .replace(u"[TX]"_s, tx)
        .replace(u"[MU]"_s, mu)
        .replace(u"[DS]"_s, ds);
}

QString customDesignCss(const HotspotPageSpec &spec, bool bgImage) {
    const qint64 radius = std::clamp<qint64>(spec.radius, 0, 30);
    const QString r7 = QString::number(static_cast<qint64>(std::round(static_cast<double>(radius) * 0.7)));
    const QString button = hex(spec.buttonColor);
    const QString background = hex(spec.backgroundColor);
    QString bgv;
    if (spec.bgType == u"color") {
        bgv = background;
    } else if (spec.bgType == u"image" && spec.hasBgImage() && bgImage) {
        bgv = background + u" "_s + pictureLayer(spec.bgImageBase64);
    } else {
        bgv = u"linear-gradient(160deg,"_s + background + u","_s + hex(spec.bg2Color) + u")"_s;
    }
    const QString field = spec.fieldStyle == u"line"
                              ? u"border:0;border-bottom:2px solid "_s + button +
                                    u"88;border-radius:0;background:transparent;color:"_s +
                                    hex(spec.textColor)
                              : u"border:1.5px solid rgba(0,0,0,.14);border-radius:"_s + r7 +
                                    u"px;background:rgba(255,255,255,.92);color:#111"_s;
    return QString(customRules)
        .replace(u"[BGV]"_s, bgv)
        .replace(u"[CARD]"_s, rgba(spec.cardColor, spec.cardOpacity))
        .replace(u"[SHADOW]"_s, spec.cardShadow ? u"box-shadow:0 14px 34px rgba(0,0,0,.28);"_s : QString())
        .replace(u"[BLUR]"_s, spec.cardOpacity < 90
                                  ? u"backdrop-filter:blur(8px);-webkit-backdrop-filter:blur(8px);"_s
                                  : QString())
        .replace(u"[FIELD]"_s, field)
        .replace(u"[R7]"_s, r7)
        .replace(u"[R]"_s, QString::number(radius))
        .replace(u"[B15]"_s, rgba(spec.buttonColor, 15))
        .replace(u"[B10]"_s, rgba(spec.buttonColor, 10))
        .replace(u"[BT]"_s, hex(spec.buttonTextColor))
        .replace(u"[B]"_s, button)
        .replace(u"[MC]"_s, hex(mix(spec.textColor, spec.cardColor, 0.4)))
        .replace(u"[TX]"_s, hex(spec.textColor));
}

QString css(const HotspotPageSpec &spec, bool bgImage) {
    QString sheet = coreRules + u"\n"_s + safeCentring;
    if (isStyledDesign(spec.templateId)) {
        sheet += u"\n"_s + extraRules;
    }
    return sheet + u"\n"_s + designRules(spec, bgImage);
}

} // namespace tavix::hotspot_page::styles
