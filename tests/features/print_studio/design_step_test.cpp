// The studio's design step on a real database file: each control changes the design at once and
// the stored design follows; the cloud switches; pictures picked from files; custom fields; the
// network identity made the default.

#include "ui/kit/snack.h"
#include "core/cloud/app_config.h"
#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "core/security/guest_guard.h"
#include "core/settings/settings_store.h"
#include "engines/support/engine_test_support.h"
#include "engines/template/templates/template_registry.h"
#include "features/print_studio/design_step_model.h"
#include "features/print_studio/design_step_rules.h"
#include "features/print_studio/print_studio_controller.h"
#include "studio_fixture.h"
#include "support/test_paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::studio;
using namespace Qt::StringLiterals;
using templates::CardField;
using templates::CardSheetSettings;

namespace {

// Key of the settings row that holds the stored design. storedDesign reads it, and the
// failed-write test aims its triggers at rows with this key.
const QString settingsKey = u"studio.last_settings.v2"_s;

// Adds the step model, file helpers and snack access to the shared studio fixture. The model stays
// null until open() is called, so every test calls open() first.
class DesignStepTest : public test::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        // The snack host is attached before each test so that messages raised by the model are
        // kept and can be read back through snack() and kind().
        ui_kit::AppSnack::instance().attachHost();
    }
    void TearDown() override {
        ui_kit::AppSnack::instance().detachHost();
        // The model is released before the base fixture tears down, because it was built over the
        // base fixture's container.
        model.reset();
        StudioTest::TearDown();
    }

    // Opens the studio through the base fixture, then builds the step model over the same
    // container, so the model and design() see one controller.
    DesignStepModel &open() {
        StudioTest::open();
        model = std::make_unique<DesignStepModel>(*container);
        return *model;
    }
    // Reads the live design straight from the controller state, without waiting. This is how the
    // tests show that a control acts at once.
    const CardSheetSettings &design() const { return studio->state().settings; }
    CardSheetSettings storedDesign() {
        // Waiting for the pending write first makes the read see the latest design, not one left
        // by an earlier write.
        test::waitFor(studio->settingsWritten());
        const std::optional<QString> text = test::waitFor(store()->get(settingsKey));
        return CardSheetSettings::fromJsonString(text.value_or(QString()));
    }
    // Picked pictures are copied under the media root's images folder, and images() lists that
    // folder's files by name.
    QString imagesDir() { return test::waitFor(media->root()) + u"/images"_s; }
    QStringList images() { return QDir(imagesDir()).entryList(QDir::Files); }
    // Picks and removals finish asynchronously, so tests wait on settled() before they check the
    // design or the files.
    void settle() { test::waitFor(model->settled()); }

    // A file of exactly `size` bytes: a real PNG padded after its end, or text.
    QString file(const QString &name, qint64 size, bool picture = true) {
        QByteArray bytes;
        if (picture) {
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        } else {
            bytes = "not a picture";
        }
        // Zeros pad the bytes to exactly size. For a picture they follow the PNG's end, so the
        // image still decodes. For the text case, 13 bytes of text plus 287 zeros make 300. size
        // must be at least the encoded length.
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        const QString path = test::scratchDir() + u"/picked/"_s + name;
        // The picked folder is created on the first call; later calls find it already there.
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }
    void pick(const QString &path, bool background = false) {
        // The path goes in as a local file URL, the form a picker hands over, and the call then
        // waits for the model to settle.
        model->pickPicture(QUrl::fromLocalFile(path), background);
        settle();
    }
    QString snack() const { return ui_kit::AppSnack::instance().message(); }

    std::unique_ptr<DesignStepModel> model;
};

