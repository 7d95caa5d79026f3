// The studio controller on a real database file: what it restores, what it stores and when,
// its images, its preview cards and the generation flow through the real engines.

#include "studio_fixture.h"

#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "core/security/emergency_lock.h"
#include "core/settings/app_preferences.h"
#include "core/settings/settings_store.h"
#include "domain/cards/cards_providers.h"
#include "engines/export/export_providers.h"
#include "engines/support/engine_test_support.h"
#include "features/print_studio/print_studio_controller.h"
#include "features/print_studio/print_studio_view.h"
#include "features/print_studio/studio_screen_rules.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "support/container_fixture.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::studio;
using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

// Params and design are stored under separate keys. The params row is written only after a
// generation; the design row is written after design edits.
const QString paramsKey = u"studio.last_params.v1"_s;
const QString settingsKey = u"studio.last_settings.v2"_s;

// Adds helpers for stored rows, the images folder, params edits, generation and batch columns to
// the studio fixture.
class PrintStudioControllerTest : public test::StudioTest {
protected:
    // Reads the row as it stands. Callers that need the latest write first wait on settingsWritten
    // or on an awaited call.
    templates::CardSheetSettings storedDesign() {
        return templates::CardSheetSettings::fromJsonString(stored(settingsKey).value_or(QString()));
    }
    QStringList images() {
        return QDir(test::waitFor(media->root()) + u"/images"_s).entryList(QDir::Files);
    }
    QString saveImage(const QString &name) {
        return test::waitFor(media->saveImage(name, QByteArray("png-bytes"), u"png"_s));
    }
    void setParams(const std::function<void(GenerationParams &)> &edit) {
        // updateParams takes a function from the old params to the new ones; this wraps an
        // in-place edit into that form.
        studio->updateParams([edit](GenerationParams p) {
            edit(p);
            return p;
        });
    }
    // Generation runs through the real engines, hence the 60-second wait.
    std::optional<batch::BatchResult> generate() { return test::waitFor(studio->generate(), seconds(60)); }
    // The column name is pasted into the SQL while the id is bound as a parameter, so only fixed
    // column names are passed in.
    QString batchColumn(const QString &id, const QString &column) {
        return test::waitFor(db()->queryValue(u"SELECT "_s + column + u" FROM batches WHERE id = ?"_s, {id}))
            .toString();
    }
};

TEST_F(PrintStudioControllerTest, WithoutStoredParamsTheRoutersDefaultTimeModeApplies) {
    // The preference is set before open() because it applies only when no params were stored.
    test::waitFor(read(settings::appPreferencesProvider)->setDefaultTimeMode(CardTimeMode::Continuous));
    open();
    GenerationParams expected;
    expected.timeMode = CardTimeMode::Continuous;
    EXPECT_EQ(state().params, expected);
    EXPECT_TRUE(state().initialized);
    EXPECT_EQ(state().settings.templateId, u"classic"_s);
}

TEST_F(PrintStudioControllerTest, RestoresStoredParamsAndDesignOverTheIdentity) {
    test::waitFor(read(settings::appPreferencesProvider)->setDefaultTimeMode(CardTimeMode::Continuous));
    GenerationParams params;
    params.count = 250;
    params.profile = u"1h"_s;
    put(paramsKey, params.toJson());
    templates::CardSheetSettings design;
    design.templateId = u"ticket"_s;
    design.networkName = u"Cafe Net"_s;
    design.supportPhone = u"0912"_s;
    design.currency = u"$"_s;
    design.hasLogoImage = true;
    // No file is written at this path. The restore is therefore expected to drop the logo flag and
    // hold no image, while keeping the path itself.
    design.logoImagePath = test::waitFor(media->root()) + u"/images/logo_1.png"_s; // never written
    put(settingsKey, design.toJsonString());
    put(u"network.phone"_s, u"0999"_s);
    put(u"router.host"_s, u"10.0.0.1:8728"_s);

    open();
    EXPECT_EQ(state().params, params) << "stored params keep their own time mode";
    const templates::CardSheetSettings &s = state().settings;
    // The identity has no name, so the stored name stays. The identity's phone 0999 replaces 0912,
    // the currency is taken from the identity, and the login gateway is the router host without
    // its port.
    EXPECT_EQ(s.networkName, u"Cafe Net"_s) << "an empty identity name keeps the stored one";
    EXPECT_EQ(s.supportPhone, u"0999"_s);
    EXPECT_EQ(s.currency, u"ج"_s) << "the currency always follows the identity";
    EXPECT_EQ(s.loginGateway, u"10.0.0.1"_s);
    EXPECT_FALSE(s.hasLogoImage);
    EXPECT_EQ(s.logoImagePath, design.logoImagePath);
    EXPECT_FALSE(state().logoImage);
}

