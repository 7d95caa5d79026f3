/*
 * Drives ExportEngine over a temporary folder, a set clock and a test database, with the host
 * platform replaced. First comes a scripted fake that logs its calls, then the real printing and
 * sharing plug-ins answered by callbacks. Each test inserts one batch through the cards repository
 * and exports it by building, printing, saving, sharing or auto-saving. It then reads back the
 * batch's print status and count, the card statuses and the audit rows. SetUp calls the virtual
 * installPlatform before anything reads the engine, which is how the subclass swaps in the real
 * plug-ins.
 */
#include "core/cloud/app_config.h"
#include "core/routers/active_router.h"
#include "core/utils/platform_plugins.h"
#include "domain/cards/cards_providers.h"
#include "engines/export/export_engine.h"
#include "engines/export/export_providers.h"
#include "engines/support/engine_test_support.h"
#include "host/plugins/printing_qt.h"
#include "host/plugins/sharing_desktop.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix;
using namespace tavix::exports;
using tavix::cards::CardBatch;
using tavix::cards::HotspotCard;

namespace {

// The clock is set to kDay, so dated file names end in 20250301.
const QString kBatch = u"B20250301-004"_s;
const QDateTime kDay(QDate(2025, 3, 1), QTime(10, 0));

// The host's dialogs as a test wants them: a save dialog that writes where it is told, cancels
// or cannot open; a print and a share that answer as set.
class FakePlatform final : public ExportPlatform {
public:
    // writes stores the bytes in dialogFolder under the suggested name, cancels answers no path,
    // and fails throws as a dialog that cannot open.
    enum class Dialog { writes, cancels, fails };
    Dialog dialog = Dialog::writes;
    QString dialogFolder;
    std::optional<QString> downloads;
    bool printAnswer = true;
    ShareOutcome shareAnswer;
    // Each call appends a tagged line, so a test can compare the exact order of platform calls.
    QStringList calls;

    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes) override {
        calls << u"save:"_s + title + u':' + suggestedName;
        if (dialog == Dialog::fails) {
            throw AppException(u"no dialog"_s);
        }
        if (dialog == Dialog::cancels) {
            co_return std::nullopt;
        }
        const QString path = QDir(dialogFolder).filePath(suggestedName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        // The answer is a file URL, yet the tests expect the engine to report and record plain
        // paths.
        co_return QUrl::fromLocalFile(path).toString();
    }
    QCoro::Task<ShareOutcome> sharePdf(QByteArray, QString fileName, QString) override {
        calls << u"sharePdf:"_s + fileName;
        const ShareOutcome answer = shareAnswer; // co_return would move the member away
        co_return answer;
    }
    QCoro::Task<ShareOutcome> shareFiles(std::vector<SharedFile> files, QString, QString) override {
        for (const SharedFile &f : files) {
            calls << u"share:"_s + f.fileName + u':' + f.mimeType;
        }
        const ShareOutcome answer = shareAnswer;
        co_return answer;
    }
    QCoro::Task<bool> printPdf(QString documentName, PrintFormat initial,
                               std::function<QByteArray(QSizeF)> layout) override {
        calls << u"print:"_s + documentName;
        printedFormat = initial;
        // The layout is asked for a 612 by 792 point page, and its bytes are kept to compare with
        // the sheet.
        printedBytes = layout(QSizeF(612, 792));
        co_return printAnswer;
    }
    std::optional<QString> downloadsDir() override { return downloads; }
    // No documents folder is ever offered here.
    std::optional<QString> documentsDir() override { return std::nullopt; }

    PrintFormat printedFormat;
    QByteArray printedBytes;
};

// One record of the audit table.
struct AuditRow {
    QString action, entityType, entityId;
    QJsonObject details;
};

class ExportEngineTest : public test::ContainerTest {
protected:
    void SetUp() override {
        test::ContainerTest::SetUp();
        test::usePackagedDataDirectory();
        ASSERT_TRUE(dir.isValid());
        // The downloads folder receives auto-saves, and the chosen folder receives what the save
        // dialog writes.
        QDir(dir.path()).mkpath(u"downloads"_s);
        QDir(dir.path()).mkpath(u"chosen"_s);
        clock->set(kDay);
        account->signInAsOperator();
        // The media store lives under the same temporary dir, so its exports folder is fresh for
        // each test.
        media = media::MediaStore::create(dir.filePath(u"data"_s));
        container->overrideWithValue(media::mediaStoreProvider, media);
        // Runs after the media override and before the first engine read, so the engine is built
        // over the test's platform.
        installPlatform();
        // Settle the active router first, so the engine read below stays the one in use.
        future(routers::activeRouterIdProvider);
        repo = read(cards::cardsRepositoryProvider);
    }
    virtual void installPlatform() {
        platform = std::make_shared<FakePlatform>();
        platform->downloads = dir.filePath(u"downloads"_s);
        platform->dialogFolder = dir.filePath(u"chosen"_s);
        // The fake is kept under its own type so tests can change its answers, while the provider
        // shares ownership of it as the base interface.
        container->overrideWithValue(exportPlatformProvider, std::shared_ptr<ExportPlatform>(platform));
    }