// The controls run in table order, and several predicates rely on what earlier rows left. The
// colour row expects the ocean theme mark set by the theme chip, and hiding or removing a custom
// field uses the field added before.
TEST_F(DesignStepTest, EachControlChangesTheDesignAtOnceAndStoresIt) {
    open();
    struct Control {
        const char *name;
        std::function<void(DesignStepModel &)> use;
        std::function<bool(const CardSheetSettings &)> holds;
    };
    // Taken before the loop because the ocean theme sits on the modern template, and
    // restoreTemplateColors is expected to bring back exactly this style.
    const templates::CardStyle modernStyle = templates::TemplateRegistry::byId(u"modern"_s).defaultStyle();
    const Control controls[] = {
        {"theme chip", [](DesignStepModel &m) { m.applyTheme(u"ocean"_s); },
         [](const CardSheetSettings &s) { return s.templateId == u"modern" && s.cardThemeId == u"ocean"; }},
        {"colour row keeps the theme mark", [](DesignStepModel &m) { m.setColor(u"accentColor"_s, double(0xFF112233u)); },
         [](const CardSheetSettings &s) { return s.style.accentColor == 0xFF112233u && s.cardThemeId == u"ocean"; }},
        {"hex value with alpha", [](DesignStepModel &m) { m.setColor(u"borderColor"_s, double(0x80FFFFFFu)); },
         [](const CardSheetSettings &s) { return s.style.borderColor == 0x80FFFFFFu; }},
        {"QR switch", [](DesignStepModel &m) { m.setQrCard(true); }, [](const CardSheetSettings &s) { return s.qrCard; }},
        {"template chip", [](DesignStepModel &m) { m.selectTemplate(u"ticket"_s); },
         [](const CardSheetSettings &s) { return s.templateId == u"ticket" && s.cardThemeId.isEmpty(); }},
        {"border switch", [](DesignStepModel &m) { m.setShowBorder(false); },
         [](const CardSheetSettings &s) { return !s.style.showBorder; }},
        {"font size", [](DesignStepModel &m) { m.setStyleValue(u"fontScale"_s, 1.25); },
         [](const CardSheetSettings &s) { return s.style.fontScale == 1.25; }},
        {"corners", [](DesignStepModel &m) { m.setStyleValue(u"cornerRadius"_s, 9); },
         [](const CardSheetSettings &s) { return s.style.cornerRadius == 9; }},
        {"border width", [](DesignStepModel &m) { m.setStyleValue(u"borderWidth"_s, 1.75); },
         [](const CardSheetSettings &s) { return s.style.borderWidth == 1.75; }},
        {"padding", [](DesignStepModel &m) { m.setStyleValue(u"paddingPt"_s, 6.5); },
         [](const CardSheetSettings &s) { return s.style.paddingPt == 6.5; }},
        {"picture opacity", [](DesignStepModel &m) { m.setStyleValue(u"backgroundOpacity"_s, 0.35); },
         [](const CardSheetSettings &s) { return s.style.backgroundOpacity == 0.35; }},
        {"field chip", [](DesignStepModel &m) { m.setFieldPrinted(u"price"_s, true); },
         [](const CardSheetSettings &s) { return s.has(CardField::price); }},
        {"hide all keeps the user name", [](DesignStepModel &m) { m.hideAllFields(); },
         [](const CardSheetSettings &s) { return s.visibleFields.empty() && s.has(CardField::username); }},
        {"show all", [](DesignStepModel &m) { m.showAllFields(); },
         [](const CardSheetSettings &s) { return s.visibleFields.size() == 13; }},
        {"default fields", [](DesignStepModel &m) { m.defaultFields(); },
         [](const CardSheetSettings &s) { return s.visibleFields == CardSheetSettings().visibleFields; }},
        {"time-mode suffix", [](DesignStepModel &m) { m.setShowTimeMode(false); },
         [](const CardSheetSettings &s) { return !s.showTimeMode; }},
        {"custom field added", [](DesignStepModel &m) { m.addCustomField(u"  الفرع "_s, u" الخرطوم"_s); },
         [](const CardSheetSettings &s) {
             // The label and value are trimmed on both sides, unlike the network name further
             // down, which is kept as typed. The key is "cf_" plus the epoch milliseconds of a
             // fixed instant, so the model must take it from the fixture's pinned clock rather
             // than the wall time.
             return s.customFields.size() == 1 && s.customFields[0].label == u"الفرع" &&
                    s.customFields[0].value == u"الخرطوم" && s.customFields[0].visible &&
                    s.customFields[0].key == u"cf_"_s + QString::number(QDateTime(QDate(2026, 3, 7), QTime(9, 30)).toMSecsSinceEpoch());
         }},
        {"custom field hidden", [](DesignStepModel &m) { m.setCustomFieldVisible(m.customFields()[0].toMap()[u"key"_s].toString(), false); },
         [](const CardSheetSettings &s) { return s.customFields.size() == 1 && !s.customFields[0].visible; }},
        {"network name as typed", [](DesignStepModel &m) { m.setNetworkName(u"شبكة النور "_s); },
         [](const CardSheetSettings &s) { return s.networkName == u"شبكة النور "; }},
        {"support phone", [](DesignStepModel &m) { m.setSupportPhone(u"0912345678"_s); },
         [](const CardSheetSettings &s) { return s.supportPhone == u"0912345678"; }},
        {"labels language", [](DesignStepModel &m) { m.setLabelsLanguage(u"en"_s); },
         [](const CardSheetSettings &s) { return s.labelsLanguage == u"en"; }},
        {"currency", [](DesignStepModel &m) { m.setCurrency(u"$"_s); }, [](const CardSheetSettings &s) { return s.currency == u"$"; }},
        {"custom field removed", [](DesignStepModel &m) { m.removeCustomField(m.customFields()[0].toMap()[u"key"_s].toString()); },
         [](const CardSheetSettings &s) { return s.customFields.empty(); }},
    };
    // Each row reports its name through SCOPED_TRACE, so a failing expectation says which control
    // broke.
    for (const Control &control : controls) {
        SCOPED_TRACE(control.name);
        int told = 0;
        // The connection lives only across use(). told therefore counts only what that one call
        // emits before returning, and nothing from earlier rows or later asynchronous work.
        const QMetaObject::Connection c = QObject::connect(model.get(), &DesignStepModel::changed, [&] { ++told; });
        control.use(*model);
        QObject::disconnect(c);
        EXPECT_GT(told, 0) << "the step hears the change at once";
        EXPECT_TRUE(control.holds(design()));
        // storedDesign waits for the write, so this checks that each change also reaches storage
        // and that storage ends equal to the live design.
        EXPECT_EQ(storedDesign(), design());
    }

    // Restoring the template's colours: the style comes back whole, the rest stays.
    model->applyTheme(u"ocean"_s);
    // The font scale is changed after the theme so the restore can be seen to reset the whole
    // style, not only the colours.
    model->setStyleValue(u"fontScale"_s, 1.5);
    // Expected result: the modern template's default style, no theme mark, and the identity fields
    // set by the earlier rows untouched, trailing space included.
    model->restoreTemplateColors();
    EXPECT_EQ(design().templateId, u"modern"_s);
    EXPECT_EQ(design().style, modernStyle);
    EXPECT_EQ(design().cardThemeId, QString());
    EXPECT_EQ(design().networkName, u"شبكة النور "_s);
    EXPECT_EQ(design().currency, u"$"_s);
    // Tapping the selected template does the same.
    model->applyTheme(u"ocean"_s);
    model->setShowBorder(false);
    // modern is already selected here. Tapping it again is expected to reset the style and clear
    // the theme mark, which also undoes the border switch.
    model->selectTemplate(u"modern"_s);
    EXPECT_EQ(design().style, modernStyle);
    EXPECT_EQ(design().cardThemeId, QString());
    EXPECT_EQ(storedDesign(), design());
}

