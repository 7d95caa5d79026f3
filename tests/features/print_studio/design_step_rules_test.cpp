// The design step's rules: why a printed field would come out empty, the sliders' value texts
// and the stored extension of a picked picture.

#include "features/print_studio/design_step_rules.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::studio;
using namespace Qt::StringLiterals;
using templates::CardField;

namespace {

TEST(DesignStepRules, FieldHintsNameWhatIsMissing) {
    StudioState filled;
    filled.logoImage = QByteArray("logo");
    filled.settings.supportPhone = u"0912"_s;
    filled.settings.networkName = u"Net"_s;
    filled.params.unitPrice = 5;
    filled.params.profile = u"1h"_s;
    filled.params.codeMode = batch::CardCodeMode::separate;
    filled.params.timeAmount = 1;
    filled.params.dataGb = 2;
    for (CardField field : templates::optionalCardFields()) {
        EXPECT_EQ(fieldHint(field, filled), std::nullopt) << templates::cardFieldName(field).toStdString();
    }

    struct Case {
        CardField field;
        std::function<void(StudioState &)> empty;
        QString hint;
    };
    const Case cases[] = {
        {CardField::logo, [](StudioState &s) { s.logoImage.reset(); }, u"ارفع شعاراً من قسم الشكل أولاً"_s},
        {CardField::supportPhone, [](StudioState &s) { s.settings.supportPhone = u"  "_s; }, u"أدخل رقم الدعم في هوية الشبكة أولاً"_s},
        {CardField::price, [](StudioState &s) { s.params.unitPrice = 0; }, u"أدخل سعر البيع أولاً"_s},
        {CardField::networkName, [](StudioState &s) { s.settings.networkName = u" "_s; }, u"اكتب اسم الشبكة في هوية الشبكة أولاً"_s},
        {CardField::profile, [](StudioState &s) { s.params.profile = u"\t"_s; }, u"اختر البروفايل أولاً"_s},
        {CardField::password, [](StudioState &s) { s.params.codeMode = batch::CardCodeMode::usernameOnly; }, u"نمط الكارت الحالي بلا كلمة مرور"_s},
        {CardField::dataQuota, [](StudioState &s) { s.params.dataGb = 0; }, u"لم تُحدَّد سعة لهذه الدفعة"_s},
        {CardField::timeLimit, [](StudioState &s) { s.params.timeAmount = 0; }, u"لم يُحدَّد زمن لهذه الدفعة"_s},
    };
    for (const Case &c : cases) {
        StudioState s = filled;
        c.empty(s);
        EXPECT_EQ(fieldHint(c.field, s), std::optional<QString>(c.hint)) << c.hint.toStdString();
    }

    StudioState generated = filled;
    generated.params.unitPrice = 0;
    generated.result = batch::BatchResult();
    EXPECT_EQ(fieldHint(CardField::price, generated), std::nullopt) << "a generated batch has its prices";
}

TEST(DesignStepRules, SliderTextsAndPictureExtensions) {
    EXPECT_EQ(styleValueText(u"fontScale"_s, 1), u"×1.00"_s);
    EXPECT_EQ(styleValueText(u"cornerRadius"_s, 4), u"4"_s);
    EXPECT_EQ(styleValueText(u"borderWidth"_s, 0.5), u"0.50 pt"_s);
    EXPECT_EQ(styleValueText(u"paddingPt"_s, 2), u"2.0 pt"_s);
    EXPECT_EQ(styleValueText(u"backgroundOpacity"_s, 1), u"100%"_s);
    EXPECT_EQ(styleValueText(u"backgroundOpacity"_s, 0.35), u"35%"_s);

    EXPECT_EQ(pictureExtension(u"/home/a/LOGO.PNG"_s), u"png"_s);
    EXPECT_EQ(pictureExtension(u"/home/a.b/logo"_s), u"img"_s) << "a dot in a folder name is not the file's";
    EXPECT_EQ(pictureExtension(u"shop.logo.JPeG"_s), u"jpeg"_s);
    EXPECT_EQ(pictureExtension(u"logo."_s), u"img"_s);
    EXPECT_EQ(templateGroupTitle(), u"القالب (20 قالباً)"_s);
}

} // namespace