    // Read again on every call, so a configuration change that rebuilds the engine shows up in the
    // next call.
    const ExportEngine &engine() { return *read(exportEngineProvider); }

    // Cards get serials from 1 and ids padded to six digits, MO-000001 and up; batch and cards go
    // in one transaction.
    void insertBatch(int cards, templates::CardSheetSettings settings = templates::CardSheetSettings().copyWith(
                                    {.networkName = u"Cafe Net"_s})) {
        CardBatch b;
        b.id = kBatch;
        b.routerId = u"r1"_s;
        b.createdAt = kDay;
        b.profile = u"1h"_s;
        b.templateId = u"classic"_s;
        b.settingsJson = settings.toJsonString();
        QList<HotspotCard> list;
        for (int i = 0; i < cards; ++i) {
            HotspotCard c;
            c.serial = i + 1;
            c.id = u"MO-"_s + QString::number(c.serial).rightJustified(6, u'0');
            c.batchId = kBatch;
            c.username = u"u"_s + QString::number(c.serial);
            c.password = u"p"_s;
            c.profile = u"1h"_s;
            c.createdAt = kDay;
            c.updatedAt = kDay;
            list.append(c);
        }
        test::waitFor(db()->transaction([&](db::Transaction txn) -> QCoro::Task<> {
            co_await repo->insertBatchWithCards(b, list, txn);
        }));
    }

    // Rendering a sheet gets a longer wait than other calls.
    PdfExportResult build() { return test::waitFor(engine().buildForBatch(kBatch), std::chrono::seconds(120)); }
    CardBatch batch() { return *test::waitFor(repo->getBatch(kBatch)); }
    qint64 count(const QString &sql) { return test::waitFor(db()->queryValue(sql)).toLongLong(); }
    std::vector<AuditRow> audit() {
        std::vector<AuditRow> out;
        for (const db::Row &row : test::waitFor(db()->query(
                 u"SELECT action, entity_type, entity_id, details_json FROM audit_log ORDER BY id"_s))) {
            out.push_back({row.text(u"action"), row.text(u"entity_type"), row.text(u"entity_id"),
                           QJsonDocument::fromJson(row.text(u"details_json").toUtf8()).object()});
        }
        return out;
    }
    // Every audit write fails until mendAudit().
    void breakAudit() {
        // A temporary trigger aborts every insert into audit_log until mendAudit drops it.
        run(u"CREATE TEMP TRIGGER audit_down BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'audit down'); END"_s);
    }
    void mendAudit() { run(u"DROP TRIGGER audit_down"_s); }