TEST_F(PrintStudioControllerTest, UnreadableStoredStateFallsBackToTheDefaults) {
    // A JSON array is not an object, and the design text is not JSON, so both fall back to the
    // defaults.
    put(paramsKey, u"[1, 2]"_s);
    put(settingsKey, u"{not json"_s);
    open();
    EXPECT_EQ(state().params, GenerationParams());
    EXPECT_EQ(state().settings.templateId, u"classic"_s);
}

TEST_F(PrintStudioControllerTest, ChangesDuringRestoreGoOnTopOfTheStoredDesign) {
    templates::CardSheetSettings design;
    design.templateId = u"ticket"_s;
    design.networkName = u"Cafe Net"_s;
    put(settingsKey, design.toJsonString());

    // The controller is read without open(), so the edits below arrive before restoring finishes.
    studio = read(printStudioProvider);
    ASSERT_FALSE(studio->state().initialized);
    studio->setQrCard(true);
    setParams([](GenerationParams &p) { p.count = 42; });
    // After the restore, the stored template and name are kept, with the QR switch and the count
    // applied on top. The design row is written, but the params row is not.
    test::waitFor(studio->initialized());
    test::waitFor(studio->settingsWritten());

    EXPECT_EQ(state().settings.templateId, u"ticket"_s);
    EXPECT_EQ(state().settings.networkName, u"Cafe Net"_s);
    EXPECT_TRUE(state().settings.qrCard);
    EXPECT_EQ(state().params.count, 42);
    const templates::CardSheetSettings written = storedDesign();
    EXPECT_EQ(written.templateId, u"ticket"_s);
    EXPECT_TRUE(written.qrCard);
    EXPECT_FALSE(stored(paramsKey)) << "params are not written on an edit";
}

TEST_F(PrintStudioControllerTest, ABurstOfDesignChangesStoresTheLast) {
    open();
    // Eight layout edits in a row, then an unknown template id. The stored design must end with
    // eight columns, ignore the unknown id and match the live design.
    for (int columns = 1; columns <= 8; ++columns) {
        studio->updateLayout([columns](layout::PageLayoutSpec l) {
            l.columns = columns;
            return l;
        });
    }
    studio->selectTemplate(u"no-such-template"_s);
    test::waitFor(studio->settingsWritten());
    const templates::CardSheetSettings written = storedDesign();
    EXPECT_EQ(written.layout.columns, 8);
    EXPECT_EQ(written.templateId, u"classic"_s);
    EXPECT_EQ(written, state().settings);
}

