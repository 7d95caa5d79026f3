#include "ui/theme/theme.h"
#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "domain/cards/cards_providers.h"
#include "engines/export/export_providers.h"
#include "features/vault/export_commands_controller.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"
#include "test_export_platform.h"
#include "ui/kit/snack.h"
#include "ui/theme/theme_mode.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::vault;
using namespace Qt::StringLiterals;
using tavix::test::TestPlatform;

namespace {

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class MemoryThemeStore : public theme::ThemeModeStore {
public:
    QCoro::Task<theme::ThemeMode> load() override { co_return theme::ThemeMode::Light; }
    QCoro::Task<> save(theme::ThemeMode) override { co_return; }
};

class ExportCommandsSheetTest : public tavix::test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        account->signInAsOperator();
        container->overrideWithValue(media::mediaStoreProvider, media::MediaStore::create(dir.filePath(u"media"_s)));
        platform->folder = dir.path();
        container->overrideWithValue(exports::exportPlatformProvider, std::shared_ptr<exports::ExportPlatform>(platform));
        future(routers::activeRouterIdProvider);
        run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, router_id, "
            u"limit_uptime) VALUES('B20261215-001', 0, 250, '1h', 'classic', '{}', 'r1', '1h')"_s);
        std::vector<db::SqlArgs> cards;
        for (int i = 1; i <= 250; ++i) {
            cards.push_back({u"MO-"_s + QString::number(i).rightJustified(6, u'0'), i, u"u"_s + QString::number(i)});
        }
        test::waitFor(db()->executeMany(
            u"INSERT INTO cards(id, serial, batch_id, username, password, profile, status, created_at, updated_at) "
            u"VALUES(?, ?, 'B20261215-001', ?, 'pw', '1h', 'printed', 0, 0)"_s,
            cards));

        screen = std::make_unique<test::ScreenView>(*container);
        QFile host(dir.filePath(u"Host.qml"_s));
        host.open(QIODevice::WriteOnly);
        host.write("import QtQuick\nimport Tavix.UiKit\nRectangle { color: \"#808080\"; SnackHost { } }\n");
        host.close();
        screen->load(QUrl::fromLocalFile(host.fileName()).toString().toUtf8().constData(), QSize(720, 900));
        screen->view->show();
    }
    void TearDown() override {
        screen.reset();
        ContainerTest::TearDown();
    }

    // Opens the sheet for the stored batch; the task ends when the sheet closes.
    QCoro::Task<bool> open(std::optional<QList<cards::HotspotCard>> cards = std::nullopt) {
        const std::optional<cards::CardBatch> batch =
            test::waitFor(read(cards::cardsRepositoryProvider)->getBatch(u"B20261215-001"_s));
        QCoro::Task<bool> shown = showExportCommandsSheet(screen->view->rootObject(), *batch, cards);
        sheet = screen->view->rootObject()->findChild<ExportCommandsController *>(u"controller"_s);
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return sheet && !sheet->busy() && (sheet->hasScript() || !sheet->error().isEmpty()); }));
        return shown;
    }
    void settle() { test::waitUntil([&] { return !sheet->busy(); }); }
    QObject *drawer() { return screen->find<QObject>("exportCommandsSheet"); }
    bool close(QCoro::Task<bool> shown) {
        EXPECT_TRUE(QMetaObject::invokeMethod(drawer(), "close"));
        return test::waitFor(std::move(shown));
    }
    QStringList exports() {
        return rows(u"SELECT details_json FROM audit_log WHERE action = 'batch.exported'"_s);
    }
    QQuickItem *item(const char *name) {
        return drawer()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    void shot(const QString &name) {
        const QString folder = qEnvironmentVariable("TAVIX_SHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        auto modes = std::make_shared<theme::ThemeModeController>(std::make_shared<MemoryThemeStore>());
        theme::Theme::instance().useModeController(modes);
        for (const auto mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
            spawn(modes->set(mode), u"sheet shot theme"_s);
            pause(800);
            screen->view->grabWindow().save(QDir(folder).filePath(
                name + (mode == theme::ThemeMode::Dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<TestPlatform> platform = std::make_shared<TestPlatform>();
    std::unique_ptr<test::ScreenView> screen;
    QPointer<ExportCommandsController> sheet;
};

TEST_F(ExportCommandsSheetTest, SavingASplitScriptWritesEveryPartBesideTheFirst) {
    QCoro::Task<bool> shown = open();
    EXPECT_EQ(sheet->partCount(), 1);
    EXPECT_EQ(sheet->saveLabel(), u"حفظ .rsc"_s);
    shot(u"export-commands-one"_s);

    sheet->setSplit(true);
    settle();
    EXPECT_EQ(sheet->partCount(), 3);
    EXPECT_EQ(sheet->saveLabel(), u"حفظ 3 ملف"_s);
    EXPECT_EQ(sheet->pills(), (QStringList{u"250 سطر أمر"_s, u"3 ملف/جزء"_s, u"احتساب الزمن: "_s +
                                              card_time_mode::label(CardTimeMode::Usage),
                                          u"1h_001_part01.rsc"_s}));
    shot(u"export-commands-split"_s);
    sheet->togglePreview();
    shot(u"export-commands-preview"_s);

    sheet->save();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->exported(); }));
    for (const QString &name : {u"1h_001_part01.rsc"_s, u"1h_001_part02.rsc"_s, u"1h_001_part03.rsc"_s}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("# Tavix Pro - MikroTik hotspot users\n"));
        EXPECT_TRUE(bytes.endsWith("\n"));
        EXPECT_FALSE(bytes.endsWith("\n\n"));
    }
    EXPECT_EQ(ui_kit::AppSnack::instance().message(),
              u"حُفظت 3 ملفات، أولها: "_s + dir.filePath(u"1h_001_part01.rsc"_s));

    // Read back from the file itself, as another program would.
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {db()->path(), u"SELECT commands_exported_at IS NOT NULL FROM batches; "
                                              u"SELECT details_json FROM audit_log WHERE action = 'batch.exported';"_s});
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()),
              u"1\n{\"cards\":250,\"channel\":\"save\",\"kind\":\"router_commands\",\"parts\":3}\n"_s);
    EXPECT_TRUE(close(std::move(shown)));
}