    QTemporaryDir dir;
    std::shared_ptr<cards::CardsRepository> repo;
    std::shared_ptr<media::MediaStore> media;
    std::shared_ptr<FakePlatform> platform;
};

// fileNameFor trims the network name and turns each character that is not a letter or digit into
// an underscore, so Net 1! ends in two underscores. A blank name becomes cards. The name is then
// followed by batch id, card count and date. baseNameFor instead collapses such runs into one
// underscore, strips them from both ends, keeps dots, and falls back to the batch id when nothing
// is left.
TEST_F(ExportEngineTest, FileAndBaseNames) {
    const struct {
        QString network;
        QString expected;
    } names[] = {
        {u"Cafe Net"_s, u"Cafe_Net_B20250301-004_100_20250301.pdf"_s},
        {u"   "_s, u"cards_B20250301-004_100_20250301.pdf"_s},
        {u"Net 1!"_s, u"Net_1__B20250301-004_100_20250301.pdf"_s},
        {u" شبكة النور/2 "_s, u"شبكة_النور_2_B20250301-004_100_20250301.pdf"_s},
    };
    for (const auto &c : names) {
        EXPECT_EQ(engine().fileNameFor(kBatch, c.network, 100), c.expected) << c.network.toStdString();
    }
    const struct {
        QString name;
        QString expected;
    } bases[] = {
        {u"1h"_s, u"1h"_s},
        {u"  باقة  ساعة!! "_s, u"باقة_ساعة"_s},
        {u"__a..b__"_s, u"a..b"_s},
        {u"!!!"_s, kBatch},
        {u""_s, kBatch},
    };
    for (const auto &c : bases) {
        EXPECT_EQ(ExportEngine::baseNameFor(kBatch, c.name), c.expected) << c.name.toStdString();
    }
}

// The next number is one past the highest three-digit number after base_ in the exports and
// downloads folders and in recorded save paths. The match ignores letter case and extension and
// allows a suffix such as _part01, but four digits as in 1h_0045 do not count. Here 001 and 002
// give 003, a downloads file makes it 004, and a dialog save known from its audit record makes it
// 005.
TEST_F(ExportEngineTest, SequencedNamesCountEveryKnownSaveFolder) {
    const QString exports = test::waitFor(media->exportsDir());
    for (const QString &name : {u"1h_001.pdf"_s, u"1H_002_part01.rsc"_s, u"1h_0045.pdf"_s}) {
        QFile(QDir(exports).filePath(name)).open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(test::waitFor(engine().nextSequencedBase(kBatch, u"1h"_s)), u"1h_003"_s);
    QFile(QDir(*platform->downloads).filePath(u"1h_003.pdf"_s)).open(QIODevice::WriteOnly);
    EXPECT_EQ(test::waitFor(engine().sequencedFileName(kBatch, u"1h"_s)), u"1h_004.pdf"_s);
    // A file saved through the dialog into a folder of the user's choice: known from its record.
    insertBatch(1);
    const PdfExportResult sheet{QByteArray("%PDF-1.4 sheet"), u"sheet.pdf"_s, 1};
    ASSERT_TRUE(test::waitFor(engine().save(sheet, kBatch, u"1h_004.pdf"_s)));
    EXPECT_EQ(test::waitFor(engine().nextSequencedBase(kBatch, u"1h"_s)), u"1h_005"_s);
    // A base that cleans to nothing uses the batch id.
    EXPECT_EQ(test::waitFor(engine().nextSequencedBase(kBatch, u"?!"_s)), kBatch + u"_001"_s);
    // With 001 to 999 all taken, the number is dropped and the batch id appended.
    for (int n = 1; n <= 999; ++n) {
        QFile(QDir(exports).filePath(u"full_%1.pdf"_s.arg(n, 3, 10, QChar(u'0')))).open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(test::waitFor(engine().nextSequencedBase(kBatch, u"full"_s)), u"full_"_s + kBatch);
}

TEST_F(ExportEngineTest, BuildsTheBatchSheetAndAutoSavesTwiceOnOneDay) {
    insertBatch(3);
    const PdfExportResult result = build();
    EXPECT_EQ(result.fileName, u"Cafe_Net_B20250301-004_3_20250301.pdf"_s);
    EXPECT_EQ(result.pageCount, 1);
    EXPECT_TRUE(result.bytes.startsWith("%PDF"));
    EXPECT_TRUE(test::PdfFile(result.bytes).info().contains(u"Cafe Net B20250301-004"_s));

    // A second save on the same day adds -2 before the extension instead of overwriting the first.
    const auto first = test::waitFor(engine().autoSavePdf(result, kBatch));
    const auto second = test::waitFor(engine().autoSavePdf(result, kBatch));
    const QString folder = *platform->downloads;
    EXPECT_EQ(first, QDir(folder).filePath(result.fileName));
    EXPECT_EQ(second, QDir(folder).filePath(u"Cafe_Net_B20250301-004_3_20250301-2.pdf"_s));
    QFile saved(*second);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), result.bytes);

    // Each auto-save counts as a print: status Printed, count 2, all three cards printed, and the
    // latest row holds channel, pages and path.
    const CardBatch b = batch();
    EXPECT_EQ(b.printStatus, cards::BatchPrintStatus::Printed);
    EXPECT_EQ(b.printCount, 2);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE status = 'printed'"_s), 3);
    const std::vector<AuditRow> records = audit();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].action, u"batch.printed"_s);
    EXPECT_EQ(records[1].entityType, u"batch"_s);
    EXPECT_EQ(records[1].entityId, kBatch);
    EXPECT_EQ(records[1].details,
              (QJsonObject{{u"channel"_s, u"autosave"_s}, {u"pages"_s, 1}, {u"path"_s, *second}}));

    // An unknown batch is a state error; building with empty arguments is an argument error.
    EXPECT_THROW(test::waitFor(engine().buildForBatch(u"B-none"_s)), StateError);
    EXPECT_THROW(test::waitFor(engine().buildPdf(kBatch, {}, {}, CardTimeMode::Usage, {})), ArgumentError);
}