TEST_F(PrintStudioControllerTest, PreviewCardsFollowTheParams) {
    open();
    // The prefix "A" plus 4 characters gives five-character usernames, separate mode gives 3-digit
    // passwords, and 120 minutes shows as 2 hours. The fixed usernames and ids show that the
    // preview is deterministic for given params.
    setParams([](GenerationParams &p) {
        p.prefix = u"A"_s;
        p.usernameLength = 4;
        p.codeMode = batch::CardCodeMode::separate;
        p.passwordLength = 3;
        p.timeAmount = 120;
        p.timeUnit = cards::CardTimeUnit::Minutes;
    });
    const QList<cards::HotspotCard> preview = studio->previewCards(2);
    ASSERT_EQ(preview.size(), 2);
    EXPECT_EQ(preview[0].username, u"A0369"_s);
    EXPECT_EQ(preview[1].username, u"A7036"_s);
    EXPECT_EQ(preview[0].password, u"074"_s);
    EXPECT_EQ(preview[1].password, u"529"_s);
    EXPECT_EQ(preview[1].id, u"MO-000002"_s);
    EXPECT_EQ(preview[0].batchId, u"B20260307-001"_s);
    EXPECT_EQ(preview[0].timeLimit, u"2 ساعة"_s);

    // In usernameOnly mode the preview passwords are empty.
    setParams([](GenerationParams &p) { p.codeMode = batch::CardCodeMode::usernameOnly; });
    EXPECT_EQ(studio->previewCards(1)[0].password, QString());

    // A requested page is clamped to the last one: index 0 while 100 cards fit on one page, and 2
    // for 250 cards.
    studio->setPreviewPage(5);
    EXPECT_EQ(state().previewPage, 0) << "100 cards fill one page";
    setParams([](GenerationParams &p) { p.count = 250; });
    studio->setPreviewPage(5);
    EXPECT_EQ(state().previewPage, 2);
}

TEST_F(PrintStudioControllerTest, AGuestWritesNothing) {
    // Edits still change the live state, with the logo bytes held in memory without a path. Yet no
    // studio.* rows or image files appear, and saveIdentityAsDefault throws.
    account->signInAsGuest();
    open();
    studio->setQrCard(true);
    test::waitFor(studio->setLogo(QByteArray("logo"), u"png"_s));
    test::waitFor(studio->setTimeMode(CardTimeMode::Continuous));
    studio->clearResult();
    test::waitFor(studio->settingsWritten());
    // Queued work is flushed before the rows are read, so a late write would show up.
    QCoreApplication::processEvents();

    EXPECT_TRUE(state().settings.qrCard);
    EXPECT_TRUE(state().settings.hasLogoImage);
    EXPECT_EQ(state().settings.logoImagePath, QString());
    EXPECT_EQ(state().logoImage, QByteArray("logo"));
    EXPECT_EQ(state().params.timeMode, CardTimeMode::Continuous);
    EXPECT_EQ(rows(u"SELECT key FROM settings WHERE key LIKE 'studio.%'"_s), QStringList());
    EXPECT_EQ(images(), QStringList());
    EXPECT_ANY_THROW(test::waitFor(studio->saveIdentityAsDefault()));
}

TEST_F(PrintStudioControllerTest, AReplacedLogoIsDeletedOnlyWhenNoBatchNamesIt) {
    open();
    // The awaited setLogo saves a logo_ file under the images folder and stores a design that
    // names it.
    test::waitFor(studio->setLogo(QByteArray("first"), u"png"_s));
    const QString first = state().settings.logoImagePath;
    ASSERT_TRUE(first.contains(u"/logo_"_s)) << first.toStdString();
    EXPECT_EQ(storedDesign().logoImagePath, first);

    // Names are built from clock milliseconds, so moving the clock 5 ms gives the second file a
    // different name.
    clock->advance(std::chrono::milliseconds(5));
    test::waitFor(studio->setLogo(QByteArray("second"), u"png"_s));
    const QString second = state().settings.logoImagePath;
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(first)) << "no batch named it";

    // A generated batch keeps the design, and so the second logo, in its settings.
    setParams([](GenerationParams &p) {
        p.count = 2;
        p.pushToRouter = false;
    });
    // The generated batch keeps the design. When the logo is then cleared, the second file must
    // stay, while the live design and its stored row drop the path.
    ASSERT_TRUE(generate());
    clock->advance(std::chrono::milliseconds(5));
    test::waitFor(studio->setLogo(std::nullopt));
    EXPECT_TRUE(QFile::exists(second)) << "the batch still names it";
    EXPECT_FALSE(state().settings.hasLogoImage);
    EXPECT_EQ(storedDesign().logoImagePath, QString());
}