TEST_F(ExportCommandsSheetTest, CopyPutsEveryPartOnTheClipboard) {
    QCoro::Task<bool> shown = open();
    sheet->setSplit(true);
    settle();
    sheet->copy();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->exported(); }));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, sheet->script()->text());
    EXPECT_EQ(copied.count(u"# Tavix Pro - MikroTik hotspot users"_s), 3);
    EXPECT_EQ(ui_kit::AppSnack::instance().message(), u"نُسخت كل الأجزاء (3) — الصقها جزءاً جزءاً"_s);
    EXPECT_EQ(exports(), QStringList{u"{\"cards\":250,\"channel\":\"copy\",\"kind\":\"router_commands\",\"parts\":3}"_s});
    EXPECT_TRUE(close(std::move(shown)));
}

TEST_F(ExportCommandsSheetTest, ACancelledSaveOrADismissedShareRecordsNothing) {
    QCoro::Task<bool> shown = open();
    platform->cancelSave = true;
    platform->shareAnswer = exports::ShareOutcome::Status::dismissed;
    ui_kit::AppSnack::instance().hide();
    sheet->save();
    sheet->share();
    ASSERT_TRUE(test::waitUntil([&] { return platform->shared.size() == 1; }));
    pause(200);
    EXPECT_TRUE(exports().isEmpty());
    EXPECT_EQ(rows(u"SELECT commands_exported_at FROM batches"_s), QStringList{u"NULL"_s});
    EXPECT_FALSE(ui_kit::AppSnack::instance().visible());
    EXPECT_FALSE(close(std::move(shown)));
}

TEST_F(ExportCommandsSheetTest, ABatchWithoutLiveCardsShowsTheErrorCard) {
    run(u"UPDATE cards SET status = 'used'"_s);
    QCoro::Task<bool> shown = open();
    EXPECT_EQ(sheet->error(), u"لا توجد كروت صالحة للتصدير في الدفعة B20261215-001"_s);
    EXPECT_TRUE(item("errorCard")->isVisible());
    EXPECT_FALSE(item("summary")->isVisible());
    EXPECT_FALSE(sheet->canAct());
    shot(u"export-commands-error"_s);
    EXPECT_FALSE(close(std::move(shown)));
}

TEST_F(ExportCommandsSheetTest, CardsInMemoryAreExportedAsGiven) {
    QList<cards::HotspotCard> cards = test::waitFor(read(cards::cardsRepositoryProvider)->cardsOfBatch(u"B20261215-001"_s));
    cards = cards.mid(0, 3);
    QCoro::Task<bool> shown = open(cards);
    EXPECT_EQ(sheet->script()->cardCount, 3);
    EXPECT_EQ(sheet->headline(), isolated(u"B20261215-001"_s) + u" • 3 كارت • الباقة "_s + isolated(u"1h"_s));
    sheet->setIncludeProfileLine(true);
    settle();
    EXPECT_EQ(sheet->script()->commandLines(), 4);
    EXPECT_FALSE(close(std::move(shown)));
}

} // namespace