TEST_F(ExportEngineTest, PrintSaveAndShareRecordAsAsked) {
    const PdfExportResult result{QByteArray("%PDF-1.4 sheet"), u"sheet.pdf"_s, 2};
    insertBatch(2);

    // Printing counts once; a share with record off leaves the count at 1.
    EXPECT_TRUE(test::waitFor(engine().print(result, kBatch)));
    EXPECT_EQ(platform->printedBytes, result.bytes);
    // The initial format is the engine's own, not the fake's layout page: 595.2756 pt is 210 mm
    // and 56.6929 pt is 20 mm at 72 points per inch.
    EXPECT_NEAR(platform->printedFormat.pageSize.width(), 595.2756, 1e-4);
    EXPECT_NEAR(platform->printedFormat.margins.left(), 56.6929, 1e-4);
    EXPECT_TRUE(test::waitFor(engine().share(result, kBatch, {.record = false})).shared);
    EXPECT_EQ(batch().printCount, 1);

    // The dialog cannot open: the file goes to the media exports and is recorded there.
    platform->dialog = FakePlatform::Dialog::fails;
    // With the dialog failing and a blank suggested name, the file goes to the media exports under
    // the result's own name. The reprint flag sets status Reprinted and action batch.reprinted.
    const auto saved = test::waitFor(engine().save(result, kBatch, u"  "_s, {.record = true, .reprint = true}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, QDir(test::waitFor(media->exportsDir())).filePath(u"sheet.pdf"_s));
    EXPECT_EQ(batch().printStatus, cards::BatchPrintStatus::Reprinted);
    EXPECT_EQ(batch().printCount, 2);
    std::vector<AuditRow> records = audit();
    ASSERT_EQ(records.size(), 2u);
    // A print record carries channel and pages but no path.
    EXPECT_EQ(records[0].details, (QJsonObject{{u"channel"_s, u"print"_s}, {u"pages"_s, 2}}));
    EXPECT_EQ(records[1].action, u"batch.reprinted"_s);
    EXPECT_EQ(records[1].details.value(u"path"_s).toString(), *saved);

    // Cancelled or refused actions record nothing.
    platform->dialog = FakePlatform::Dialog::cancels;
    platform->printAnswer = false;
    platform->shareAnswer = {ShareOutcome::Status::dismissed, {}};
    EXPECT_FALSE(test::waitFor(engine().save(result, kBatch, u"x.pdf"_s)));
    EXPECT_FALSE(test::waitFor(engine().print(result, kBatch)));
    const ShareResult dismissed = test::waitFor(engine().share(result, kBatch));
    EXPECT_FALSE(dismissed.shared);
    EXPECT_FALSE(dismissed.savedPath);
    EXPECT_EQ(batch().printCount, 2);
    EXPECT_EQ(audit().size(), 2u);
}

TEST_F(ExportEngineTest, AShareThatOnlySavedIntoAFolderIsRecordedAsASaveThere) {
    const PdfExportResult result{QByteArray("%PDF-1.4 sheet"), u"sheet.pdf"_s, 1};
    insertBatch(1);
    // A desktop portal that never answered, or none and an opener that showed the folder.
    const QString folder = test::scratchDir() + u"/shared/20250301-100000-000"_s;
    // savedToFolder means the file only landed in that folder. The engine reports it as not
    // shared, returns the saved path with the saved-file text, and records a save with that path,
    // which counts one print.
    platform->shareAnswer = {ShareOutcome::Status::savedToFolder, folder};
    const ShareResult shared = test::waitFor(engine().share(result, kBatch));
    EXPECT_FALSE(shared.shared);
    EXPECT_EQ(shared.savedPath, QDir(folder).filePath(u"sheet.pdf"_s));
    EXPECT_EQ(shared.text, u"تم حفظ الملف في "_s + folder);
    const std::vector<AuditRow> records = audit();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].details, (QJsonObject{{u"channel"_s, u"save"_s},
                                               {u"pages"_s, 1},
                                               {u"path"_s, QDir(folder).filePath(u"sheet.pdf"_s)}}));
    EXPECT_EQ(batch().printCount, 1);

    // Several files saved into a folder get the plural saved-files text.
    const ShareResult many = test::waitFor(engine().shareBytesMany(
        {{QByteArray("a"), u"cmds_part01.rsc"_s}, {QByteArray("b"), u"cmds_part02.rsc"_s}}, u"أوامر"_s));
    EXPECT_FALSE(many.shared);
    EXPECT_EQ(many.text, u"تم حفظ الملفات في "_s + folder);
}