TEST_F(DesignStepTest, ThemesAndTheQrSwitchShowOnlyWithTheirCloudSwitches) {
    open();
    // Before any configuration is set, both controls are hidden.
    EXPECT_FALSE(model->themesShown()) << "no configuration yet";
    EXPECT_FALSE(model->qrSwitchShown());
    int told = 0;
    QObject::connect(model.get(), &DesignStepModel::changed, [&] { ++told; });
    cloud::AppConfig config;
    config.loaded = true;
    // card_themes is a boolean true and qr_card is the string "true". Only the boolean counts, so
    // the themes show while the QR switch stays hidden.
    config.features = {{u"card_themes"_s, true}, {u"qr_card"_s, u"true"_s}};
    container->setState(cloud::appConfigProvider, config);
    // The configuration reaches the model asynchronously. waitUntil fails the test if changed
    // never fires.
    ASSERT_TRUE(test::waitUntil([&] { return told > 0; }));
    EXPECT_TRUE(model->themesShown());
    EXPECT_FALSE(model->qrSwitchShown()) << "only a boolean true is on";
    // The new feature map drops card_themes, so the themes hide again as the QR switch appears.
    config.features = {{u"qr_card"_s, true}};
    container->setState(cloud::appConfigProvider, config);
    ASSERT_TRUE(test::waitUntil([&] { return model->qrSwitchShown(); }));
    EXPECT_FALSE(model->themesShown());
}

