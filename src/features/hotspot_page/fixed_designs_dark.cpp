#include "features/hotspot_page/fixed_designs.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page::styles {

namespace {

// Decorations are drawn behind the page's content, which stays above them.
const QString raised = uR"css(.wrap{position:relative;z-index:1})css"_s;

// Three layers of star dots, tiled at sizes that do not line up.
const QString stars =
    u"radial-gradient(circle,rgba(255,255,255,.9) 0 1px,transparent 1.6px) 0 0/97px 89px,"
    u"radial-gradient(circle,rgba(255,255,255,.7) 0 1.2px,transparent 1.8px) 31px 47px/143px 131px,"
    u"radial-gradient(circle,rgba(255,240,200,.8) 0 .8px,transparent 1.4px) 63px 19px/61px 67px"_s;

// The card, texts and fields of a see-through card on a dark scene, in one accent colour.
QString nightCard(const QString &card, const QString &accent) {
    return uR"css(.card{[CARD]}
h1{color:#fff}
.sub,label,.foot{color:rgba(235,240,255,.78)}
input[type=text],input[type=password]{border:1px solid rgba(255,255,255,.22);background:rgba(0,0,0,.28);color:#fff}
input:focus{border-color:[A]}
.rem{color:rgba(255,255,255,.9)}
.contact{background:rgba(255,255,255,.08);color:#f2f4ff}
.foot a{color:[A]}
.stat{background:rgba(255,255,255,.08)}
.spin{border-color:rgba(255,255,255,.12);border-top-color:[A]})css"_s.replace(u"[CARD]"_s, card)
        .replace(u"[A]"_s, accent);
}

const QHash<QString, QString> &designs() {
    static const QHash<QString, QString> rules{
        {u"golden"_s,
         u"body{background:"_s + stars +
             uR"css(,linear-gradient(180deg,#0a0f27 0%,#19214d 62%,#2b2c5c 100%);background-color:#0a0f27;color:#f6e7c1}
.moon{width:66px;height:66px;margin:0 auto 6px;border-radius:50%;box-shadow:inset 14px -8px 0 0 #f5d67a;transform:rotate(-20deg);filter:drop-shadow(0 0 10px rgba(245,214,122,.6))}
.card{background:transparent;color:#f6e7c1;padding:10px 6px}
.banner{background:transparent;color:#f5d67a;border:1px solid rgba(245,214,122,.5);font-family:Georgia,"Times New Roman",serif}
h1{color:#fdf3d6}
.sub,label,.foot{color:#d9cba4}
input[type=text],input[type=password]{border:1.5px solid #f3e3b5;border-radius:999px;background:rgba(255,255,255,.06);color:#fff8e6}
input:focus{border-color:#f5d67a;background:rgba(255,255,255,.1)}
button,.btn{background:#f6e7c1;color:#19214d;border-radius:999px;box-shadow:0 6px 20px rgba(245,214,122,.3)}
.ico{background:rgba(245,214,122,.14);color:#f5d67a;border:1px solid #f5d67a;border-radius:10px;transform:rotate(45deg)}
.ico svg{transform:rotate(-45deg)}
.rem{color:#f6e7c1}
.contact{background:rgba(255,255,255,.07);color:#f6e7c1}
.foot a{color:#f5d67a}
.stat{background:rgba(255,255,255,.07)}
.spin{border-color:rgba(255,255,255,.12);border-top-color:#f5d67a})css"_s},

        {u"glass"_s,
         uR"css(body{background:radial-gradient(circle at 14% 18%,#ff4f9f 0 95px,transparent 96px),radial-gradient(circle at 88% 36%,#3fb8ff 0 125px,transparent 126px),radial-gradient(circle at 38% 92%,#ffc93f 0 105px,transparent 106px),#1d0b3a;color:#f3eeff}
.banner{background:rgba(255,255,255,.16);color:#fff;border:1px solid rgba(255,255,255,.3)}
button,.btn{background:#fff;color:#2a1456}
.ico{background:rgba(255,255,255,.18);color:#fff;border:1px solid rgba(255,255,255,.3)}
)css"_s + nightCard(
              u"background:rgba(255,255,255,.12);color:#fff;border:1px solid rgba(255,255,255,.28);border-radius:22px;padding:26px 20px;box-shadow:0 18px 44px rgba(0,0,0,.3);backdrop-filter:blur(14px);-webkit-backdrop-filter:blur(14px)"_s,
              u"#ffffff"_s)},

        {u"neon"_s,
         uR"css(body{background:radial-gradient(ellipse at 50% 0%,#1a0a24 0%,#07070c 60%);background-color:#07070c;color:#e6e6ff}
.card{background:#10101b;color:#e6e6ff;border:2px solid #ff2bd6;border-radius:16px;padding:26px 20px;box-shadow:0 0 18px rgba(255,43,214,.65),inset 0 0 14px rgba(255,43,214,.3)}
.banner{background:transparent;color:#3ff3ff;text-shadow:0 0 8px #3ff3ff,0 0 18px #00c8ff}
h1{color:#fff;text-shadow:0 0 8px rgba(255,43,214,.8)}
.sub,label,.foot{color:#b7b7d6}
input[type=text],input[type=password]{border:1.5px solid rgba(63,243,255,.45);background:#0a0a13;color:#e8fdff}
input:focus{border-color:#3ff3ff;box-shadow:0 0 10px rgba(63,243,255,.45)}
button,.btn{background:#ff2bd6;color:#fff;box-shadow:0 0 14px #ff2bd6,0 0 28px rgba(255,43,214,.5)}
.ico{background:transparent;color:#3ff3ff;border:1.5px solid #3ff3ff;box-shadow:0 0 8px rgba(63,243,255,.45)}
.rem{color:#e6e6ff}
.contact{background:rgba(63,243,255,.06);color:#e6e6ff;border:1px solid rgba(63,243,255,.3)}
.foot a{color:#3ff3ff}
.stat{background:rgba(255,43,214,.08);border:1px solid rgba(255,43,214,.3)}
.spin{border-color:rgba(255,255,255,.08);border-top-color:#ff2bd6})css"_s},

        {u"royal"_s,
         uR"css(body{background:radial-gradient(circle at 50% 30%,#7d1432 0%,#4a0a1c 60%,#280410 100%);background-color:#280410;color:#f3e2b3}
.card{background:#230711;color:#f6e6bd;border:2px solid #d4af37;border-radius:14px;padding:26px 20px;box-shadow:0 0 0 5px #230711,0 0 0 6px #d4af37,0 22px 48px rgba(0,0,0,.5)}
.banner{background:transparent;color:#e8c766;font-family:Georgia,"Times New Roman",serif;font-size:26px;border-bottom:1px solid rgba(212,175,55,.45);border-radius:0}
h1{color:#f8ecc8;font-family:Georgia,"Times New Roman",serif}
.sub,label,.foot{color:#cdb98a}
input[type=text],input[type=password]{border:1px solid rgba(212,175,55,.55);background:#320d1a;color:#fbeecb}
input:focus{border-color:#e8c766}
button,.btn{background:linear-gradient(135deg,#f4d77a,#c99a2e);color:#3a0a18}
.ico{background:#320d1a;color:#e8c766;border:1px solid #d4af37}
.rem{color:#f6e6bd}
.contact{background:rgba(212,175,55,.08);color:#f6e6bd;border:1px solid rgba(212,175,55,.35)}
.foot a{color:#e8c766}
.stat{background:rgba(212,175,55,.08)}
.spin{border-color:rgba(255,255,255,.1);border-top-color:#d4af37})css"_s},

        {u"galaxy"_s,
         u"body{background:"_s + stars +
             uR"css(,radial-gradient(ellipse at 30% 20%,#5b2a86 0%,#2a0f4a 45%,#0d0520 100%);background-color:#0d0520;color:#eee6ff}
.banner{background:rgba(180,120,255,.14);color:#e9d7ff}
button,.btn{background:linear-gradient(135deg,#8e2de2,#e040fb);color:#fff;box-shadow:0 8px 22px rgba(200,64,251,.4)}
.ico{background:rgba(180,120,255,.16);color:#e0b8ff}
)css"_s +
             nightCard(
                 u"background:rgba(20,8,42,.72);color:#eee6ff;border:1px solid rgba(180,120,255,.35);border-radius:20px;padding:26px 20px;box-shadow:0 0 34px rgba(160,90,255,.45)"_s,
                 u"#d59bff"_s)},

        {u"aurora"_s,
         raised + uR"css(
body{background:#040a1e;color:#e6f1ff;overflow-x:hidden}
body::before{content:"";position:fixed;inset:-20%;pointer-events:none;background:radial-gradient(ellipse at 30% 30%,rgba(0,255,170,.55),transparent 45%),radial-gradient(ellipse at 70% 40%,rgba(0,140,255,.5),transparent 50%),radial-gradient(ellipse at 50% 72%,rgba(150,60,255,.45),transparent 50%);filter:blur(40px);animation:au 14s ease-in-out infinite alternate}
@keyframes au{0%{transform:translate(-6%,-4%) rotate(0deg)}50%{transform:translate(5%,3%) rotate(8deg)}100%{transform:translate(-3%,6%) rotate(-6deg)}}
.banner{background:rgba(255,255,255,.1);color:#b8ffe6}
button,.btn{background:linear-gradient(135deg,#00d39a,#2f80ff);color:#fff}
.ico{background:rgba(255,255,255,.12);color:#7dffd2}
)css"_s +
             nightCard(
                 u"background:rgba(255,255,255,.09);color:#e6f1ff;border:1px solid rgba(255,255,255,.2);border-radius:20px;padding:26px 20px;backdrop-filter:blur(14px);-webkit-backdrop-filter:blur(14px)"_s,
                 u"#5ef2c2"_s)},

        {u"matrix"_s, raised + uR"css(
body{background:#000;color:#b9ffc9;overflow-x:hidden}
body::before{content:"";position:fixed;left:0;right:0;top:-200px;height:calc(100% + 200px);pointer-events:none;opacity:.6;background-image:linear-gradient(180deg,transparent 35%,#00ff66 100%),linear-gradient(180deg,transparent 50%,#00ff66 100%),linear-gradient(180deg,transparent 30%,#00ff66 100%),linear-gradient(180deg,transparent 60%,#00ff66 100%),linear-gradient(180deg,transparent 40%,#00ff66 100%),linear-gradient(180deg,transparent 45%,#00ff66 100%),linear-gradient(180deg,transparent 55%,#00ff66 100%),linear-gradient(180deg,transparent 35%,#00ff66 100%);background-size:3px 200px,2px 100px,3px 200px,2px 50px,3px 100px,2px 200px,3px 100px,2px 200px;background-position:6% 0,18% 30px,31% 80px,44% 10px,57% 60px,69% 120px,82% 40px,94% 150px;background-repeat:repeat-y;animation:mx 3s linear infinite}
@keyframes mx{to{transform:translateY(200px)}}
.card{background:rgba(0,14,5,.93);color:#b9ffc9;border:1px solid #00ff66;border-radius:8px;padding:26px 20px;box-shadow:0 0 22px rgba(0,255,102,.35)}
.banner{background:transparent;color:#00ff66;font-family:"Courier New",Consolas,monospace;text-shadow:0 0 8px #00ff66}
h1{color:#d6ffe0}
.sub,label,.foot{color:#7fdc98}
input[type=text],input[type=password]{border:1px solid rgba(0,255,102,.45);border-radius:4px;background:#001a08;color:#00ff66;font-family:"Courier New",Consolas,monospace}
input:focus{border-color:#00ff66;box-shadow:0 0 8px rgba(0,255,102,.4)}
button,.btn{background:#00c853;color:#001a08;border-radius:4px;font-family:"Courier New",Consolas,monospace}
.ico{background:#001a08;color:#00ff66;border:1px solid rgba(0,255,102,.5);border-radius:6px}
.rem{color:#b9ffc9}
.contact{background:rgba(0,255,102,.06);color:#b9ffc9;border:1px dashed rgba(0,255,102,.4)}
.foot a{color:#00ff66}
.stat{background:rgba(0,255,102,.07);border-radius:4px}
.spin{border-color:rgba(0,255,102,.12);border-top-color:#00ff66})css"_s},

        {u"cyber"_s,
         uR"css(body{background:repeating-linear-gradient(45deg,#fcee0a 0 28px,#111 28px 56px);background-color:#fcee0a;color:#111}
.card{background:#0d0d0d;color:#f5f5f5;border-radius:0;padding:28px 20px;clip-path:polygon(20px 0,100% 0,100% calc(100% - 20px),calc(100% - 20px) 100%,0 100%,0 20px)}
.banner{background:#fcee0a;color:#111;border-radius:0;text-transform:uppercase;letter-spacing:2px;clip-path:polygon(0 0,100% 0,calc(100% - 18px) 100%,0 100%)}
h1{color:#fcee0a}
.sub,label,.foot{color:#c9c9c9}
input[type=text],input[type=password]{border:1px solid #fcee0a;border-radius:0;background:#1a1a1a;color:#fcee0a}
input:focus{border-color:#00f0ff;box-shadow:0 0 0 1px #00f0ff}
button,.btn{background:#00f0ff;color:#111;border-radius:0;text-transform:uppercase;letter-spacing:1px;clip-path:polygon(0 0,calc(100% - 16px) 0,100% 16px,100% 100%,0 100%)}
.ico{background:#fcee0a;color:#111;border-radius:0;clip-path:polygon(8px 0,100% 0,100% calc(100% - 8px),calc(100% - 8px) 100%,0 100%,0 8px)}
.rem{color:#f5f5f5}
.contact{background:#1a1a1a;color:#f5f5f5;border-radius:0;border-inline-start:4px solid #fcee0a}
.foot a{color:#00f0ff}
.stat{background:#1a1a1a;border-radius:0}
.spin{border-color:#333;border-top-color:#fcee0a}
.tavix-credit{background:#111;color:#fcee0a;padding:6px 10px})css"_s},

        {u"retro"_s,
         raised + uR"css(
body{background:linear-gradient(180deg,#16052e 0%,#3b0a57 44%,#ff5f8f 52%,#ff9966 54%,#22093b 56%,#10031d 100%);background-color:#16052e;color:#ffd9f0;overflow-x:hidden}
body::after{content:"";position:fixed;left:-50%;right:-50%;bottom:0;height:44%;pointer-events:none;background-image:linear-gradient(rgba(255,64,200,.85) 2px,transparent 2px),linear-gradient(90deg,rgba(255,64,200,.85) 2px,transparent 2px);background-size:60px 40px;transform:perspective(260px) rotateX(62deg);transform-origin:50% 100%;animation:rg 1.6s linear infinite}
@keyframes rg{to{background-position:0 40px}}
.banner{background:transparent;color:#ff9a3c;font-style:italic;font-weight:900;font-size:27px;text-shadow:0 0 10px rgba(255,154,60,.75),2px 2px 0 #b0237a}
button,.btn{background:linear-gradient(90deg,#ff40c8,#ff9a3c);color:#fff}
.ico{background:rgba(255,64,200,.16);color:#ff9ae0;border:1px solid rgba(255,64,200,.5)}
)css"_s +
             nightCard(
                 u"background:rgba(20,4,36,.88);color:#ffd9f0;border:1px solid #ff40c8;border-radius:14px;padding:26px 20px;box-shadow:0 0 26px rgba(255,64,200,.55)"_s,
                 u"#ff7ad9"_s)},

        {u"nightcity"_s,
         raised + uR"css(
body{background:linear-gradient(180deg,#090e2b 0%,#1c1f4a 62%,#33265e 100%);background-color:#090e2b;color:#e0f7fa;overflow-x:hidden}
body::before{content:"";position:fixed;left:0;right:0;bottom:0;height:38%;pointer-events:none;background:linear-gradient(#060714,#060714) 0% 100%/11% 60% no-repeat,linear-gradient(#0a0b1d,#0a0b1d) 11% 100%/9% 86% no-repeat,linear-gradient(#060714,#060714) 22% 100%/13% 46% no-repeat,linear-gradient(#0b0c21,#0b0c21) 34% 100%/8% 100% no-repeat,linear-gradient(#060714,#060714) 46% 100%/12% 70% no-repeat,linear-gradient(#0a0b1d,#0a0b1d) 58% 100%/10% 52% no-repeat,linear-gradient(#060714,#060714) 70% 100%/9% 92% no-repeat,linear-gradient(#0b0c21,#0b0c21) 83% 100%/11% 64% no-repeat,linear-gradient(#060714,#060714) 100% 100%/10% 80% no-repeat}
body::after{content:"";position:fixed;left:0;right:0;bottom:0;height:36%;pointer-events:none;background:radial-gradient(rgba(255,214,102,.95) 0 1.3px,transparent 1.9px) 0 0/13px 17px,radial-gradient(rgba(160,230,255,.8) 0 1.2px,transparent 1.8px) 6px 8px/19px 23px;-webkit-mask:linear-gradient(#000,#000) 11% 100%/9% 80% no-repeat,linear-gradient(#000,#000) 34% 100%/8% 94% no-repeat,linear-gradient(#000,#000) 46% 100%/12% 64% no-repeat,linear-gradient(#000,#000) 70% 100%/9% 86% no-repeat,linear-gradient(#000,#000) 100% 100%/10% 74% no-repeat;mask:linear-gradient(#000,#000) 11% 100%/9% 80% no-repeat,linear-gradient(#000,#000) 34% 100%/8% 94% no-repeat,linear-gradient(#000,#000) 46% 100%/12% 64% no-repeat,linear-gradient(#000,#000) 70% 100%/9% 86% no-repeat,linear-gradient(#000,#000) 100% 100%/10% 74% no-repeat;animation:tw 3.2s steps(2,jump-none) infinite}
@keyframes tw{0%,100%{opacity:.95}50%{opacity:.35}}
.banner{background:transparent;color:#ffd54f;text-shadow:0 0 10px rgba(255,213,79,.85)}
button,.btn{background:#26c6da;color:#06202a}
.ico{background:rgba(38,198,218,.14);color:#5fe3f2;border:1px solid rgba(38,198,218,.5)}
)css"_s +
             nightCard(
                 u"background:rgba(8,12,30,.88);color:#e0f7fa;border:1px solid #26c6da;border-radius:16px;padding:26px 20px;box-shadow:0 0 22px rgba(38,198,218,.35)"_s,
                 u"#4dd9ea"_s)},

        {u"rain"_s,
         raised + uR"css(
body{background:linear-gradient(180deg,#091430 0%,#0f2450 60%,#163266 100%);background-color:#091430;color:#dce8ff;overflow-x:hidden}
body::before{content:"";position:fixed;inset:-30%;pointer-events:none;background:radial-gradient(1px 16px at 50% 50%,rgba(190,215,255,.65),transparent) 0 0/37px 90px,radial-gradient(1px 11px at 50% 50%,rgba(190,215,255,.45),transparent) 17px 41px/23px 45px,radial-gradient(1.2px 22px at 50% 50%,rgba(210,230,255,.5),transparent) 9px 12px/61px 90px;animation:rainfall .7s linear infinite}
@keyframes rainfall{from{transform:rotate(14deg) translateY(-90px)}to{transform:rotate(14deg) translateY(0)}}
.banner{background:linear-gradient(135deg,#1e5bff,#18a0ff);color:#fff}
button,.btn{background:linear-gradient(135deg,#1e5bff,#1a8cff);color:#fff}
.ico{background:rgba(60,130,255,.18);color:#8fc0ff}
)css"_s +
             nightCard(
                 u"background:rgba(10,20,45,.78);color:#dce8ff;border:1px solid rgba(120,170,255,.28);border-radius:18px;padding:26px 20px;backdrop-filter:blur(6px);-webkit-backdrop-filter:blur(6px)"_s,
                 u"#6fb0ff"_s)},

        {u"circuit"_s,
         uR"css(body{background:radial-gradient(circle,rgba(0,230,118,.55) 0 2.5px,transparent 3.5px) -24px -24px/48px 48px,linear-gradient(90deg,transparent 0 23px,rgba(0,230,118,.22) 23px 25px,transparent 25px) 0 0/96px 48px,linear-gradient(90deg,rgba(0,230,118,.1) 1px,transparent 1px) 0 0/48px 48px,linear-gradient(rgba(0,230,118,.1) 1px,transparent 1px) 0 0/48px 48px,#04140b;color:#c8f7dc}
.card{background:#06190e;color:#d4fbe3;border:1px solid rgba(0,230,118,.45);border-radius:12px;padding:26px 20px;box-shadow:0 0 26px rgba(0,230,118,.28)}
.banner{background:rgba(0,230,118,.1);color:#5cffa8;border:1px solid rgba(0,230,118,.4);font-family:"Courier New",Consolas,monospace}
h1{color:#e8fff1}
.sub,label,.foot{color:#8bd3a7}
input[type=text],input[type=password]{border:1px solid rgba(0,230,118,.35);background:#021008;color:#d4fbe3}
input:focus{border-color:#00e676}
button,.btn{background:#00c853;color:#022611;animation:cpulse 2s ease-in-out infinite}
@keyframes cpulse{0%,100%{box-shadow:0 0 6px rgba(0,230,118,.4)}50%{box-shadow:0 0 22px rgba(0,230,118,.95),0 0 42px rgba(0,230,118,.45)}}
.ico{background:#021008;color:#00e676;border:1px solid rgba(0,230,118,.5)}
.rem{color:#d4fbe3}
.contact{background:rgba(0,230,118,.06);color:#d4fbe3}
.foot a{color:#00e676}
.stat{background:rgba(0,230,118,.07)}
.spin{border-color:rgba(0,230,118,.12);border-top-color:#00e676})css"_s},

        {u"satellite"_s,
         uR"css(body{background:)css"_s + stars +
             uR"css(,radial-gradient(ellipse at 50% 0%,#13245a 0%,#050a1e 70%);background-color:#050a1e;color:#dbe7ff}
.wrap{position:relative;padding-top:136px}
.wrap::before{content:"";position:absolute;top:0;left:50%;width:124px;height:124px;margin-left:-62px;border-radius:50%;border:1.5px dashed rgba(180,200,255,.55);background:radial-gradient(circle,#4f8dff 0 17px,#2b5fd0 18px 20px,transparent 21px)}
.wrap::after{content:"";position:absolute;top:62px;left:50%;width:12px;height:12px;margin:-6px 0 0 -6px;border-radius:50%;background:#ffd54f;box-shadow:0 0 10px #ffd54f;animation:orbit 9s linear infinite}
@keyframes orbit{from{transform:rotate(0deg) translateX(62px)}to{transform:rotate(360deg) translateX(62px)}}
.banner{background:rgba(90,140,255,.16);color:#cfe0ff}
button,.btn{background:#3d7bff;color:#fff}
.ico{background:rgba(90,140,255,.18);color:#9fc2ff}
)css"_s +
             nightCard(
                 u"background:rgba(30,60,140,.34);color:#dbe7ff;border:1px solid rgba(140,180,255,.35);border-radius:18px;padding:26px 20px;backdrop-filter:blur(8px);-webkit-backdrop-filter:blur(8px)"_s,
                 u"#8fb6ff"_s)},

        {u"globe"_s,
         uR"css(body{background:)css"_s + stars +
             uR"css(,radial-gradient(ellipse at 50% 10%,#0f2a5e 0%,#040a1c 72%);background-color:#040a1c;color:#dcecff}
.wrap{position:relative;padding-top:150px}
.wrap::before{content:"";position:absolute;top:12px;left:50%;width:112px;height:112px;margin-left:-56px;border-radius:50%;border:1.5px solid rgba(120,200,255,.85);background:repeating-linear-gradient(0deg,transparent 0 17px,rgba(120,200,255,.5) 17px 18.5px),repeating-linear-gradient(90deg,transparent 0 20px,rgba(120,200,255,.6) 20px 22px),radial-gradient(circle at 35% 35%,rgba(80,160,255,.4),rgba(10,30,80,.25));box-shadow:0 0 26px rgba(80,160,255,.45),inset -14px -10px 24px rgba(0,0,0,.45);animation:gspin 6s linear infinite}
@keyframes gspin{from{background-position:0 0,0 0,0 0}to{background-position:0 0,110px 0,0 0}}
.wrap::after{content:"";position:absolute;top:68px;left:50%;width:11px;height:11px;margin:-5.5px 0 0 -5.5px;border-radius:50%;background:#ffd54f;box-shadow:0 0 10px #ffd54f;animation:gorbit 8s linear infinite}
@keyframes gorbit{from{transform:scaleY(.4) rotate(0deg) translateX(74px)}to{transform:scaleY(.4) rotate(360deg) translateX(74px)}}
.banner{background:rgba(80,160,255,.16);color:#cde6ff}
button,.btn{background:#2f7bf5;color:#fff}
.ico{background:rgba(80,160,255,.18);color:#9fd0ff}
)css"_s +
             nightCard(
                 u"background:rgba(20,50,120,.38);color:#dcecff;border:1px solid rgba(120,190,255,.35);border-radius:18px;padding:26px 20px;backdrop-filter:blur(8px);-webkit-backdrop-filter:blur(8px)"_s,
                 u"#80c4ff"_s)},

        {u"mesh"_s,
         raised + uR"css(
body{background:#150a2e;color:#f1e9ff;overflow-x:hidden}
body::before{content:"";position:fixed;inset:-25%;pointer-events:none;background:radial-gradient(circle at 25% 30%,rgba(124,77,255,.75),transparent 30%),radial-gradient(circle at 75% 35%,rgba(255,64,129,.6),transparent 30%),radial-gradient(circle at 50% 75%,rgba(0,229,255,.5),transparent 32%);filter:blur(30px);animation:meshmove 16s ease-in-out infinite}
@keyframes meshmove{0%,100%{transform:translate(0,0) rotate(0deg)}33%{transform:translate(6%,-5%) rotate(60deg)}66%{transform:translate(-5%,6%) rotate(-40deg)}}
body::after{content:"";position:fixed;inset:0;pointer-events:none;background:linear-gradient(rgba(255,255,255,.06) 1px,transparent 1px) 0 0/32px 32px,linear-gradient(90deg,rgba(255,255,255,.06) 1px,transparent 1px) 0 0/32px 32px}
.banner{background:linear-gradient(135deg,#7c4dff,#ff4081);color:#fff}
button,.btn{background:linear-gradient(135deg,#7c4dff,#ff4081);color:#fff}
.ico{background:rgba(255,255,255,.14);color:#ffb3d1}
)css"_s +
             nightCard(
                 u"background:rgba(255,255,255,.1);color:#f1e9ff;border:1px solid rgba(255,255,255,.22);border-radius:20px;padding:26px 20px;backdrop-filter:blur(16px);-webkit-backdrop-filter:blur(16px)"_s,
                 u"#ff8ab8"_s)},

        {u"chalk"_s,
         uR"css(body{background:radial-gradient(rgba(255,255,255,.07) 1px,transparent 1.5px) 0 0/6px 6px,radial-gradient(ellipse at 50% 40%,#2f5d3a 0%,#1f3f28 70%,#152c1c 100%);background-color:#1f3f28;color:#eef5e8}
.card{background:rgba(255,255,255,.03);color:#f1f6ec;border:2px dashed rgba(255,255,255,.55);border-radius:10px;padding:26px 20px}
.banner{background:transparent;color:#ffe66d;border:2px dashed #ffe66d;text-shadow:0 0 2px rgba(255,230,109,.7)}
h1{color:#fff;text-shadow:0 0 2px rgba(255,255,255,.7)}
.sub,label,.foot{color:#cfe0c6}
input[type=text],input[type=password]{border:1.5px dashed rgba(255,255,255,.5);background:rgba(0,0,0,.18);color:#fff}
input:focus{border-color:#ffe66d}
button,.btn{background:#b9f6ca;color:#1b3a24}
.ico{background:transparent;color:#ffe66d;border:1.5px dashed #ffe66d}
.rem{color:#f1f6ec}
.contact{background:rgba(255,255,255,.05);color:#f1f6ec;border:1px dashed rgba(255,255,255,.4)}
.foot a{color:#ffe66d}
.stat{background:rgba(255,255,255,.06);border:1px dashed rgba(255,255,255,.3)}
.spin{border-color:rgba(255,255,255,.12);border-top-color:#ffe66d})css"_s},

        {u"tower"_s,
         uR"css(body{background:radial-gradient(ellipse at 50% 0%,#2b2f7a 0%,#14163f 55%,#0b0c26 100%);background-color:#0b0c26;color:#e3e6ff}
.wrap{position:relative;padding-top:116px;background:radial-gradient(circle at 50% 66px,#9cc1ff 0 6px,transparent 7px) no-repeat,linear-gradient(#6ea0ff,#3d5afe) 50% 70px/4px 46px no-repeat}
.wrap::before,.wrap::after{content:"";position:absolute;top:21px;left:50%;width:90px;height:90px;margin-left:-45px;border-radius:50%;border:4px solid rgba(120,170,255,.95);border-bottom-color:transparent;border-left-color:transparent;transform:rotate(-45deg) scale(.3);animation:twring 2.4s ease-out infinite}
.wrap::after{animation-delay:1.2s}
@keyframes twring{0%{transform:rotate(-45deg) scale(.3);opacity:1}100%{transform:rotate(-45deg) scale(1.6);opacity:0}}
.banner{background:#3d5afe;color:#fff}
button,.btn{background:#3d5afe;color:#fff}
.ico{background:rgba(61,90,254,.22);color:#a9b8ff}
)css"_s + nightCard(
              u"background:rgba(20,24,70,.86);color:#e3e6ff;border:1px solid rgba(110,160,255,.35);border-radius:18px;padding:26px 20px;box-shadow:0 16px 40px rgba(0,0,0,.4)"_s,
              u"#8fa6ff"_s)},

        {u"dish"_s,
         raised + uR"css(
body{background:radial-gradient(circle at 50% 50%,#1a3a6b 0%,#0c1d3d 55%,#060f22 100%);background-color:#060f22;color:#dfeaff;overflow:hidden auto}
body::before,body::after{content:"";position:fixed;left:50%;top:50%;width:300px;height:300px;margin:-150px 0 0 -150px;border-radius:50%;border:2px solid rgba(120,180,255,.6);pointer-events:none;animation:dsring 2.6s ease-out infinite}
body::after{animation-delay:1.3s}
@keyframes dsring{0%{transform:scale(.2);opacity:.9}100%{transform:scale(2.4);opacity:0}}
.banner{background:rgba(120,180,255,.15);color:#a9d4ff}
button,.btn{background:#2979ff;color:#fff}
.ico{background:rgba(120,180,255,.16);color:#a9d4ff}
)css"_s +
             nightCard(
                 u"background:rgba(12,30,64,.62);color:#dfeaff;border:1px solid rgba(120,180,255,.3);border-radius:18px;padding:26px 20px;backdrop-filter:blur(8px);-webkit-backdrop-filter:blur(8px)"_s,
                 u"#7fb8ff"_s)},
    };
    return rules;
}

} // namespace

QString darkCardDesignCss(const QString &id) {
    return designs().value(id);
}

} // namespace tavix::hotspot_page::styles