TEST_F(ExportEngineTest, AFailedRecordSaysTheFileWentOutAndItsRetryCountsOnce) {
    const PdfExportResult result{QByteArray("%PDF-1.4 sheet"), u"sheet.pdf"_s, 1};
    insertBatch(1);
    // With audits failing, the save still writes the file, then throws ExportRecordingException.
    // Its message says the file was saved, and it carries a PendingRecord for a retry.
    breakAudit();
    PendingRecord pending;
    try {
        test::waitFor(engine().save(result, kBatch, u"mine.pdf"_s));
        FAIL() << "recording should have failed";
    } catch (const ExportRecordingException &error) {
        EXPECT_TRUE(error.message().startsWith(u"تم حفظ الملف"_s)) << error.what();
        pending = error.pending();
    }
    EXPECT_TRUE(QFile::exists(QDir(platform->dialogFolder).filePath(u"mine.pdf"_s)));
    // The count already moved to 1 though no audit row exists. A retry while the trigger stands
    // throws again; once the trigger is gone, the retry adds the single save row without counting
    // a second time.
    EXPECT_EQ(batch().printCount, 1);
    EXPECT_TRUE(audit().empty());
    EXPECT_THROW(test::waitFor(engine().retryRecording(pending)), ExportRecordingException);
    mendAudit();
    test::waitFor(engine().retryRecording(pending));
    EXPECT_EQ(batch().printCount, 1);
    const std::vector<AuditRow> records = audit();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].details.value(u"channel"_s).toString(), u"save"_s);
    EXPECT_EQ(records[0].details.value(u"path"_s).toString(), QDir(platform->dialogFolder).filePath(u"mine.pdf"_s));
}

