#include "features/hotspot_page/hotspot_files.h"
#include "features/hotspot_page/hotspot_styles.h"
#include "features/hotspot_page/hotspot_templates.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix::hotspot_page;
using namespace tavix::hotspot_page::styles;

namespace {

HotspotPageSpec design(const QString &id) {
    return HotspotPageSpec().copyWith({.templateId = id});
}

// The style block of a page, design rules and custom rules alike.
QString styleOf(const QString &page) {
    const qsizetype start = page.indexOf(u"<style>"_s);
    return page.mid(start, page.indexOf(u"</style>"_s) - start);
}

TEST(HotspotStyles, ModernWithTheDefaultColours) {
    const Slots slots = Slots::of(HotspotPageSpec());
    EXPECT_EQ(slots.p, u"#0d47a1"_s);
    EXPECT_EQ(slots.pl, u"#517bbb"_s);
    EXPECT_EQ(slots.pd, u"#082e69"_s);
    EXPECT_EQ(slots.mu, u"#77787a"_s);
    EXPECT_EQ(slots.ds, u"#061328"_s);
    const QString sheet = css(HotspotPageSpec(), true);
    EXPECT_TRUE(sheet.contains(
        u"\nbody{background:linear-gradient(160deg,#0d47a1 0%,#517bbb 55%,#f4f6fb 100%);color:#111111}\n"_s));
    EXPECT_TRUE(sheet.contains(
        u"input:focus{border-color:#0d47a1;background:#fff;box-shadow:0 0 0 3px #0d47a122}"_s));
    EXPECT_FALSE(sheet.contains(u".banner{"_s)) << "a plain design has no extra rules";
    EXPECT_EQ(css(design(u"no-such-design"_s), true), sheet);
    EXPECT_EQ(hex(0x00ABCDEF), u"#abcdef"_s);
    EXPECT_EQ(hex(0xFF000001), u"#000001"_s);
    EXPECT_EQ(mix(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080) << "halves round away from zero";
}

TEST(HotspotStyles, CustomDesignFromItsFields) {
    const HotspotPageSpec custom = design(u"custom"_s);
    const QString plain = customDesignCss(custom, true);
    EXPECT_TRUE(
        plain.contains(u".card{background:rgba(255,255,255,0.95);border-radius:14px;padding:24px 20px;"
                       u"box-shadow:0 14px 34px rgba(0,0,0,.28);}"_s))
        << plain.toStdString();
    EXPECT_TRUE(plain.contains(u"button,.btn{background:#0d47a1;color:#ffffff;border-radius:10px}"_s));
    EXPECT_TRUE(plain.contains(u"border:1.5px solid rgba(0,0,0,.14);border-radius:10px;"_s)) << "box fields";
    EXPECT_TRUE(plain.contains(u"body{background:linear-gradient(160deg,#f4f6fb,#0d47a1);"_s));

    EXPECT_TRUE(
        customDesignCss(custom.copyWith({.cardOpacity = 89}), true).contains(u"backdrop-filter:blur(8px)"_s));
    EXPECT_FALSE(customDesignCss(custom.copyWith({.cardOpacity = 90}), true).contains(u"backdrop-filter"_s));
    const QString five = customDesignCss(custom.copyWith({.radius = 5}), true);
    EXPECT_TRUE(five.contains(u"border-radius:5px;padding"_s));
    EXPECT_EQ(five.count(u"border-radius:4px"_s), 5);
    const QString zero = customDesignCss(custom.copyWith({.radius = 0, .cardShadow = false}), true);
    EXPECT_EQ(zero.count(QRegularExpression(u"border-radius:[1-9]"_s)), 0);
    EXPECT_FALSE(zero.contains(u"box-shadow:0 14px"_s));
    EXPECT_TRUE(
        customDesignCss(custom.copyWith({.fieldStyle = u"line"_s}), true)
            .contains(
                u"border-bottom:2px solid #0d47a188;border-radius:0;background:transparent;color:#111111"_s));
    EXPECT_TRUE(customDesignCss(custom.copyWith({.bgType = u"color"_s}), true)
                    .contains(u"body{background:#f4f6fb;"_s));

    // The picture shows on the login page only; white space in its Base64 would end the CSS string.
    const HotspotPageSpec picture =
        custom.copyWith({.bgType = u"image"_s, .bgImageBase64 = u" /9j/4AAQ\nSkZJRg== "_s});
    const HotspotFiles files = buildHotspotFiles(picture);
    EXPECT_TRUE(styleOf(files.at(0).second)
                    .contains(u"body{background:#f4f6fb url(\"data:image/jpeg;base64,/9j/4AAQSkZJRg==\") "
                              u"center/cover no-repeat fixed;"_s));
    EXPECT_TRUE(
        styleOf(files.at(3).second).contains(u"body{background:linear-gradient(160deg,#f4f6fb,#0d47a1);"_s));
    EXPECT_TRUE(
        customDesignCss(custom.copyWith({.bgType = u"image"_s}), true).contains(u"linear-gradient(160deg"_s))
        << "image without a picture";
}

TEST(HotspotStyles, LiquidUsesThePictureOnTheLoginPageOnly) {
    const QString gradient = u"body{background:linear-gradient(135deg,#4f7bff,#9b5bff 48%,#ff5b9e);"_s;
    for (const auto &[name, text] : buildHotspotFiles(design(u"liquid"_s))) {
        EXPECT_TRUE(styleOf(text).contains(gradient)) << name.toStdString();
    }
    const HotspotFiles files =
        buildHotspotFiles(design(u"liquid"_s).copyWith({.bgImageBase64 = u"/9j/\n4AAQ"_s}));
    EXPECT_TRUE(styleOf(files.at(0).second)
                    .contains(u"body{background:#141a2e url(\"data:image/jpeg;base64,/9j/4AAQ\")"_s));
    EXPECT_TRUE(styleOf(files.at(1).second).contains(gradient));
}

TEST(HotspotStyles, EveryDesignHasItsOwnLookAndTheUserRulesLast) {
    HotspotPageSpec recoloured;
    recoloured = recoloured.copyWith(
        {.primaryColor = 0xFFE91E63, .backgroundColor = 0xFF202020, .textColor = 0xFFFAFAFA});
    const QSet<QString> colourDriven{u"modern"_s, u"classic"_s, u"dark"_s,
                                     u"spring"_s, u"waves"_s,   u"custom"_s};
    QSet<QString> sheets;
    for (const HotspotTemplateInfo &info : hotspotTemplates()) {
        const HotspotPageSpec spec = design(info.id);
        const QString sheet = css(spec, true);
        sheets.insert(sheet);
        EXPECT_EQ(sheet.contains(u".banner{font-size:22px"_s), isStyledDesign(info.id))
            << info.id.toStdString();
        const bool changes = css(recoloured.copyWith({.templateId = info.id}), true) != sheet;
        EXPECT_EQ(changes, colourDriven.contains(info.id)) << info.id.toStdString();

        const QString page = renderStatus(spec.copyWith({.customCss = u".card{outline:2px solid red}"_s}));
        EXPECT_TRUE(page.contains(u"/* custom */\n.card{outline:2px solid red}\n</style>"_s))
            << info.id.toStdString();
    }
    EXPECT_EQ(sheets.size(), 46) << "no two designs share a style sheet";

    // The animated designs carry the motion their look names.
    const std::pair<const char *, const char *> motions[] = {
        {"aurora", "au"},       {"matrix", "mx"},    {"bubbles", "bu"},    {"retro", "rg"},
        {"holo", "hg"},         {"nightcity", "tw"}, {"rain", "rainfall"}, {"circuit", "cpulse"},
        {"satellite", "orbit"}, {"globe", "gspin"},  {"globe", "gorbit"},  {"mesh", "meshmove"},
        {"tower", "twring"},    {"dish", "dsring"}};
    for (const auto &[id, motion] : motions) {
        const QString sheet = css(design(QString::fromLatin1(id)), true);
        const QString name = QString::fromLatin1(motion);
        EXPECT_TRUE(sheet.contains(u"@keyframes "_s + name + u'{') &&
                    sheet.contains(u"animation:"_s + name + u' '))
            << id << " " << motion;
    }
}

TEST(HotspotStyles, NumbersAreWrittenWithoutTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    ASSERT_EQ(QLocale().toString(5), u"٥"_s) << "the Arabic default locale writes Arabic-Indic digits";
    QString all;
    for (const HotspotTemplateInfo &info : hotspotTemplates()) {
        HotspotPageSpec spec =
            design(info.id).copyWith({.cardOpacity = 89, .radius = 7, .showCountdown = true});
        for (const auto &[name, text] : buildHotspotFiles(spec)) {
            all += text;
        }
    }
    QLocale::setDefault(before);
    static const QRegularExpression localDigits(
        u"[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}\\x{066B}\\x{066C}]"_s);
    EXPECT_FALSE(all.contains(localDigits));
    EXPECT_TRUE(all.contains(u"rgba(255,255,255,0.89)"_s));
}

} // namespace
