// The layout step and the free designer over the studio controller on a real database file:
// the grid with its spacing, the suggestions, the pages and their cards, the element tweaks
// and the saved designs.

#include "studio_fixture.h"

#include "core/security/guest_guard.h"
#include "engines/layout/page_layout.h"
#include "features/print_studio/free_designer_view.h"
#include "features/print_studio/layout_step_view.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::studio;
using namespace Qt::StringLiterals;
using layout::kPointsPerMm;
using templates::CardElement;
using templates::CardField;

namespace {

const QString settingsKey = u"studio.last_settings.v2"_s;
const QString presetsKey = u"studio.card_presets"_s;

class StudioExtrasTest : public test::StudioTest {
protected:
    templates::CardSheetSettings storedDesign() {
        test::waitFor(studio->settingsWritten());
        return templates::CardSheetSettings::fromJsonString(stored(settingsKey).value_or(QString()));
    }

    const layout::PageLayoutSpec &spec() const { return state().settings.layout; }
    void setCount(int count, bool push = false) {
        studio->updateParams([count, push](GenerationParams p) {
            p.count = count;
            p.pushToRouter = push;
            return p;
        });
    }
    // The designer with its saved designs loaded.
    std::unique_ptr<FreeDesignerView> designer() {
        auto view = std::make_unique<FreeDesignerView>(*container);
        test::waitFor(view->presetsReady());
        return view;
    }
    // The next snack bar text of the designer.
    QString nextSnack(FreeDesignerView &view, const std::function<void()> &action) {
        QSignalSpy spy(&view, &FreeDesignerView::snack);
        action();
        EXPECT_TRUE(test::waitUntil([&spy] { return spy.count() > 0; }));
        return spy.isEmpty() ? QString() : spy.first().first().toString();
    }
};

QStringList labels(const QVariantList &rows) {
    QStringList out;
    for (const QVariant &row : rows) {
        out.append(row.toMap().value(u"label"_s).toString());
    }
    return out;
}

// ---- the layout step ---------------------------------------------------------------------------

TEST_F(StudioExtrasTest, TheDefaultSheetShowsItsGridAndThreeSuggestionsNoneSelected) {
    open();
    LayoutStepView view(*container);
    EXPECT_EQ(view.gridPill(), u"102 كارت في الصفحة • 32×16 مم"_s);
    EXPECT_FALSE(view.tooSmall());
    EXPECT_EQ(view.geometryError(), QString());
    EXPECT_EQ(labels(view.suggestions()),
              QStringList({u"أقصى عدد — 7 × 19 = 133 كارت/صفحة (\u206628 × 14 mm\u2069)"_s,
                           u"قياسي — 6 × 16 = 96 كارت/صفحة (\u206632 × 17 mm\u2069)"_s,
                           u"كبير — 3 × 9 = 27 كارت/صفحة (\u206666 × 31 mm\u2069)"_s}));
    for (const QVariant &s : view.suggestions()) {
        EXPECT_FALSE(s.toMap().value(u"selected"_s).toBool());
    }
    EXPECT_EQ(labels(LayoutStepView::readyGrids()).first(), u"6×17 = 102"_s);

    view.applyGrid(7, 19);
    EXPECT_TRUE(view.suggestions().first().toMap().value(u"selected"_s).toBool());
    EXPECT_EQ(storedDesign().layout.columns, 7);
}

TEST_F(StudioExtrasTest, EveryGridChangeSetsTheSpacingOfItsDensity) {
    open();
    LayoutStepView view(*container);
    struct Case {
        int columns, rows;
        double gapMm, marginMm, safeAreaPt;
        bool tooSmall;
    };
    // From 6 × 17 on: the rows stepper to 13, then a ready grid and a suggestion.
    const Case cases[] = {
        {6, 13, 2, 7, 2.5, false}, {6, 6, 3, 10, 3.0, false}, {8, 24, 1, 5, 2.0, true}, {7, 19, 1, 5, 2.0, false}};
    for (const Case &c : cases) {
        view.setSafeArea(5.5); // replaced by the next grid
        if (c.columns == spec().columns) {
            view.setRows(c.rows);
        } else {
            view.applyGrid(c.columns, c.rows);
        }
        const layout::PageLayoutSpec s = storedDesign().layout;
        EXPECT_EQ(s, spec()) << c.columns << "x" << c.rows;
        EXPECT_EQ(s.columns, c.columns);
        EXPECT_EQ(s.rows, c.rows);
        EXPECT_NEAR(s.gapPt / kPointsPerMm, c.gapMm, 1e-9) << c.columns << "x" << c.rows;
        EXPECT_NEAR(s.marginPt / kPointsPerMm, c.marginMm, 1e-9);
        EXPECT_DOUBLE_EQ(s.safeAreaPt, c.safeAreaPt);
        EXPECT_EQ(view.tooSmall(), c.tooSmall) << c.columns << "x" << c.rows;
    }
    EXPECT_EQ(view.gridPill(), u"133 كارت في الصفحة • 28×14 مم"_s);
}

TEST_F(StudioExtrasTest, AdvancedOptionsChangeOnlyTheirOwnValue) {
    open();
    LayoutStepView view(*container);
    const layout::PageLayoutSpec before = spec();
    struct Case {
        const char *name;
        std::function<void()> act;
        std::function<bool(const layout::PageLayoutSpec &)> holds;
    };
    const Case cases[] = {
        {"crop marks", [&] { view.setCropMarks(true); }, [](const auto &l) { return l.cropMarks; }},
        {"page numbers", [&] { view.setShowPageNumbers(false); }, [](const auto &l) { return !l.showPageNumbers; }},
        {"safe area", [&] { view.setSafeArea(4.5); }, [](const auto &l) { return l.safeAreaPt == 4.5; }},
    };
    for (const Case &c : cases) {
        c.act();
        EXPECT_TRUE(c.holds(spec())) << c.name;
        EXPECT_TRUE(c.holds(storedDesign().layout)) << c.name;
    }
    EXPECT_EQ(spec().marginPt, before.marginPt);
    EXPECT_EQ(spec().gapPt, before.gapPt);
    EXPECT_EQ(spec().columns, before.columns);
    EXPECT_EQ(view.safeAreaText(4.5), u"4.5 pt"_s);
}

TEST_F(StudioExtrasTest, PagesStepAndShowTheBatchsOwnCards) {
    open();
    LayoutStepView view(*container);
    setCount(100);
    EXPECT_EQ(view.pageCount(), 1);
    EXPECT_FALSE(view.canGoOn());

    setCount(250);
    EXPECT_EQ(view.pageCount(), 3);
    EXPECT_EQ(view.pageText(), u"1 / 3"_s);
    EXPECT_FALSE(view.canGoBack());
    EXPECT_EQ(view.pageCards().size(), 102) << "sample cards fill the page";

    const std::optional<batch::BatchResult> result = test::waitFor(studio->generate(), std::chrono::seconds(60));
    ASSERT_TRUE(result);
    QSignalSpy cardsChanged(&view, &LayoutStepView::pageCardsChanged);
    view.goOn();
    view.goOn();
    view.goOn(); // stays on the last page
    EXPECT_EQ(view.pageText(), u"3 / 3"_s);
    EXPECT_EQ(view.fullScreenTitle(), u"معاينة الصفحة 3 من 3"_s);
    EXPECT_FALSE(view.canGoOn());
    EXPECT_EQ(view.pageTitle(), result->batch.id);
    const QVariantList cards = view.pageCards();
    ASSERT_EQ(cards.size(), 46);
    EXPECT_EQ(cards.first().toMap().value(u"username"_s), result->cards[204].username);
    EXPECT_EQ(cards.last().toMap().value(u"username"_s), result->cards[249].username);
    EXPECT_EQ(cardsChanged.count(), 2) << "once per page reached";

    studio->clearResult();
    setCount(0);
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_EQ(view.pageGroupTitle(), u"معاينة الصفحة (0 صفحة)"_s);
    EXPECT_EQ(view.fullScreenTitle(), u"معاينة الصفحة 1 من 1"_s);
    EXPECT_EQ(view.pageTitle(), u"B—"_s);
}

TEST_F(StudioExtrasTest, AStoredLayoutThatDoesNotFitShowsItsMessageUntilAGridIsApplied) {
    templates::CardSheetSettings design;
    design.layout.columns = 8;
    design.layout.rows = 24;
    design.layout.marginPt = layout::PageLayoutSpec::kMaxMarginPt;
    design.layout.gapPt = layout::PageLayoutSpec::kMaxGapPt;
    design = design.withTweak(CardElement::username, templates::CardElementTweak().copyWith({.dxMm = 25}));
    put(settingsKey, design.toJsonString());
    open();
    LayoutStepView step(*container);
    auto free = designer();

    const QString message = step.geometryError();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(free->geometryError(), message);
    EXPECT_EQ(step.gridPill(), QString());
    EXPECT_FALSE(step.tooSmall());
    EXPECT_EQ(free->sizeLine(), QString());
    EXPECT_EQ(free->outOfBoundsText(), QString()) << "nothing to measure against";
    EXPECT_DOUBLE_EQ(free->previewAspect(), 1.6);
    EXPECT_EQ(free->status(), u"1 معدَّل"_s);

    step.applyGrid(6, 17); // a ready grid
    EXPECT_EQ(step.geometryError(), QString());
    EXPECT_EQ(free->geometryError(), QString());
    EXPECT_EQ(step.gridPill(), u"102 كارت في الصفحة • 32×16 مم"_s);
    EXPECT_EQ(free->sizeLine(), u"مقاس الكارت الفعلي: 32×16 مم"_s);
    EXPECT_EQ(free->outOfBoundsText(), u"خارج حدود الكارت (قُيّدت الإزاحة): اسم المستخدم"_s);
}

// ---- the free designer ---------------------------------------------------------------------

TEST_F(StudioExtrasTest, OffsetsBeyondTheCardAreListed) {
    open();
    auto view = designer();
    struct Case {
        double dxMm, dyMm;
        bool listed;
    };
    // The default card is about 32.5 × 15.7 mm: 45 % is about 14.6 by 7.1 mm.
    const Case cases[] = {{25, 0, true}, {14, 0, false}, {0, 8, true}, {-25, 0, true}, {0, -7, false}};
    for (const Case &c : cases) {
        view->setDx(c.dxMm);
        view->setDy(c.dyMm);
        EXPECT_EQ(view->outOfBoundsText().isEmpty(), !c.listed) << c.dxMm << "," << c.dyMm;
        EXPECT_EQ(storedDesign().tweak(CardElement::username), templates::CardElementTweak().copyWith({c.dxMm, c.dyMm}));
    }
    view->selectElement(int(CardElement::password));
    view->setDx(25);
    EXPECT_EQ(view->outOfBoundsText(), u"خارج حدود الكارت (قُيّدت الإزاحة): كلمة المرور"_s)
        << "the user name's -7 mm fits";
}

TEST_F(StudioExtrasTest, TweaksAreCountedAndRestored) {
    open();
    auto view = designer();
    EXPECT_EQ(view->status(), QString());
    EXPECT_FALSE(view->canRestoreAll());
    EXPECT_EQ(view->restoreElementLabel(), u"استعادة اسم المستخدم"_s);

    view->setFontScale(1.5);
    view->selectElement(int(CardElement::price));
    view->setDy(-3);
    EXPECT_EQ(view->status(), u"2 معدَّل"_s);
    EXPECT_TRUE(view->elementChips()[int(CardElement::username)].toMap().value(u"tweaked"_s).toBool());
    EXPECT_FALSE(view->elementChips()[int(CardElement::password)].toMap().value(u"tweaked"_s).toBool());

    view->setDy(0); // back to the identity: no longer stored
    EXPECT_EQ(view->status(), u"1 معدَّل"_s);
    EXPECT_FALSE(view->canRestoreElement());
    view->setFontScale(std::nan(""));
    EXPECT_DOUBLE_EQ(view->fontScale(), 1) << "a value that is not a number counts as the identity";
    view->setDx(3);
    view->restoreElement();
    EXPECT_EQ(view->status(), u"1 معدَّل"_s);

    const templates::CardStyle style = state().settings.style;
    view->restoreAll();
    EXPECT_EQ(view->status(), QString());
    EXPECT_TRUE(storedDesign().elements.empty());
    EXPECT_TRUE(state().settings.style == style);
}

TEST_F(StudioExtrasTest, EachElementShowsTheSwitchesOfItsFields) {
    open();
    auto view = designer();
    EXPECT_TRUE(view->fieldSwitches().isEmpty()) << "the user name is always printed";
    view->selectElement(int(CardElement::timeData));
    const QVariantList switches = view->fieldSwitches();
    ASSERT_EQ(switches.size(), 2);
    EXPECT_EQ(switches[0].toMap().value(u"title"_s), u"إظهار \"الزمن\" على الكارت"_s);
    EXPECT_EQ(switches[1].toMap().value(u"title"_s), u"إظهار \"السعة\" على الكارت"_s);

    const bool was = state().settings.has(CardField::dataQuota);
    view->setField(u"dataQuota"_s, !was);
    EXPECT_EQ(storedDesign().has(CardField::dataQuota), !was);
    EXPECT_EQ(view->fieldSwitches()[1].toMap().value(u"on"_s).toBool(), !was);
}

TEST_F(StudioExtrasTest, SavedDesignsApplyWithoutTheIdentityAndPictures) {
    put(u"network.name"_s, u"Cafe Net"_s);
    open();
    test::waitFor(studio->setLogo(QByteArray("logo-bytes"), u"png"_s));
    const QString logoPath = state().settings.logoImagePath;
    ASSERT_FALSE(logoPath.isEmpty());
    studio->selectTemplate(u"ticket"_s);
    studio->setTweak(CardElement::price, templates::CardElementTweak().copyWith({.dxMm = 4}));

    auto view = designer();
    EXPECT_TRUE(view->presetNames().isEmpty());
    EXPECT_EQ(nextSnack(*view, [&] { view->savePreset(u"  Night  "_s); }), u"حُفظ القالب \"Night\""_s);
    EXPECT_EQ(view->presetNames(), QStringList{u"Night"_s});

    // Another design, with no logo and another name on the card.
    test::waitFor(studio->setLogo(std::nullopt));
    studio->updateSettings([](templates::CardSheetSettings s) {
        s.networkName = u"Other"_s;
        return s.withoutTweaks();
    });
    studio->selectTemplate(u"modern"_s);
    test::waitFor(studio->setLogo(QByteArray("new-logo"), u"png"_s));
    const QString newLogo = state().settings.logoImagePath;

    EXPECT_EQ(nextSnack(*view, [&] { view->applyPreset(0); }), u"طُبِّق القالب \"Night\""_s);
    const templates::CardSheetSettings applied = storedDesign();
    EXPECT_EQ(applied.templateId, u"ticket"_s);
    EXPECT_EQ(applied.tweak(CardElement::price).dxMm, 4);
    EXPECT_EQ(applied.networkName, u"Cafe Net"_s) << "the router's identity";
    EXPECT_TRUE(applied.hasLogoImage);
    EXPECT_EQ(applied.logoImagePath, newLogo) << "the current picture stays";

    // A fresh section loads the list again.
    EXPECT_EQ(designer()->presetNames(), QStringList{u"Night"_s});
}

TEST_F(StudioExtrasTest, SavingRefusesNamesAndAFullList) {
    open();
    auto view = designer();
    nextSnack(*view, [&] { view->savePreset(u"Night"_s); });
    const struct {
        QString name;
        QString snack;
    } refused[] = {
        {u"night"_s, u"يوجد قالب بهذا الاسم — اختر اسماً آخر"_s},
        {u" NIGHT "_s, u"يوجد قالب بهذا الاسم — اختر اسماً آخر"_s},
        {QString(41, u'x'), u"الاسم أطول من 40 حرفاً"_s},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(nextSnack(*view, [&] { view->savePreset(r.name); }), r.snack) << r.name.toStdString();
    }
    EXPECT_EQ(view->presetNames(), QStringList{u"Night"_s});

    QSignalSpy spy(view.get(), &FreeDesignerView::snack);
    view->savePreset(u"   "_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0) << "spaces only do nothing";

    std::vector<templates::CardPreset> thirty;
    for (int i = 0; i < 30; ++i) {
        thirty.push_back({u"d%1"_s.arg(i), state().settings});
    }
    put(presetsKey, templates::CardPreset::encode(thirty));
    EXPECT_EQ(nextSnack(*view, [&] { view->savePreset(u"one more"_s); }),
              u"بلغت الحد الأقصى (30 قالباً) — احذف قالباً أولاً"_s);
    EXPECT_EQ(templates::CardPreset::decode(stored(presetsKey)).size(), 30u);

    QSignalSpy listed(view.get(), &FreeDesignerView::presetsChanged);
    view->deletePreset(u"d3"_s);
    ASSERT_TRUE(test::waitUntil([&] { return listed.count() > 0; }));
    EXPECT_EQ(view->presetNames().size(), 29);
    EXPECT_FALSE(view->presetNames().contains(u"d3"_s));
    EXPECT_EQ(templates::CardPreset::decode(stored(presetsKey)).size(), 29u);
}

TEST_F(StudioExtrasTest, AGuestsSaveWritesNothingAndAsksForAnAccount) {
    account->signInAsGuest();
    open();
    auto view = designer();
    QStringList blocked;
    auto subscription = security::BlockedActions::listen([&blocked](const QString &action) { blocked.append(action); });
    const QString snack = nextSnack(*view, [&] { view->savePreset(u"Night"_s); });
    EXPECT_FALSE(snack.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return !blocked.isEmpty(); })) << "the guest prompt is asked for";
    EXPECT_EQ(stored(presetsKey), std::nullopt);
    EXPECT_TRUE(view->presetNames().isEmpty());
}

} // namespace