TEST_F(ExportEngineTest, ByteOperationsSaveAndShareOneOrManyFiles) {
    const std::vector<ExportFile> parts = {
        {QByteArray("/ip hotspot user"), u"cmds_part01.rsc"_s},
        {QByteArray("two"), u"cmds_part02.rsc"_s},
        {QByteArray("three"), u"cmds_part03.rsc"_s},
    };
    // An existing part02 in the chosen folder makes that part save as part02-2 rather than
    // overwrite it.
    QFile(QDir(platform->dialogFolder).filePath(u"cmds_part02.rsc"_s)).open(QIODevice::WriteOnly);
    const QStringList paths = test::waitFor(engine().saveBytesMany(parts));
    const QDir chosen(platform->dialogFolder);
    EXPECT_EQ(paths, (QStringList{chosen.filePath(u"cmds_part01.rsc"_s), chosen.filePath(u"cmds_part02-2.rsc"_s),
                                  chosen.filePath(u"cmds_part03.rsc"_s)}));
    QFile third(paths.at(2));
    ASSERT_TRUE(third.open(QIODevice::ReadOnly));
    EXPECT_EQ(third.readAll(), QByteArray("three"));
    EXPECT_TRUE(test::waitFor(engine().saveBytesMany({})).isEmpty());
    const std::vector<ExportFile> escaping = {{QByteArray("a"), u"a.rsc"_s}, {QByteArray("b"), u"../b.rsc"_s}};
    // A name containing ../ makes the whole call an argument error.
    EXPECT_THROW(test::waitFor(engine().saveBytesMany(escaping)), ArgumentError);

    // Cleared so the list holds only the share calls below. A PDF mime goes through sharePdf,
    // other single files through shareFiles with their mime, .rsc parts as text/plain, and an
    // empty list makes no platform call.
    platform->calls.clear();
    EXPECT_TRUE(
        test::waitFor(engine().shareBytes("a,b", u"sales.csv"_s, u"text/csv"_s, u"المبيعات"_s)).shared);
    EXPECT_TRUE(
        test::waitFor(engine().shareBytes("%PDF", u"sales.pdf"_s, u"application/pdf"_s, u"المبيعات"_s))
            .shared);
    EXPECT_TRUE(test::waitFor(engine().shareBytesMany(parts, u"أوامر"_s)).shared);
    EXPECT_FALSE(test::waitFor(engine().shareBytesMany({}, u"أوامر"_s)).shared);
    EXPECT_EQ(platform->calls, (QStringList{u"share:sales.csv:text/csv"_s, u"sharePdf:sales.pdf"_s,
                                            u"share:cmds_part01.rsc:text/plain"_s, u"share:cmds_part02.rsc:text/plain"_s,
                                            u"share:cmds_part03.rsc:text/plain"_s}));
}

TEST_F(ExportEngineTest, TheQrSwitchOfTheCloudConfigurationMakesANewEngine) {
    insertBatch(1, templates::CardSheetSettings().copyWith({.networkName = u"Cafe Net"_s, .qrCard = true}));
    const QRectF firstCard(297, 0, 298, 300); // the top right of the page
    // Kept to show that the configuration change replaces the engine instance.
    const std::shared_ptr<ExportEngine> before = read(exportEngineProvider);
    EXPECT_TRUE(test::PdfFile(build().bytes).qrText(1, 600, firstCard).isEmpty()); // off until the configuration arrives

    // A boolean true for qr_card makes the provider build a new engine that draws QR codes; the
    // string true in the next step leaves them off.
    container->setState(cloud::appConfigProvider, cloud::AppConfig{{{u"qr_card"_s, true}}});
    EXPECT_NE(read(exportEngineProvider), before);
    EXPECT_FALSE(test::PdfFile(build().bytes).qrText(1, 600, firstCard).isEmpty());

    container->setState(cloud::appConfigProvider, cloud::AppConfig{{{u"qr_card"_s, u"true"_s}}});
    EXPECT_TRUE(test::PdfFile(build().bytes).qrText(1, 600, firstCard).isEmpty()); // only a real boolean switches it on
}

