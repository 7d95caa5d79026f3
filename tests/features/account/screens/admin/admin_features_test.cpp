// The feature switches tab on the local back end: a toggle writes the whole map into
// config/app of the real file, keeps keys it does not know, holds every switch while it writes,
// and the switch reaches the rest of the application at the configuration's next read: the QR
// switch of the studio's design step and the QR codes on a printed sheet.

#include "admin_fixture.h"
#include "core/cloud/account_state.h"
#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "domain/cards/cards_providers.h"
#include "engines/export/export_engine.h"
#include "engines/export/export_providers.h"
#include "engines/support/engine_test_support.h"
#include "features/account/screens/admin/admin_features_controller.h"
#include "features/print_studio/design_step_model.h"
#include "features/print_studio/print_studio_controller.h"

using namespace tavix;
using namespace tavix::account::admin;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Every test starts with the owner signed up and the app configuration loaded.
class FeaturesTab : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        signUpOwner();
        ASSERT_TRUE(test::waitUntil([&] { return read(cloud::appConfigProvider).loaded; }));
    }
    // Reads the boolean straight from the stored JSON, where json_extract yields "1" for true. The
    // key is spliced into the JSON path, so it must be a plain identifier.
    bool stored(const QString &key) {
        return sqlite(u"SELECT json_extract(fields, '$.features.mapValue.fields.%1.booleanValue') "
                      u"FROM store_documents WHERE path = 'config/app'"_s.arg(key)) == u"1"_s;
    }
    bool readBack(const QString &key) {
        // Sixty seconds lets the configuration poll run. The wait only succeeds once the feature
        // reads true, so readBack cannot confirm a switch turned off.
        clock->advance(60s); // the configuration's poll
        return test::waitUntil([&] { return read(cloud::appConfigProvider).feature(key); });
    }
};

TEST_F(FeaturesTab, AToggleWritesTheWholeMapAndKeepsKeysItDoesNotKnow) {
    // Seeds config/app with an unknown boolean switch, a non-boolean entry named old, and an
    // unrelated top-level field.
    put(u"config/app"_s,
        {{u"features"_s, cloud::DocumentFields{{u"legacy_switch"_s, true}, {u"old"_s, u"yes"_s}}},
         {u"announcement"_s, u"تبقى"_s}});
    poll();
    AdminFeaturesController tab(*container);
    ASSERT_TRUE(test::waitUntil([&] { return read(cloud::appConfigProvider).feature(u"legacy_switch"_s); }));
    // The tab lists 17 switches, and qr_card comes first.
    ASSERT_EQ(tab.rows().size(), 17);
    EXPECT_EQ(tab.rows().first().toMap().value(u"key"_s).toString(), u"qr_card"_s);

    test::waitFor(tab.runToggle(u"push"_s, true));
    EXPECT_EQ(shown(), u"تم تشغيل الميزة"_s);
    // The whole features map is written back: legacy_switch stays true, the non-boolean old
    // becomes false, and push is added. The announcement field outside the map is left alone.
    EXPECT_EQ(doc(u"config/app"_s).fields.value(u"features"_s),
              cloud::DocumentValue(
                  cloud::DocumentFields{{u"legacy_switch"_s, true}, {u"old"_s, false}, {u"push"_s, true}}));
    EXPECT_EQ(doc(u"config/app"_s).fields.value(u"announcement"_s).string(), u"تبقى"_s);
    ASSERT_TRUE(test::waitUntil([&] { return read(cloud::appConfigProvider).feature(u"push"_s); }));
    test::waitFor(tab.runToggle(u"push"_s, false));
    EXPECT_EQ(shown(), u"تم إيقاف الميزة"_s);
    // Turning a switch off stores false rather than removing the key.
    EXPECT_EQ(sqlite(u"SELECT json_extract(fields, '$.features.mapValue.fields.push.booleanValue') FROM "
                     u"store_documents WHERE path = 'config/app'"_s),
              u"0"_s)
        << "turned off, the key stays with false";
}

TEST_F(FeaturesTab, EverySwitchWaitsWhileAWriteRuns) {
    AdminFeaturesController tab(*container);
    int told = 0;
    QObject::connect(&tab, &AdminTabController::changed, [&] { ++told; });
    // hold keeps writes in the store from completing, and waiting counts the writes being held.
    store->hold = true;
    tab.toggle(u"qr_card"_s, true);
    ASSERT_TRUE(test::waitUntil([&] { return store->waiting == 1; }));
    EXPECT_TRUE(tab.writing());
    EXPECT_EQ(tab.writingKey(), u"qr_card"_s);
    // While its write is held, the row still shows the stored value, not the requested one.
    EXPECT_FALSE(tab.rows().first().toMap().value(u"on"_s).toBool()) << "the row shows the stored value";
    tab.toggle(u"pos_mode"_s, true);
    // A condition that never holds just runs the event loop for 100 ms, giving the second toggle
    // time to reach the store.
    test::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(store->waiting, 1) << "a second switch does nothing meanwhile";
    // Releasing lets the held write finish. Only the first switch is stored, so the second toggle
    // was dropped rather than queued.
    store->release();
    ASSERT_TRUE(test::waitUntil([&] { return !tab.writing(); }));
    EXPECT_GT(told, 0);
    EXPECT_TRUE(stored(u"qr_card"_s));
    EXPECT_FALSE(stored(u"pos_mode"_s));
}