TEST_F(PrintStudioControllerTest, GenerationWithoutPushSkipsTheRouterChecksAndStoresTheParams) {
    // No router host is configured, so the demo router is used and the enforcement check describes
    // demo mode.
    future(mikrotik::routerConfigProvider); // no host: the demo router
    open();
    const batch::ExpiryEnforcement demo = test::waitFor(studio->checkEnforcement());
    EXPECT_EQ(demo.description, u"الفصل: الوضع التجريبي — لا راوتر حقيقي"_s);

    // With pushToRouter false the router is skipped, so a profile the router lacks is still
    // accepted.
    setParams([](GenerationParams &p) {
        p.count = 3;
        p.profile = u"not-on-the-router"_s;
        p.pushToRouter = false;
    });
    const int vaultBefore = read(cards::vaultVersionProvider);
    // A second generation while the first runs is ignored.
    std::optional<StudioProgress> during;
    std::optional<QCoro::Task<std::optional<batch::BatchResult>>> second;
    // On the first progress state, a second generate is started while the first is still running.
    // during ensures only one extra call is made, and that call is expected to return nothing.
    const auto watching = QObject::connect(studio.get(), &PrintStudioController::stateChanged, studio.get(), [&] {
        if (state().progress && !during) {
            during = state().progress;
            second.emplace(studio->generate());
        }
    });
    const std::optional<batch::BatchResult> result = test::waitFor(studio->generate(), seconds(60));
    QObject::disconnect(watching);
    ASSERT_TRUE(during);
    EXPECT_EQ(during->step, u"بدء"_s);
    EXPECT_EQ(during->title, u"توليد الدفعة"_s);
    ASSERT_TRUE(second);
    EXPECT_FALSE(test::waitFor(std::move(*second)));
    ASSERT_TRUE(result) << state().error.value_or(QString()).toStdString();
    EXPECT_EQ(result->cards.size(), 3);
    EXPECT_FALSE(state().progress);
    EXPECT_FALSE(state().error);
    EXPECT_EQ(state().result->batch.id, result->batch.id);
    // One batch raises the vault version by exactly two.
    EXPECT_EQ(read(cards::vaultVersionProvider), vaultBefore + 2);
    // Queued events are processed and the write is awaited, so the params row written after
    // generation can be read back.
    QCoreApplication::processEvents();
    test::waitFor(studio->settingsWritten());
    const auto storedParams = stored(paramsKey);
    ASSERT_TRUE(storedParams);
    EXPECT_EQ(GenerationParams::fromJson(QJsonDocument::fromJson(storedParams->toUtf8()).object()), state().params);

    // The preview shows the batch's own cards now.
    EXPECT_EQ(studio->previewCards(5).size(), 3);
    // After generation the preview returns the batch's own cards: three, even when five are asked
    // for.
    EXPECT_EQ(studio->previewCards(1)[0].username, result->cards[0].username);
}

TEST_F(PrintStudioControllerTest, RefusalsSetTheErrorAndKeepTheResult) {
    open();
    setParams([](GenerationParams &p) {
        p.count = 2;
        p.pushToRouter = false;
    });
    const std::optional<batch::BatchResult> first = generate();
    ASSERT_TRUE(first);

    // The prefix "AB" plus length 8 makes 10 characters, over the 9 allowed, so generation is
    // refused with that error and the earlier result stays.
    setParams([](GenerationParams &p) { p.prefix = u"AB"_s; p.usernameLength = 8; });
    EXPECT_FALSE(generate());
    EXPECT_EQ(state().error.value_or(QString()), u"اسم المستخدم (البادئة + الطول) لا يتجاوز 9 خانات"_s);
    setParams([](GenerationParams &p) { p.prefix.clear(); });
    EXPECT_FALSE(state().error) << "an edit clears the error";

    // The audit record is written after the batch was saved; its failure tells where the batch is.
    run(u"CREATE TEMP TRIGGER audit_down BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'audit down'); END"_s);
    EXPECT_FALSE(generate());
    const QString error = state().error.value_or(QString());
    EXPECT_TRUE(error.startsWith(u"الدفعة B20260307-"_s)) << error.toStdString();
    EXPECT_TRUE(error.contains(u" محفوظة في المخزن لكن رفعها للراوتر لم يكتمل ("_s)) << error.toStdString();
    EXPECT_TRUE(error.endsWith(u") — أكمل الرفع من المخزن ← الدفعة ← مزامنة"_s)) << error.toStdString();
    EXPECT_FALSE(state().progress);
    ASSERT_TRUE(state().result);
    EXPECT_EQ(state().result->batch.id, first->batch.id);
    run(u"DROP TRIGGER audit_down"_s);

    // With the emergency lock set, generation is refused with an error and no progress is left
    // behind.
    test::waitFor(read(security::emergencyLockProvider)->lock(u"test"_s));
    EXPECT_FALSE(generate());
    EXPECT_TRUE(state().error.has_value());
    EXPECT_FALSE(state().progress);
}