TEST_F(DesignStepTest, PicturesAreCheckedBeforeTheyReachTheDesign) {
    open();
    // Stored picture names embed this clock reading, for example logo_<ms>.png, so the expected
    // names are built from it.
    const qint64 ms = clock->nowMs();
    struct Pick {
        const char *name;
        QString file;
        bool background;
        QString refusal; // empty: taken
        QString storedName;
    };
    // Rows with a refusal text must be turned away; the others are taken. One byte over
    // maxPictureBytes is refused, while exactly the limit is taken. An upper-case name is stored
    // with a lower-case extension, and a name with no dot gets ".img". The background flag
    // switches the stored prefix from logo_ to background_.
    const Pick picks[] = {
        {"one byte over 2 MiB", file(u"big.png"_s, maxPictureBytes + 1), false, pictureTooLargeText(), {}},
        {"not a picture", file(u"notes.png"_s, 300, false), false, notAnImageText(), {}},
        {"exactly 2 MiB, upper-case name", file(u"LOGO.PNG"_s, maxPictureBytes), false, {},
         u"logo_"_s + QString::number(ms) + u".png"_s},
        {"no dot in the name", file(u"wallpaper"_s, 500), true, {}, u"background_"_s + QString::number(ms) + u".img"_s},
    };
    for (const Pick &p : picks) {
        SCOPED_TRACE(p.name);
        // Hiding the snack first means any message found afterwards came from this pick.
        ui_kit::AppSnack::instance().hide();
        const CardSheetSettings before = design();
        pick(p.file, p.background);
        // A refused pick shows the exact refusal text and leaves the design as it was.
        if (!p.refusal.isEmpty()) {
            EXPECT_EQ(snack(), p.refusal);
            EXPECT_EQ(design(), before);
            continue;
        }
        // A taken pick lands in the images folder under the expected name, sets the matching flag
        // and is stored.
        const QString path = p.background ? design().backgroundImagePath : design().logoImagePath;
        EXPECT_EQ(path, imagesDir() + u"/"_s + p.storedName);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(p.background ? design().hasBackgroundImage : design().hasLogoImage);
        EXPECT_EQ(storedDesign(), design());
    }
    // The model hands back the background file's 500 bytes, padding included.
    EXPECT_EQ(model->backgroundImage().toByteArray().size(), 500);

    // Removing a picture no batch names deletes its file.
    const QString background = design().backgroundImagePath;
    model->removePicture(true);
    settle();
    EXPECT_FALSE(design().hasBackgroundImage);
    EXPECT_FALSE(QFile::exists(background));
    EXPECT_FALSE(model->backgroundImage().isValid());
    // Only the logo file is left. This also shows that the refused picks wrote nothing to the
    // folder.
    EXPECT_EQ(images(), QStringList{u"logo_"_s + QString::number(ms) + u".png"_s});
}

