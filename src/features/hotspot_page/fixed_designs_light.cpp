#include "features/hotspot_page/fixed_designs.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page::styles {

namespace {

// Decorations are drawn behind the page's content, which stays above them.
const QString raised = uR"css(.wrap{position:relative;z-index:1})css"_s;

const QHash<QString, QString> &designs() {
    static const QHash<QString, QString> rules{
        {u"violet"_s,
         uR"css(body{background:linear-gradient(180deg,#3d0f73 0%,#6a1b9a 50%,#a74fc4 100%);color:#fff}
.card{background:#f1e4f7;color:#3b1457;border-radius:22px;padding:24px 20px;box-shadow:0 18px 40px rgba(40,0,70,.38)}
.ico{background:#fff;color:#6a1b9a;box-shadow:0 4px 10px rgba(60,0,90,.25)}
.ico.wa{color:#1da851}
.banner{background:#fff;color:#6a1b9a;border-inline-start:8px solid #8e24aa;box-shadow:0 3px 0 #d9bfe6}
h1{color:#4a148c}
.sub,label,.foot{color:#6d4c7d}
input[type=text],input[type=password]{border:2px solid #d4b6e0;border-radius:999px;background:#fff;color:#311b3d;padding:12px 18px}
input:focus{border-color:#8e24aa}
button,.btn{background:#8e24aa;color:#fff;border-radius:999px;box-shadow:0 5px 0 #5a1372;transition:transform .06s,box-shadow .06s}
button:active,.btn:active{transform:translateY(3px);box-shadow:0 2px 0 #5a1372}
.rem{color:#4a148c}
.contact{background:#fff;color:#4a148c}
.foot a{color:#7b1fa2}
.stat{background:#fff}
.spin{border-top-color:#8e24aa})css"_s},

        {u"candy"_s,
         uR"css(body{background:linear-gradient(180deg,#fff 0%,#ffe3bf 55%,#ffab52 100%);color:#5d3a2a}
.card{position:relative;overflow:hidden;background:#fff;color:#4e342e;border-radius:20px;padding:30px 20px 24px;box-shadow:0 14px 36px rgba(121,85,72,.25)}
.card::before{content:"";position:absolute;top:-46px;right:-46px;width:120px;height:120px;border-radius:50%;background:#ff9800}
.card::after{content:"";position:absolute;bottom:-50px;left:-50px;width:130px;height:130px;border-radius:50%;background:#26c6da}
.card>*{position:relative;z-index:1}
.card>.blob,.card>.blob2{position:absolute;z-index:0;border-radius:50%;opacity:.28}
.blob{width:74px;height:74px;background:#ff4f8b;top:42%;left:-28px}
.blob2{width:58px;height:58px;background:#8e6cff;top:18%;right:-20px}
.banner{background:#fff3e0;color:#6d4c41;border:2px dashed #ffb74d}
h1{color:#4e342e}
.sub,label,.foot{color:#8d6e63}
input[type=text],input[type=password]{border:2px solid #ffe0b2;background:#fffaf3;color:#4e342e}
input:focus{border-color:#ff9800}
button,.btn{background:#6d4c41;color:#fff;box-shadow:0 6px 14px rgba(109,76,65,.35)}
.ico{background:#6d4c41;color:#fff}
.rem{color:#5d4037}
.contact{background:#fff3e0;color:#5d4037}
.foot a{color:#6d4c41}
.stat{background:#fff3e0}
.spin{border-top-color:#ff9800})css"_s},

        {u"sunset"_s,
         uR"css(body{background:linear-gradient(160deg,#ffa149 0%,#fc6076 58%,#c9307f 100%);color:#fff}
.card{background:rgba(255,255,255,.74);color:#5a1f2b;border:1px solid rgba(255,255,255,.6);border-radius:22px;padding:26px 20px;box-shadow:0 16px 40px rgba(120,20,50,.3);backdrop-filter:blur(6px);-webkit-backdrop-filter:blur(6px)}
.banner{background:rgba(255,255,255,.55);color:#c2185b}
h1{color:#5a1f2b}
.sub,label,.foot{color:#7a3a48}
input[type=text],input[type=password]{border:1.5px solid rgba(252,96,118,.35);border-radius:999px;background:rgba(255,255,255,.92);color:#3d1420}
input:focus{border-color:#f5467a}
button,.btn{background:linear-gradient(90deg,#ff8a3d,#f5467a);color:#fff;border-radius:999px;box-shadow:0 8px 18px rgba(245,70,122,.35)}
.ico{background:rgba(255,255,255,.8);color:#e5396b}
.rem{color:#5a1f2b}
.contact{background:rgba(255,255,255,.6);color:#5a1f2b}
.foot a{color:#c2185b}
.stat{background:rgba(255,255,255,.6)}
.spin{border-top-color:#f5467a})css"_s},

        {u"forest"_s,
         uR"css(body{background:radial-gradient(ellipse 180px 120px at 12% 18%,rgba(205,255,205,.16),transparent),radial-gradient(ellipse 220px 150px at 88% 72%,rgba(205,255,205,.12),transparent),radial-gradient(ellipse 140px 200px at 70% 8%,rgba(230,255,200,.1),transparent),linear-gradient(165deg,#0a3a1e 0%,#175a2a 60%,#2d7a3a 100%);background-color:#0a3a1e;color:#e8f5e9}
.card{background:#eef7e6;color:#1b3d22;border-top:6px solid #2e7d32;border-radius:14px;padding:24px 20px;box-shadow:0 16px 36px rgba(0,30,10,.4)}
.banner{background:#d5ebc4;color:#1b5e20}
h1{color:#1b3d22}
.sub,label,.foot{color:#4f6b52}
input[type=text],input[type=password]{border:1.5px solid #c3dcb4;background:#fff;color:#1b3d22}
input:focus{border-color:#2e7d32}
button,.btn{background:#2e7d32;color:#fff}
button:active,.btn:active{background:#1b5e20}
.ico{background:#d5ebc4;color:#2e7d32}
.rem{color:#1b3d22}
.contact{background:#dcedc8;color:#1b3d22}
.foot a{color:#2e7d32}
.stat{background:#dcedc8}
.spin{border-top-color:#2e7d32})css"_s},

        {u"ocean"_s, raised + uR"css(
body{background:linear-gradient(180deg,#03204f 0%,#0a3d7a 55%,#1565c0 100%);color:#e3f2fd;overflow-x:hidden}
body::before{content:"";position:fixed;left:-25%;right:-25%;bottom:-150px;height:250px;border-radius:50%;background:rgba(144,202,249,.2);pointer-events:none}
body::after{content:"";position:fixed;left:-45%;right:-5%;bottom:-190px;height:270px;border-radius:50%;background:rgba(227,242,253,.14);pointer-events:none}
.card{background:#fff;color:#0d2a4a;border-radius:18px;padding:24px 20px;box-shadow:0 18px 44px rgba(0,10,40,.45)}
.banner{background:linear-gradient(135deg,#0d47a1,#1e88e5);color:#fff}
h1{color:#0d2a4a}
.sub,label,.foot{color:#4f6a86}
input[type=text],input[type=password]{border:1.5px solid #cfe0f3;background:#f3f8fd;color:#0d2a4a}
input:focus{border-color:#1565c0}
button,.btn{background:#1565c0;color:#fff}
.ico{background:#e3f2fd;color:#1565c0}
.rem{color:#0d2a4a}
.contact{background:#e3f2fd;color:#0d2a4a}
.foot a{color:#1565c0}
.stat{background:#e3f2fd}
.spin{border-top-color:#1565c0})css"_s},

        {u"desert"_s, raised + uR"css(
body{background:linear-gradient(180deg,#fbd9a5 0%,#f4bb78 55%,#e8a25a 100%);color:#4a2c12;overflow-x:hidden}
body::before{content:"";position:fixed;left:-35%;right:15%;bottom:-130px;height:230px;border-radius:50% 50% 0 0;background:rgba(214,132,58,.45);pointer-events:none}
body::after{content:"";position:fixed;left:25%;right:-45%;bottom:-150px;height:240px;border-radius:50% 50% 0 0;background:rgba(190,108,40,.4);pointer-events:none}
.card{background:#fff8ec;color:#4a2c12;border-radius:16px;padding:24px 20px;box-shadow:0 14px 34px rgba(110,60,20,.28)}
.banner{background:#6d4525;color:#fff1dc}
h1{color:#4a2c12}
.sub,label,.foot{color:#8a6240}
input[type=text],input[type=password]{border:1.5px solid #ecd4b0;background:#fffdf8;color:#4a2c12}
input:focus{border-color:#a86a12}
button,.btn{background:#a86a12;color:#fff}
.ico{background:#f6e4c8;color:#8a5310}
.rem{color:#4a2c12}
.contact{background:#f6e4c8;color:#4a2c12}
.foot a{color:#8a5310}
.stat{background:#f6e4c8}
.spin{border-top-color:#a86a12})css"_s},

        {u"elegant"_s, uR"css(body{background:#f4f4f2;color:#111}
.card{background:#fff;color:#111;border:1px solid #111;border-radius:0;padding:26px 22px;box-shadow:8px 8px 0 #111}
.banner{background:transparent;color:#111;border-top:1px solid #111;border-bottom:1px solid #111;border-radius:0;letter-spacing:3px;text-transform:uppercase;font-weight:700}
h1{color:#111;font-weight:600}
.sub,label,.foot{color:#555}
input[type=text],input[type=password]{border:0;border-bottom:1px solid #111;border-radius:0;background:transparent;color:#111}
input:focus{border-bottom-width:2px}
button,.btn{background:#111;color:#fff;border-radius:999px;letter-spacing:1px}
button:active,.btn:active{background:#333}
.ico{background:#fff;color:#111;border:1px solid #111}
.rem{color:#111}
.contact{background:#fff;color:#111;border:1px solid #111;border-radius:0}
.foot a{color:#111;text-decoration:underline}
.stat{background:#f4f4f2;border-radius:0;border:1px solid #ddd}
.spin{border-color:#e5e5e5;border-top-color:#111})css"_s},

        {u"stadium"_s,
         uR"css(body{background:radial-gradient(circle at 50% 50%,transparent 0 96px,rgba(255,255,255,.6) 97px 100px,transparent 101px),linear-gradient(180deg,transparent calc(50% - 2px),rgba(255,255,255,.6) calc(50% - 2px) calc(50% + 2px),transparent calc(50% + 2px)),repeating-linear-gradient(180deg,#2e7d32 0 56px,#388e3c 56px 112px);background-color:#2e7d32;color:#fff}
.card{background:#fff;color:#123d18;border-bottom:6px solid #fdd835;border-radius:14px;padding:24px 20px;box-shadow:0 16px 36px rgba(0,40,0,.4)}
.banner{background:#1b5e20;color:#fff}
h1{color:#123d18}
.sub,label,.foot{color:#4e6b51}
input[type=text],input[type=password]{border:1.5px solid #c8e6c9;background:#f4faf4;color:#123d18}
input:focus{border-color:#2e7d32}
button,.btn{background:#2e7d32;color:#fff}
button:active,.btn:active{background:#1b5e20}
.ico{background:#e8f5e9;color:#1b5e20}
.rem{color:#123d18}
.contact{background:#fffde7;color:#123d18}
.foot a{color:#1b5e20}
.stat{background:#e8f5e9}
.spin{border-top-color:#2e7d32})css"_s},

        {u"notebook"_s, uR"css(body{background:#ddd6c6;color:#2b2b2b}
.card{position:relative;background-color:#fffef6;background-image:linear-gradient(90deg,transparent 40px,#e57373 40px 42px,transparent 42px),repeating-linear-gradient(180deg,transparent 0 27px,#bcd3e6 27px 28px);color:#222;border-radius:4px;padding:26px 18px 22px 56px;box-shadow:0 10px 24px rgba(0,0,0,.2)}
html[dir=rtl] .card{background-image:linear-gradient(270deg,transparent 40px,#e57373 40px 42px,transparent 42px),repeating-linear-gradient(180deg,transparent 0 27px,#bcd3e6 27px 28px);padding:26px 56px 22px 18px}
.card::before{content:"";position:absolute;top:14px;bottom:14px;left:12px;width:16px;background:radial-gradient(circle,#ddd6c6 0 6px,rgba(0,0,0,.15) 6.5px,transparent 7.5px) center top/16px 64px repeat-y}
html[dir=rtl] .card::before{left:auto;right:12px}
.banner{background:transparent;color:#1a3a8a;font-family:"Segoe Print","Comic Sans MS","Bradley Hand",cursive;font-size:26px;transform:rotate(-2deg);padding:6px 4px}
h1{color:#1a1a1a}
.sub,label,.foot{color:#555}
input[type=text],input[type=password]{border:0;border-bottom:2px dashed #1a3a8a;border-radius:0;background:transparent;color:#1a237e}
input:focus{border-bottom-style:solid}
button,.btn{background:#1a237e;color:#fff;border-radius:6px;box-shadow:4px 4px 0 #e53935}
button:active,.btn:active{transform:translate(2px,2px);box-shadow:2px 2px 0 #e53935}
.ico{background:#fff;color:#1a237e;border:1.5px solid #1a237e}
.rem{color:#222}
.contact{background:#fff59d;color:#3e3a1a;border-radius:2px;transform:rotate(1deg);box-shadow:0 4px 8px rgba(0,0,0,.15)}
.foot a{color:#1a237e}
.stat{background:rgba(26,35,126,.06)}
.spin{border-top-color:#1a237e})css"_s},

        {u"bubbles"_s, raised + uR"css(
body{background:linear-gradient(180deg,#5fd8e8 0%,#26c0d6 45%,#0090a8 100%);color:#fff;overflow-x:hidden}
body::before{content:"";position:fixed;left:0;right:0;top:0;height:calc(100% + 240px);pointer-events:none;background-image:radial-gradient(circle,rgba(255,255,255,.5) 0 6px,rgba(255,255,255,.18) 7px 9px,transparent 10px),radial-gradient(circle,rgba(255,255,255,.32) 0 11px,transparent 13px),radial-gradient(circle,rgba(255,255,255,.4) 0 3px,transparent 4px);background-size:90px 120px,170px 240px,60px 80px;background-position:0 0,40px 60px,22px 30px;animation:bu 9s linear infinite}
@keyframes bu{to{transform:translateY(-240px)}}
.card{background:#fff;color:#063a4a;border-radius:28px;padding:26px 20px;box-shadow:0 18px 40px rgba(0,70,90,.35)}
.banner{background:#0288d1;color:#fff;border-radius:999px}
h1{color:#063a4a}
.sub,label,.foot{color:#4c7482}
input[type=text],input[type=password]{border:1.5px solid #b3e5fc;border-radius:999px;background:#f1fbff;color:#063a4a}
input:focus{border-color:#0288d1}
button,.btn{background:#0288d1;color:#fff;border-radius:999px}
.ico{background:#e1f5fe;color:#0277bd}
.rem{color:#063a4a}
.contact{background:#e1f5fe;color:#063a4a}
.foot a{color:#0277bd}
.stat{background:#e1f5fe}
.spin{border-top-color:#0288d1})css"_s},

        {u"sudan"_s,
         uR"css(body{background:linear-gradient(to top right,#007229 50%,transparent 50%) left top/34% 50% no-repeat,linear-gradient(to bottom right,#007229 50%,transparent 50%) left bottom/34% 50% no-repeat,linear-gradient(180deg,#d21034 0 33.4%,#fff 33.4% 66.6%,#000 66.6% 100%);background-color:#fff;color:#111}
.card{background:#fff;color:#1a1a1a;border-top:6px solid #007229;border-radius:14px;padding:24px 20px;box-shadow:0 14px 36px rgba(0,0,0,.35)}
.banner{background:#007229;color:#fff;border-bottom:4px solid #d21034}
h1{color:#1a1a1a}
.sub,label,.foot{color:#555}
input[type=text],input[type=password]{border:1.5px solid #d9d9d9;background:#f7f7f7;color:#111}
input:focus{border-color:#007229}
button,.btn{background:#d21034;color:#fff}
button:active,.btn:active{background:#a50c29}
.ico{background:#f1f1f1;color:#007229}
.rem{color:#1a1a1a}
.contact{background:#f1f8f3;color:#1a1a1a}
.foot a{color:#007229}
.stat{background:#f5f5f5}
.spin{border-top-color:#007229}
.tavix-credit{background:rgba(255,255,255,.92);color:#111;border-radius:8px;padding:4px 8px})css"_s},

        {u"cafe"_s,
         uR"css(body{background:repeating-linear-gradient(180deg,rgba(0,0,0,.05) 0 2px,transparent 2px 9px),repeating-linear-gradient(90deg,#7a5142 0 68px,#4e342e 68px 71px,#6d4638 71px 139px,#4e342e 139px 142px);background-color:#6d4638;color:#ffe9cc}
.card{position:relative;margin-top:46px;background:#fff8e7;color:#3e2723;border-radius:16px;padding:26px 20px;box-shadow:0 18px 40px rgba(30,12,5,.5)}
.card::before{content:"\2615";position:absolute;top:-50px;left:50%;transform:translateX(-50%);font-size:46px;line-height:1;filter:drop-shadow(0 4px 6px rgba(0,0,0,.4))}
.banner{background:transparent;color:#3e2723;font-family:Georgia,"Times New Roman",serif;border-bottom:2px solid #d7ccc8;border-radius:0}
h1{color:#3e2723;font-family:Georgia,"Times New Roman",serif}
.sub,label,.foot{color:#7b5e57}
input[type=text],input[type=password]{border:1.5px solid #e6d5c3;background:#fffdf7;color:#3e2723}
input:focus{border-color:#6d4c41}
button,.btn{background:#6d4c41;color:#fff8e7}
button:active,.btn:active{background:#4e342e}
.ico{background:#efe3d3;color:#5d4037}
.rem{color:#3e2723}
.contact{background:#f3e6d3;color:#3e2723}
.foot a{color:#6d4c41}
.stat{background:#f3e6d3}
.spin{border-top-color:#6d4c41})css"_s},

        {u"arabesque"_s,
         uR"css(body{background:radial-gradient(circle,transparent 0 15px,rgba(212,175,55,.4) 16px 17.5px,transparent 18.5px) 0 0/44px 44px,radial-gradient(circle,transparent 0 15px,rgba(212,175,55,.28) 16px 17.5px,transparent 18.5px) 22px 22px/44px 44px,#0d4a47;color:#f3e6c4}
.card{background:#fdf6e3;color:#1d3b39;border:2px solid #c9a227;border-radius:190px 190px 16px 16px;padding:54px 22px 22px;box-shadow:0 0 0 5px #fdf6e3,0 0 0 7px #c9a227,0 20px 44px rgba(0,0,0,.4)}
.banner{background:transparent;color:#0d4a47;font-family:Georgia,"Times New Roman",serif;border-bottom:1px solid #c9a227;border-radius:0}
h1{color:#143b39}
.sub,label,.foot{color:#5e6f64}
input[type=text],input[type=password]{border:1.5px solid #e3d3a4;background:#fffdf5;color:#143b39}
input:focus{border-color:#c9a227}
button,.btn{background:#0e5e5a;color:#fdf6e3;border:2px solid #c9a227}
button:active,.btn:active{background:#0a4542}
.ico{background:#0e5e5a;color:#f2d675;border:1.5px solid #c9a227}
.rem{color:#143b39}
.contact{background:#f5ebcf;color:#143b39}
.foot a{color:#0e5e5a}
.stat{background:#f5ebcf}
.spin{border-top-color:#0e5e5a})css"_s},

        {u"holo"_s,
         uR"css(body{background:linear-gradient(120deg,#ffc8f2,#c4e4ff,#d2ffd6,#fff1bd,#ded0ff,#ffc8f2);background-size:400% 400%;animation:hg 10s ease infinite;color:#3a2f55}
@keyframes hg{0%{background-position:0% 50%}50%{background-position:100% 50%}100%{background-position:0% 50%}}
.card{background:rgba(255,255,255,.68);color:#2f2648;border:1px solid rgba(255,255,255,.9);border-radius:22px;padding:26px 20px;box-shadow:0 16px 40px rgba(90,70,150,.22);backdrop-filter:blur(12px);-webkit-backdrop-filter:blur(12px)}
.banner{background:rgba(255,255,255,.55);color:#6a4fc9;font-size:26px}
@supports ((-webkit-background-clip:text) or (background-clip:text)){.banner{background:linear-gradient(90deg,#ff4fb8,#6a7dff,#21c896,#ff9f2e);-webkit-background-clip:text;background-clip:text;color:transparent;-webkit-text-fill-color:transparent}}
h1{color:#2f2648}
.sub,label,.foot{color:#665c82}
input[type=text],input[type=password]{border:1.5px solid rgba(150,130,220,.35);background:rgba(255,255,255,.85);color:#2f2648}
input:focus{border-color:#8c6cff}
button,.btn{background:linear-gradient(90deg,#dcb9ff,#a3dcff,#b8f5d0);color:#2b1f4a}
.ico{background:rgba(255,255,255,.75);color:#6a4fc9}
.rem{color:#2f2648}
.contact{background:rgba(255,255,255,.6);color:#2f2648}
.foot a{color:#6a4fc9}
.stat{background:rgba(255,255,255,.6)}
.spin{border-top-color:#8c6cff})css"_s},

        {u"marble"_s,
         uR"css(body{background:linear-gradient(115deg,transparent 40%,rgba(175,155,125,.35) 40.6%,transparent 42%),linear-gradient(32deg,transparent 58%,rgba(160,140,110,.25) 58.5%,transparent 60%),linear-gradient(160deg,transparent 22%,rgba(190,175,150,.3) 22.5%,transparent 23.6%),linear-gradient(75deg,transparent 70%,rgba(185,165,135,.22) 70.4%,transparent 71.5%),linear-gradient(135deg,#fbf8f2 0%,#eee5d6 50%,#f8f3ea 100%);background-color:#f5efe4;color:#4a3f2f}
.card{background:#fff;color:#3a2f22;border:1px solid #e3d5bd;border-radius:16px;padding:26px 20px;box-shadow:0 14px 34px rgba(120,100,60,.18)}
.banner{background:linear-gradient(135deg,#f1d987,#c9a13d 55%,#e8c96a);color:#2e2205}
h1{color:#3a2f22}
.sub,label,.foot{color:#7a6c58}
input[type=text],input[type=password]{border:1.5px solid #eadfc9;background:#fdfbf6;color:#3a2f22}
input:focus{border-color:#c9a13d}
button,.btn{background:linear-gradient(135deg,#f1d987,#c9a13d);color:#2e2205;box-shadow:0 6px 16px rgba(201,161,61,.35)}
.ico{background:#f8efd9;color:#9a7522}
.rem{color:#3a2f22}
.contact{background:#faf4e6;color:#3a2f22}
.foot a{color:#9a7522}
.stat{background:#faf4e6}
.spin{border-top-color:#c9a13d})css"_s},

        {u"origami"_s,
         uR"css(body{background:linear-gradient(45deg,rgba(255,255,255,.28) 50%,transparent 50%) 0 0/120px 120px,linear-gradient(-45deg,rgba(90,60,140,.05) 50%,transparent 50%) 0 0/120px 120px,conic-gradient(from 45deg at 50% 50%,#ffd3df,#ffe8c4,#d0f1ff,#e2d6ff,#ffd3df);background-color:#ffe8f0;color:#3d2f4f}
.card{position:relative;background:#fff;color:#3d2f4f;border-radius:6px;padding:26px 20px;box-shadow:0 14px 30px rgba(80,50,120,.2)}
.card::before{content:"";position:absolute;top:0;right:0;width:34px;height:34px;background:linear-gradient(225deg,#f6e6ff 50%,#d8c2ff 50%);border-radius:0 6px 0 6px}
.banner{background:linear-gradient(135deg,#ff7eb3,#8c6cff);color:#fff;border-radius:4px}
h1{color:#3d2f4f}
.sub,label,.foot{color:#76688a}
input[type=text],input[type=password]{border:1.5px solid #eadcf6;border-radius:4px;background:#fbf8ff;color:#3d2f4f}
input:focus{border-color:#8c6cff}
button,.btn{background:linear-gradient(135deg,#ff7eb3,#8c6cff);color:#fff;border-radius:4px}
.ico{background:#f3ecff;color:#7b5cff;border-radius:4px;transform:rotate(45deg)}
.ico svg{transform:rotate(-45deg)}
.rem{color:#3d2f4f}
.contact{background:#fdf0f6;color:#3d2f4f}
.foot a{color:#7b5cff}
.stat{background:#f6f0ff}
.spin{border-top-color:#8c6cff})css"_s},

        {u"sakura"_s,
         uR"css(body{background:radial-gradient(ellipse 5px 8px,rgba(255,255,255,.85) 0 55%,transparent 100%) 0 0/70px 90px,radial-gradient(ellipse 7px 5px,rgba(255,160,190,.7) 0 55%,transparent 100%) 30px 45px/110px 130px,linear-gradient(160deg,#fff0f4 0%,#ffd4e2 55%,#ffb8cf 100%);background-color:#ffe4ec;color:#6b2c42}
.card{background:#fff8fb;color:#5e2439;border:1px solid #ffd3e1;border-radius:20px;padding:26px 20px;box-shadow:0 14px 32px rgba(210,90,130,.2)}
.banner{background:linear-gradient(135deg,#ff9fbd,#ff6b98);color:#fff}
h1{color:#7a2945}
.sub,label,.foot{color:#9a5a70}
input[type=text],input[type=password]{border:1.5px solid #ffd6e3;background:#fff;color:#5e2439}
input:focus{border-color:#ff6b98}
button,.btn{background:linear-gradient(135deg,#ff9fbd,#ff6b98);color:#fff}
.ico{background:#ffe6ee;color:#e0507e}
.rem{color:#5e2439}
.contact{background:#ffeef4;color:#5e2439}
.foot a{color:#d6336c}
.stat{background:#ffeef4}
.spin{border-top-color:#ff6b98})css"_s},

        {u"tropical"_s,
         uR"css(body{background:radial-gradient(ellipse 60% 18px at 50% 62%,rgba(255,255,255,.7),transparent),linear-gradient(180deg,#7fe3ee 0%,#2cc4d6 38%,#0aa5b8 61%,#f4e2b8 62%,#e8cf98 100%);background-color:#2cc4d6;color:#063b40}
.card{background:#fff;color:#063b40;border-radius:20px;padding:24px 20px;box-shadow:0 16px 38px rgba(0,80,90,.3)}
.banner{background:#00838f;color:#fff}
h1{color:#063b40}
.sub,label,.foot{color:#4d7275}
input[type=text],input[type=password]{border:1.5px solid #b2ebf2;background:#f2fcfd;color:#063b40}
input:focus{border-color:#00838f}
button,.btn{background:#00838f;color:#fff}
button:active,.btn:active{background:#006064}
.ico{background:#e0f7fa;color:#00838f}
.rem{color:#063b40}
.contact{background:#fdf5e2;color:#4a3a14}
.foot a{color:#00838f}
.stat{background:#e0f7fa}
.spin{border-top-color:#00838f})css"_s},

        {u"memphis"_s,
         uR"css(body{background:radial-gradient(circle at 12% 16%,#ff6b6b 0 20px,transparent 21px),radial-gradient(circle at 88% 84%,#4ecdc4 0 30px,transparent 31px),linear-gradient(45deg,transparent 46%,#111 46% 54%,transparent 54%) 84% 12%/46px 46px no-repeat,conic-gradient(from 150deg at 50% 0,#ffd23f 60deg,transparent 0) 10% 86%/60px 52px no-repeat,radial-gradient(circle,#111 0 2px,transparent 2.5px) 0 0/22px 22px,#fff6e5;color:#111}
.card{background:#fff;color:#111;border:2px solid #111;border-radius:12px;padding:24px 20px;box-shadow:8px 8px 0 #ff8a00}
.banner{background:linear-gradient(135deg,#ffb000,#ff6a00);color:#111;border:2px solid #111}
h1{color:#111}
.sub,label,.foot{color:#444}
input[type=text],input[type=password]{border:2px solid #111;background:#fff;color:#111}
input:focus{box-shadow:4px 4px 0 #4ecdc4}
button,.btn{background:linear-gradient(135deg,#ffb000,#ff6a00);color:#111;border:2px solid #111;box-shadow:4px 4px 0 #111}
button:active,.btn:active{transform:translate(3px,3px);box-shadow:1px 1px 0 #111}
.ico{background:#4ecdc4;color:#111;border:2px solid #111}
.rem{color:#111}
.contact{background:#fff0d6;color:#111;border:2px dashed #111}
.foot a{color:#d45500}
.stat{background:#fff0d6;border:2px solid #111}
.spin{border-color:#eee;border-top-color:#ff6a00}
.tavix-credit{background:#fff;border:2px solid #111;border-radius:8px;padding:4px 8px})css"_s},

        {u"floral"_s,
         uR"css(body{background:radial-gradient(circle,#ffd54f 0 5px,#f06292 6px 13px,rgba(240,98,146,.35) 14px 16px,transparent 17px) 0 0/150px 150px,radial-gradient(circle,#fff59d 0 4px,#fff 5px 10px,transparent 11px) 75px 75px/150px 150px,linear-gradient(160deg,#f8bbd0 0%,#f48fb1 50%,#e05a8a 100%);background-color:#f48fb1;color:#4a0d2a}
.card{background:#fff5f8;color:#5b1034;border-radius:22px;padding:26px 20px;box-shadow:0 16px 40px rgba(140,20,70,.3)}
.banner{background:linear-gradient(135deg,#e91e63,#ad1457);color:#fff}
h1{color:#880e4f}
.sub,label,.foot{color:#9c4a6e}
input[type=text],input[type=password]{border:1.5px solid #f8c5d8;background:#fff;color:#5b1034}
input:focus{border-color:#e91e63}
button,.btn{background:linear-gradient(135deg,#e91e63,#ad1457);color:#fff}
.ico{background:#fce4ec;color:#c2185b}
.rem{color:#5b1034}
.contact{background:#fde8ef;color:#5b1034}
.foot a{color:#c2185b}
.stat{background:#fde8ef}
.spin{border-top-color:#e91e63})css"_s},

        {u"mountains"_s, raised + uR"css(
body{background:linear-gradient(180deg,#d6e4ef 0%,#adc6da 55%,#90b0c9 100%);color:#22364a;overflow-x:hidden}
body::before{content:"";position:fixed;left:0;right:0;bottom:0;height:46%;pointer-events:none;background:conic-gradient(from 135deg at 50% 0,#8ea9c0 90deg,transparent 0) 8% 100%/62% 72% no-repeat,conic-gradient(from 135deg at 50% 0,#7793ad 90deg,transparent 0) 92% 100%/70% 88% no-repeat,conic-gradient(from 135deg at 50% 0,#5e7f9c 90deg,transparent 0) 45% 100%/84% 58% no-repeat}
body::after{content:"";position:fixed;left:0;right:0;bottom:0;height:34%;pointer-events:none;background:linear-gradient(180deg,rgba(255,255,255,0),rgba(235,243,249,.55))}
.card{background:#fff;color:#22364a;border-radius:16px;padding:24px 20px;box-shadow:0 16px 38px rgba(30,60,90,.28)}
.banner{background:#4a7aa3;color:#fff}
h1{color:#22364a}
.sub,label,.foot{color:#5d7285}
input[type=text],input[type=password]{border:1.5px solid #d3dfe9;background:#f5f8fb;color:#22364a}
input:focus{border-color:#3f6f99}
button,.btn{background:#3f6f99;color:#fff}
button:active,.btn:active{background:#2f5678}
.ico{background:#e6eef5;color:#3f6f99}
.rem{color:#22364a}
.contact{background:#eef3f8;color:#22364a}
.foot a{color:#3f6f99}
.stat{background:#eef3f8}
.spin{border-top-color:#3f6f99})css"_s},
    };
    return rules;
}

} // namespace

QString lightCardDesignCss(const QString &id) {
    return designs().value(id);
}

} // namespace tavix::hotspot_page::styles