TEST_F(PrintStudioControllerTest, TheCardSheetIsBuiltOnceUntilTheDesignChanges) {
    open();
    // With no generated batch, building is refused and the error asks to generate first.
    EXPECT_FALSE(test::waitFor(studio->buildPdf()));
    EXPECT_EQ(state().error.value_or(QString()), u"ولّد الكروت أولاً"_s);

    setParams([](GenerationParams &p) {
        p.count = 4;
        p.pushToRouter = false;
    });
    const std::optional<batch::BatchResult> result = generate();
    ASSERT_TRUE(result);
    const QString id = result->batch.id;
    // classic is already the template, so the batch row's template_id ends as classic whenever a
    // build writes it; the last check relies on this.
    studio->selectTemplate(u"classic"_s);

    const auto first = test::waitFor(studio->buildPdf(), seconds(120));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pageCount, 1);
    // Building writes the current design into the batch row, and four cards fit on one page.
    EXPECT_EQ(batchColumn(id, u"settings_json"_s), state().settings.toJsonString());
    EXPECT_FALSE(state().progress);

    // The second call hands back the cached sheet without touching the batch row.
    run(u"UPDATE batches SET template_id = 'marked' WHERE id = ?"_s, {id});
    const auto second = test::waitFor(studio->buildPdf(), seconds(120));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, first->bytes);
    EXPECT_EQ(batchColumn(id, u"template_id"_s), u"marked"_s);
    const auto third = test::waitFor(studio->buildPdf(), seconds(120));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->bytes, first->bytes) << "handing out the cached sheet keeps it";
    EXPECT_EQ(third->fileName, first->fileName);
    ASSERT_TRUE(state().pdf);
    EXPECT_EQ(state().pdf->bytes, first->bytes);

    // Any design change drops the cached sheet. buildPdf(true) then rebuilds and rewrites the row,
    // replacing the mark.
    studio->setQrCard(false);
    EXPECT_FALSE(state().pdf) << "a design change drops the sheet";
    ASSERT_TRUE(test::waitFor(studio->buildPdf(true), seconds(120)));
    EXPECT_EQ(batchColumn(id, u"template_id"_s), u"classic"_s);

    // Clearing the result drops both the result and the sheet.
    studio->clearResult();
    EXPECT_FALSE(state().result);
    EXPECT_FALSE(state().pdf);
}