// The stored design names the first picture while its write of the second fails: the first
// file stays, and the failure is told.
TEST_F(DesignStepTest, AFailedDesignWriteKeepsThePreviousPictureAndSaysSo) {
    open();
    pick(file(u"first.png"_s, 200));
    const QString first = design().logoImagePath;
    ASSERT_TRUE(QFile::exists(first));
    // Triggers on both INSERT and UPDATE abort any write of the design row, so the second pick's
    // store fails whichever statement the store uses.
    for (const char *when : {"INSERT", "UPDATE"}) {
        run(u"CREATE TRIGGER refuse_design_"_s + QLatin1StringView(when) + u" BEFORE "_s +
            QLatin1StringView(when) + u" ON settings WHEN NEW.key = '"_s + settingsKey +
            u"' BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    }
    // The clock moves on so that the second picture's name, built from milliseconds, differs from
    // the first.
    clock->advance(std::chrono::milliseconds(5));
    ui_kit::AppSnack::instance().hide();
    pick(file(u"second.png"_s, 300));
    // The live design already names the second file, but the stored design still names the first.
    // So the first file must survive, and an error-kind snack must report the failed write.
    EXPECT_TRUE(QFile::exists(first)) << "the stored design still names it";
    EXPECT_EQ(storedDesign().logoImagePath, first);
    EXPECT_NE(design().logoImagePath, first);
    EXPECT_FALSE(snack().isEmpty());
    EXPECT_EQ(ui_kit::AppSnack::instance().kind(), ui_kit::SnackKind::Error);
}

TEST_F(DesignStepTest, TheLogoChipSwitchesOnOnlyWithALogo) {
    open();
    // Reads one field's entry from fieldStates as a map. Its "enabled" entry tells whether the
    // chip can be toggled.
    auto chip = [this](const QString &name) { return model->fieldStates().value(name).toMap(); };
    EXPECT_FALSE(chip(u"logo"_s)[u"enabled"_s].toBool());
    // With no logo picture, the chip is disabled and switching the logo on is ignored.
    model->setFieldPrinted(u"logo"_s, true);
    EXPECT_FALSE(design().has(CardField::logo));
    // showAllFields is not held back by the missing picture. Once the logo is printed, the chip is
    // enabled so it can be switched off.
    model->showAllFields();
    EXPECT_TRUE(design().has(CardField::logo)) << "show all prints every field";
    EXPECT_TRUE(chip(u"logo"_s)[u"enabled"_s].toBool()) << "a printed logo can always be switched off";
    model->setFieldPrinted(u"logo"_s, false);
    EXPECT_FALSE(design().has(CardField::logo));

    // With a logo picture, the field switches on normally and the upload-a-logo hint line is
    // absent.
    pick(file(u"logo.png"_s, 200));
    ASSERT_TRUE(design().hasLogoImage);
    model->setFieldPrinted(u"logo"_s, true);
    EXPECT_TRUE(design().has(CardField::logo));
    EXPECT_FALSE(model->hintLines().contains(u"«الشعار»: ارفع شعاراً من قسم الشكل أولاً"_s));

    // Removing the picture leaves the field printed but brings the hint line back.
    model->removePicture(false);
    settle();
    EXPECT_TRUE(design().has(CardField::logo)) << "removing the picture leaves the logo printed";
    EXPECT_TRUE(model->hintLines().contains(u"«الشعار»: ارفع شعاراً من قسم الشكل أولاً"_s));
}

TEST_F(DesignStepTest, CustomFieldsNeedTextBesideBlanks) {
    open();
    // A label or value that is blank after trimming, whether spaces or a tab, makes
    // canAddCustomField false. addCustomField then adds nothing.
    EXPECT_FALSE(model->canAddCustomField(u"   "_s, u"الخرطوم"_s));
    EXPECT_FALSE(model->canAddCustomField(u"الفرع"_s, u" \t"_s));
    EXPECT_TRUE(model->canAddCustomField(u" الفرع"_s, u"الخرطوم"_s));
    model->addCustomField(u"   "_s, u"الخرطوم"_s);
    EXPECT_TRUE(design().customFields.empty());
    model->addCustomField(u" الفرع  "_s, u"  الخرطوم"_s);
    // Keys are built from the clock's milliseconds, so moving the clock on by 1 ms gives the
    // second field a key different from the first.
    clock->advance(std::chrono::milliseconds(1));
    model->addCustomField(u"الهاتف"_s, u"0912"_s);
    ASSERT_EQ(model->customFields().size(), 2);
    // The list entry's text joins the trimmed label and value with ": ".
    EXPECT_EQ(model->customFields()[0].toMap()[u"text"_s], u"الفرع: الخرطوم"_s);
    EXPECT_EQ(design().customFields[1].label, u"الهاتف"_s) << "added after the existing ones";
}

TEST_F(DesignStepTest, TheIdentityBecomesTheDefaultExceptForAGuest) {
    open();
    // Name, phone and currency are typed with surrounding spaces. They are expected to be stored
    // trimmed under network.name, network.phone and finance.currency, after a confirmation snack.
    model->setNetworkName(u"  شبكة النور "_s);
    model->setSupportPhone(u" 0912345678"_s);
    model->setCurrency(u"$ "_s);
    model->saveIdentityAsDefault();
    // The save finishes asynchronously, so the test waits for the model to settle before reading
    // the store.
    settle();
    EXPECT_EQ(snack(), u"تم اعتماد هوية الشبكة كافتراضية لكل الكروت"_s);
    EXPECT_EQ(test::waitFor(store()->get(u"network.name"_s)), std::optional<QString>(u"شبكة النور"_s));
    EXPECT_EQ(test::waitFor(store()->get(u"network.phone"_s)), std::optional<QString>(u"0912345678"_s));
    EXPECT_EQ(test::waitFor(store()->get(u"finance.currency"_s)), std::optional<QString>(u"$"_s));
}

TEST_F(DesignStepTest, AGuestsIdentityIsRefusedWithThePrompt) {
    // The guest account is signed in before open(), so the model starts with it.
    account->signInAsGuest();
    open();
    std::vector<QString> announced;
    // The listener handle is held for the whole test, and each blocked action name it receives is
    // collected.
    auto listening = security::BlockedActions::listen([&](const QString &action) { announced.push_back(action); });
    // Takes a snapshot of every settings row, compared after the save to show that nothing was
    // written.
    const QStringList before = rows(u"SELECT key, value FROM settings ORDER BY key"_s);
    ui_kit::AppSnack::instance().hide();
    model->setNetworkName(u"Guest Net"_s);
    model->saveIdentityAsDefault();
    settle();
    // The refusal goes out through BlockedActions rather than the snack, and neither settings nor
    // router_settings gain rows.
    ASSERT_TRUE(test::waitUntil([&] { return !announced.empty(); })) << "the account layer offers to sign up";
    EXPECT_FALSE(ui_kit::AppSnack::instance().visible()) << "no confirmation";
    EXPECT_EQ(rows(u"SELECT key, value FROM settings ORDER BY key"_s), before);
    EXPECT_TRUE(rows(u"SELECT * FROM router_settings"_s).isEmpty());
    // Only the default is refused; the design itself still takes the edit.
    EXPECT_EQ(design().networkName, u"Guest Net"_s) << "the design itself stays editable";
}

} // namespace