TEST_F(FeaturesTab, TheOtherSwitchesReadBackThroughTheConfiguration) {
    AdminFeaturesController tab(*container);
    // Each of these switches starts off, is stored after one toggle, and reads back through the
    // configuration after a poll.
    for (const QString key :
         {u"card_themes"_s, u"app_lock"_s, u"pos_mode"_s, u"fraud_detection"_s, u"rate_app"_s}) {
        EXPECT_FALSE(read(cloud::appConfigProvider).feature(key)) << key.toStdString();
        test::waitFor(tab.runToggle(key, true));
        EXPECT_TRUE(stored(key)) << key.toStdString();
        EXPECT_TRUE(readBack(key)) << key.toStdString();
    }
}

// The studio over the same container: its design step and the sheet of one batch.
class QrReachesTheStudio : public FeaturesTab {
protected:
    // The studio and the tab share one container: the packaged data directory, a media store under
    // scratch, the active router, an initialised studio and one batch of four cards.
    void SetUp() override {
        FeaturesTab::SetUp();
        test::usePackagedDataDirectory();
        media = media::MediaStore::create(test::scratchDir() + u"/data"_s);
        container->overrideWithValue(media::mediaStoreProvider, media);
        future(routers::activeRouterIdProvider);
        studio = read(studio::printStudioProvider);
        test::waitFor(studio->initialized());
        insertBatch();
    }
    void insertBatch() {
        cards::CardBatch b;
        b.id = u"B20260307-001"_s;
        b.routerId = u"r1"_s;
        b.createdAt = clock->now();
        b.profile = u"1h"_s;
        b.templateId = u"classic"_s;
        // The batch's settings ask for QR codes, so whether a code appears on the sheet depends on
        // the feature switch alone.
        b.settingsJson = templates::CardSheetSettings()
                             .copyWith({.networkName = u"Cafe Net"_s, .qrCard = true})
                             .toJsonString();
        QList<cards::HotspotCard> list;
        for (int i = 1; i <= 4; ++i) {
            cards::HotspotCard c;
            c.serial = i;
            // Card ids are zero-padded to six digits, for example MO-000001.
            c.id = u"MO-%1"_s.arg(i, 6, 10, QChar(u'0'));
            c.batchId = b.id;
            c.username = u"user%1"_s.arg(i);
            c.password = u"p"_s;
            c.profile = b.profile;
            c.createdAt = b.createdAt;
            c.updatedAt = b.createdAt;
            list << c;
        }
        std::shared_ptr<cards::CardsRepository> repo = read(cards::cardsRepositoryProvider);
        // The batch and its cards are inserted in one database transaction.
        test::waitFor(db()->transaction([&](db::Transaction txn) -> QCoro::Task<> {
            co_await repo->insertBatchWithCards(b, list, txn);
        }));
    }
    QString firstCode() {
        // Building the PDF may take up to 120 seconds. The QR text is read from a fixed region of
        // the first page and is empty when no code is found there.
        const exports::PdfExportResult sheet =
            test::waitFor(read(exports::exportEngineProvider)->buildForBatch(u"B20260307-001"_s), 120s);
        return test::PdfFile(sheet.bytes).qrText(1, 600, QRectF(297, 0, 298, 300));
    }

    std::shared_ptr<media::MediaStore> media;
    std::shared_ptr<studio::PrintStudioController> studio;
};

TEST_F(QrReachesTheStudio, TheQrSwitchOfTheTabShowsInTheDesignStepAndOnTheSheet) {
    studio::DesignStepModel design(*container);
    // Before the switch is turned on, the design step hides the QR switch and the sheet carries no
    // code.
    EXPECT_FALSE(design.qrSwitchShown());
    EXPECT_TRUE(firstCode().isEmpty());

    AdminFeaturesController tab(*container);
    test::waitFor(tab.runToggle(u"qr_card"_s, true));
    EXPECT_TRUE(stored(u"qr_card"_s)) << "sqlite3 reads it from the local back end's file";
    ASSERT_TRUE(readBack(u"qr_card"_s));
    EXPECT_TRUE(design.qrSwitchShown());
    EXPECT_FALSE(firstCode().isEmpty()) << "zbarimg reads the first card's code";

    test::waitFor(tab.runToggle(u"qr_card"_s, false));
    // After turning the switch off, the clock is advanced for the next poll. The wait holds until
    // the design step hides the switch again, and then the sheet must carry no code.
    clock->advance(60s);
    ASSERT_TRUE(test::waitUntil([&] { return !design.qrSwitchShown(); }));
    EXPECT_TRUE(firstCode().isEmpty());
}

} // namespace