TEST_F(PrintStudioControllerTest, PickingAProfileAppliesItsSavedDefaults) {
    open();
    router_scripts::ProfileAppConfig config;
    // 5400 s of validity becomes 90 minutes and the data limit is copied. Applying the defaults
    // raises defaultsRevision to 1.
    config.validity = 5400;
    config.dataGb = 2.0;
    studio->applyProfileDefaults(config);
    EXPECT_EQ(state().params.timeAmount, 90);
    EXPECT_EQ(state().params.timeUnit, cards::CardTimeUnit::Minutes);
    EXPECT_EQ(state().params.dataGb, 2.0);
    EXPECT_EQ(state().defaultsRevision, 1);

    // The typed name is trimmed and marked manual. It has no saved defaults, so the revision stays
    // at 1.
    studio->selectProfile(u"  2h "_s, true);
    EXPECT_EQ(state().params.profile, u"2h"_s);
    EXPECT_TRUE(state().profileManual);
    EXPECT_EQ(state().defaultsRevision, 1) << "a profile without saved defaults changes only the name";
    // A manual profile survives a sync whose list lacks it. Once it is selected without the manual
    // flag, a sync to a list without it switches to the list's first profile.
    studio->syncProfiles({u"1h"_s});
    EXPECT_EQ(state().params.profile, u"2h"_s) << "typed by hand";
    studio->selectProfile(u"2h"_s);
    studio->syncProfiles({u"1h"_s, u"3h"_s});
    EXPECT_EQ(state().params.profile, u"1h"_s);
}

} // namespace

// ---- the screen's access to the controller ---------------------------------------------------

TEST_F(PrintStudioControllerTest, ScreenFieldsReadTheirTexts) {
    open();
    // The view works over the same container, so its setters change the controller's params.
    PrintStudioView view(*container);
    // Arabic-Indic digits are read, and unreadable text becomes 0. 1001 is stored as typed, while
    // countError reports the 1000 limit.
    view.setCountText(u"٢٥٠"_s);
    EXPECT_EQ(state().params.count, 250) << "Arabic-Indic digits";
    view.setCountText(u"abc"_s);
    EXPECT_EQ(state().params.count, 0) << "unreadable text counts as 0";
    view.setCountText(u"1001"_s);
    EXPECT_EQ(state().params.count, 1001) << "stored as typed; the field shows the limit";
    EXPECT_EQ(view.countError(), u"الحد الأقصى 1000 كارت في الدفعة الواحدة"_s);

    const int days = int(cards::CardTimeUnit::Days);
    // setTimeText returns an error text, empty on success. "1:30" becomes 90 minutes and moves the
    // unit to minutes. "1:75" returns the time error and leaves the params alone. Empty text sets
    // zero in the given unit.
    EXPECT_EQ(view.setTimeText(u"1:30"_s, days), QString());
    EXPECT_EQ(state().params.timeAmount, 90);
    EXPECT_EQ(state().params.timeUnit, cards::CardTimeUnit::Minutes) << "the unit chip moves to minutes";
    EXPECT_EQ(view.setTimeText(u"1:75"_s, view.timeUnitIndex()), timeInputErrorText());
    EXPECT_EQ(state().params.timeAmount, 90) << "an unreadable time leaves the params";
    EXPECT_EQ(view.setTimeText(QString(), days), QString());
    EXPECT_EQ(state().params.timeAmount, 0);
    EXPECT_EQ(state().params.timeUnit, cards::CardTimeUnit::Days);

    // A 4-character prefix leaves 9 − 4 = 5 username characters, so the length drops from 9 to 5
    // and the maximum is 5.
    view.setPrefix(u"ABCD"_s);
    EXPECT_EQ(view.usernameLength(), 5);
    EXPECT_EQ(view.usernameLengthMax(), 5);
    view.setWindowText(u"٢٤"_s);
    EXPECT_EQ(state().params.windowAmount, 24);
}

TEST_F(PrintStudioControllerTest, TheSameErrorTwiceIsToldOnce) {
    open();
    PrintStudioView view(*container);
    QStringList told;
    // errorRaised texts are collected. Two generations with the same refused count give one
    // report. An edit clears the error, so the next refusal is reported again.
    QObject::connect(&view, &PrintStudioView::errorRaised, [&](const QString &text) { told << text; });
    setParams([](GenerationParams &p) { p.count = 0; });
    generate();
    generate();
    EXPECT_EQ(told.size(), 1);
    setParams([](GenerationParams &p) { p.count = 5000; }); // a change clears the error
    generate();
    EXPECT_EQ(told.size(), 2);
}