// The engine over the host's own plug-ins, their dialogs answered by the test: the print dialog
// sends the job to a PDF file, the save dialog picks a file, and sharing, with no desktop portal
// on the bus, hands the folder to an opener that succeeds: the file is only saved there.
class HostPluginsExportTest : public ExportEngineTest {
protected:
    void installPlatform() override {
        printed = dir.filePath(u"printed.pdf"_s);
        registry.add(QString::fromLatin1(host::plugin_names::printing),
                     std::make_shared<host::QtPrinting>([this](QPrinter &printer, std::function<void(bool)> answer) {
                         printer.setOutputFormat(QPrinter::PdfFormat);
                         printer.setOutputFileName(printed);
                         answer(true);
                     }));
        host::DesktopSharing::Options sharing;
        sharing.shareRoot = dir.filePath(u"shared"_s);
        // A connection under a name never connected, so no desktop portal answers. Sharing falls
        // to the opener, and true exits successfully, leaving the file only saved under shareRoot.
        sharing.bus = QDBusConnection(u"no-bus"_s);
        sharing.opener = QStandardPaths::findExecutable(u"true"_s);
        sharing.saveDialog = [this](const QString &, const QString &suggested,
                                    std::function<void(std::optional<QString>)> answer) {
            // The save dialog answers the chosen folder plus only the suggested file name.
            answer(QDir(dir.filePath(u"chosen"_s)).filePath(QFileInfo(suggested).fileName()));
        };
        registry.add(QString::fromLatin1(host::plugin_names::sharing), std::make_shared<host::DesktopSharing>(sharing));
        // The registry is a member, so the pointer handed to the container stays valid for the
        // whole test.
        container->overrideWithValue(pluginRegistryProvider, static_cast<const host::PluginRegistry *>(&registry));
    }
    QByteArray contents(const QString &path) {
        QFile file(path);
        // Gives empty bytes when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    host::PluginRegistry registry;
    QString printed;
};

TEST_F(HostPluginsExportTest, PrintsSavesAndSharesTheSheetAndRecordsEach) {
    insertBatch(3);
    const PdfExportResult result = build();
    // The printed PDF must have as many pages as the built sheet.
    ASSERT_TRUE(test::waitFor(engine().print(result, kBatch), std::chrono::seconds(60)));
    EXPECT_TRUE(test::PdfFile(contents(printed)).info().contains(u"Pages:           "_s + QString::number(result.pageCount) + u'\n'));

    const auto saved = test::waitFor(engine().save(result, kBatch, {}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, QDir(dir.filePath(u"chosen"_s)).filePath(result.fileName));
    EXPECT_EQ(contents(*saved), result.bytes);
    const ShareResult shared = test::waitFor(engine().share(result, kBatch));
    EXPECT_FALSE(shared.shared);
    ASSERT_TRUE(shared.savedPath);
    EXPECT_TRUE(shared.savedPath->startsWith(dir.filePath(u"shared"_s)));
    EXPECT_EQ(contents(*shared.savedPath), result.bytes);
    EXPECT_EQ(shared.text, u"تم حفظ الملف في "_s + QFileInfo(*shared.savedPath).absolutePath());

    // Print, save and share each count once, three in all. The share is recorded as a save, since
    // it only saved.
    EXPECT_EQ(batch().printCount, 3);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE status = 'printed'"_s), 3);
    QStringList channels;
    for (const AuditRow &row : audit()) {
        channels << row.details.value(u"channel"_s).toString();
    }
    EXPECT_EQ(channels, (QStringList{u"print"_s, u"save"_s, u"save"_s}));
    EXPECT_EQ(audit().back().details.value(u"path"_s).toString(), *shared.savedPath);
}

TEST_F(HostPluginsExportTest, WithoutPlugInsSavingFallsBackAndPrintingAndSharingSayWhy) {
    // This empty registry replaces the one installPlatform set, and it lives until the test ends.
    const host::PluginRegistry empty;
    container->overrideWithValue(pluginRegistryProvider, &empty);
    insertBatch(1);
    const PdfExportResult result{QByteArray("%PDF-1.4 sheet"), u"sheet.pdf"_s, 1};
    // Without plug-ins, saving lands in the media exports, while print and share throw
    // AppException; only the save is counted and recorded.
    EXPECT_EQ(test::waitFor(engine().save(result, kBatch, {})),
              QDir(test::waitFor(media->exportsDir())).filePath(u"sheet.pdf"_s));
    EXPECT_THROW(test::waitFor(engine().print(result, kBatch)), AppException);
    EXPECT_THROW(test::waitFor(engine().share(result, kBatch)), AppException);
    EXPECT_EQ(batch().printCount, 1);
    EXPECT_EQ(audit().size(), 1u);
}

} // namespace
