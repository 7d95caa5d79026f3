// The sales report screen: the periods of its presets (also across a change of the clocks), the
// range of picked days, and the screen offscreen over a real ledger: a custom range, a CSV saved
// into a folder, and the PDF's progress dialog that nothing dismisses while every export button
// waits.

#include "engines/export/export_platform.h"
#include "engines/export/export_providers.h"
#include "engines/support/engine_test_support.h"
#include "features/financials/financials_providers.h"
#include "features/financials/screens/sales_report_controller.h"
#include "features/financials/screens/sales_report_view.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"
#include "support/test_paths.h"
#include "support/time_zone.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::financials;
using namespace Qt::StringLiterals;

namespace {

using test::InZone;

// Builds a local-time moment at the top of hour h on the given day, noon by default, so a bare
// date lies well inside its day; the zone set by InZone decides which instant that is.
QDateTime at(int y, int m, int d, int h = 12) {
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Each case checks the start, the exclusive end and the length in whole hours, so a day with a
// clock change shows up as 23 hours instead of 24.
TEST(SalesReportPeriods, PresetRanges) {
    // The expected hours follow Berlin's rules, where 2026-03-29 loses an hour: March then has 31
    // × 24 − 1 = 743 hours and that Sunday's week has 167.
    InZone berlin("Europe/Berlin");
    struct Case {
        ReportPreset preset;
        QDateTime now;
        QDateTime from, to;
        qint64 hours;
    };
    for (const Case &c : std::vector<Case>{
             // Sunday 2026-03-15: the week starts today.
             {ReportPreset::week, at(2026, 3, 15), at(2026, 3, 15, 0), at(2026, 3, 22, 0), 168},
             // Saturday 2026-03-21: the six days before and today.
             {ReportPreset::week, at(2026, 3, 21, 23), at(2026, 3, 15, 0), at(2026, 3, 22, 0), 168},
             {ReportPreset::month, at(2026, 12, 31, 23), at(2026, 12, 1, 0), at(2027, 1, 1, 0), 744},
             {ReportPreset::custom, at(2026, 12, 5), at(2026, 12, 1, 0), at(2027, 1, 1, 0), 744},
             // The clocks go forward on 2026-03-29: that day has 23 hours, its week and month one less.
             {ReportPreset::today, at(2026, 3, 29, 10), at(2026, 3, 29, 0), at(2026, 3, 30, 0), 23},
             {ReportPreset::week, at(2026, 3, 30), at(2026, 3, 29, 0), at(2026, 4, 5, 0), 167},
             {ReportPreset::month, at(2026, 3, 1, 0), at(2026, 3, 1, 0), at(2026, 4, 1, 0), 743},
         }) {
        // The custom case expects the same span as month, the calendar month that holds now, here
        // 2026-12-01 to 2027-01-01.
        const ReportRange range = presetRange(c.preset, c.now);
        EXPECT_EQ(range.from, c.from) << c.now.toString().toStdString();
        EXPECT_EQ(range.to, c.to) << c.now.toString().toStdString();
        // Integer division truncates, so 167 hours (601200 s) stays exactly 167.
        EXPECT_EQ(range.from.secsTo(range.to) / 3600, c.hours) << c.now.toString().toStdString();
    }
}

TEST(SalesReportPeriods, DayRangeIgnoresTimes) {
    // A single picked day becomes midnight to the next midnight, with the end exclusive.
    const ReportRange one = dayRange(QDate(2026, 3, 5), QDate(2026, 3, 5));
    EXPECT_EQ(one.from, at(2026, 3, 5, 0));
    EXPECT_EQ(one.to, at(2026, 3, 6, 0));
    SalesReport report;
    report.from = one.from;
    report.to = one.to;
    // A one-day report shows one date, not a range; it is wrapped in left-to-right marks (U+200E)
    // so the digits keep their order inside right-to-left text.
    EXPECT_EQ(report.periodLabel(), u"\u200E2026-03-05\u200E"_s);
}

// Saving writes into one folder; sharing is counted.
class FolderPlatform final : public exports::ExportPlatform {
public:
    explicit FolderPlatform(QString folder)
        : m_folder(std::move(folder)) {}
    // The first argument is ignored; bytes go to folder/name, and a file that cannot be opened
    // gives nullopt instead of a path.
    QCoro::Task<std::optional<QString>> saveFile(QString, QString name, QByteArray bytes) override {
        QFile file(m_folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly)) {
            co_return std::nullopt;
        }
        file.write(bytes);
        // fileName() returns the path given to QFile, so the reported path is folder + '/' + name,
        // which the CSV test compares against.
        co_return file.fileName();
    }
    QCoro::Task<exports::ShareOutcome> sharePdf(QByteArray, QString, QString) override {
        // Both sharing calls bump the same counter; the PDF test expects exactly one share.
        ++shares;
        co_return {};
    }
    QCoro::Task<exports::ShareOutcome> shareFiles(std::vector<exports::SharedFile>, QString,
                                                  QString) override {
        ++shares;
        co_return {};
    }
    QCoro::Task<bool> printPdf(QString, exports::PrintFormat, std::function<QByteArray(QSizeF)>) override {
        // Printing always reports that nothing was printed.
        co_return false;
    }
    std::optional<QString> downloadsDir() override { return m_folder; }
    std::optional<QString> documentsDir() override { return m_folder; }
    int shares = 0;

private:
    QString m_folder;
};

class SalesReportScreenTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        test::usePackagedDataDirectory();
        account->signInAsOperator();
        folder = test::scratchDir() + u"/saved"_s;
        QDir().mkpath(folder);
        platform = std::make_shared<FolderPlatform>(folder);
        // The platform is swapped in during setup, so every export in these tests writes to the
        // scratch folder.
        container->overrideWithValue(exports::exportPlatformProvider,
                                     std::shared_ptr<exports::ExportPlatform>(platform));
        // The clock stands at Wednesday 2026-03-18, so today covers the 18th and week covers
        // Sunday the 15th to Saturday the 21st.
        clock->set(at(2026, 3, 18, 12));
        // The report counts the rows of the router in view.
        const std::optional<QString> router =
            test::waitFor(read(financialsRepositoryProvider)->viewRouterId());
        // Forty rows on days 1 + i % 28, all in March: days 1 to 12 get two rows each. At amount
        // 10 and cost 4 this gives revenue 400 and profit 240, across seven profiles from i % 7.
        // The router column is NULL when no router is in view.
        for (int i = 0; i < 40; ++i) {
            run(u"INSERT INTO transactions(id, type, profile, card_count, amount, cost, note, created_at, "
                u"router_id) "
                "VALUES(?, 'usage', ?, 1, 10, 4, '', ?, ?)"_s,
                {u"TX%1"_s.arg(i), u"باقة %1"_s.arg(i % 7), at(2026, 3, 1 + i % 28, 10).toMSecsSinceEpoch(),
                 router ? QVariant(*router) : QVariant()});
        }
    }
    // The screen shown in `view`, with its controller.
    void show(test::ScreenView &view, QQuickItem *&screen, SalesReportController *&report) {
        // ASSERT inside a void helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        screen = view.load("qrc:/Tavix/Financials/Screens/SalesReportScreen.qml");
        view.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.view.get()));
        report = screen->property("controller").value<SalesReportController *>();
        ASSERT_NE(report, nullptr);
    }
    QString folder;
    std::shared_ptr<FolderPlatform> platform;
};

TEST_F(SalesReportScreenTest, CustomRangeAndCsvSavedIntoFolder) {
    SalesReportController report(*container);
    // Preset indexes as these tests use them: 0 today, 1 week, 2 month, 3 custom.
    EXPECT_EQ(report.preset(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return report.reportState() == u"data"_s; }));
    EXPECT_EQ(report.rangeStart(), QDate(2026, 3, 18));
    EXPECT_EQ(report.rangeEnd(), QDate(2026, 3, 18));

    report.pick(1);
    EXPECT_EQ(report.rangeStart(), QDate(2026, 3, 15));
    EXPECT_EQ(report.rangeEnd(), QDate(2026, 3, 21));
    // Picking an explicit range switches the preset to custom (3).
    report.pickRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(report.preset(), 3);
    ASSERT_TRUE(test::waitUntil([&] { return report.reportState() == u"data"_s; }));
    // On failure, the text of the third report line is printed next to the net revenue.
    EXPECT_EQ(report.body().value(u"soldCards"_s).toInt(), 40);
    EXPECT_EQ(report.netRevenue(), 400) << report.body()
                                               .value(u"lines"_s)
                                               .toList()
                                               .value(2)
                                               .toMap()
                                               .value(u"value"_s)
                                               .toString()
                                               .toStdString();
    EXPECT_EQ(report.profit(), 240);

    QSignalSpy messages(&report, &SalesReportController::message);
    test::waitFor(report.runExport(true, true));
    ASSERT_EQ(messages.size(), 1);
    // The file name carries the first and last picked days (the 31st), not the exclusive end,
    // April 1.
    const QString path = folder + u"/sales_20260301-20260331.csv"_s;
    // The single message is a fixed prefix followed by the full saved path.
    EXPECT_EQ(messages.at(0).at(0).toString(), u"حُفظ في "_s + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The CSV opens with the UTF-8 byte order mark.
    EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(report.exporting());
}

TEST_F(SalesReportScreenTest, PdfProgressDialogHoldsWhileRendering) {
    test::ScreenView view(*container);
    QQuickItem *screen = nullptr;
    SalesReportController *report = nullptr;
    ASSERT_NO_FATAL_FAILURE(show(view, screen, report));
    report->pick(2);
    ASSERT_TRUE(test::waitUntil([&] { return report->reportState() == u"data"_s; }));
    ASSERT_TRUE(test::waitUntil([&] { return view.find("exportPdfButton") != nullptr; }));

    // The export is started without waiting, so the dialog can be tested while rendering runs.
    report->exportAs(false, false);
    ASSERT_TRUE(test::waitUntil([&] { return report->progressShown(); }));
    // A QPointer becomes null if the dialog is destroyed on close, which the later visibility
    // check allows for.
    QPointer<QObject> dialog = screen->property("progressDialog").value<QObject *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return dialog->property("opened").toBool(); }));
    // Escape and a click in the window's corner are the usual ways to close a popup; neither may
    // hide this dialog or enable any of the three export buttons.
    QTest::keyClick(view.view.get(), Qt::Key_Escape);
    QTest::mouseClick(view.view.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_FALSE(view.find("exportPdfButton")->isEnabled());
    EXPECT_FALSE(view.find("exportCsvButton")->isEnabled());
    EXPECT_FALSE(view.find("exportButton")->isEnabled());

    // Rendering the PDF may take long, hence the 60-second limit.
    ASSERT_TRUE(test::waitUntil([&] { return !report->exporting(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(test::waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
    EXPECT_EQ(platform->shares, 1);
    EXPECT_TRUE(view.find("exportPdfButton")->isEnabled());
}

// The custom chip opens the range picker; cancelling it keeps the period and the chip picked.
TEST_F(SalesReportScreenTest, ACancelledRangePickerKeepsThePreset) {
    test::ScreenView view(*container);
    QQuickItem *screen = nullptr;
    SalesReportController *report = nullptr;
    ASSERT_NO_FATAL_FAILURE(show(view, screen, report));
    report->pick(1);
    const QDate start = report->rangeStart();
    const QDate end = report->rangeEnd();

    // The call goes through the QML screen's pick, not the controller, because the screen handles
    // custom by opening the range picker; the argument is passed as a QVariant.
    QMetaObject::invokeMethod(screen, "pick", Q_ARG(QVariant, 3));
    QObject *picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        picker = view.find<QObject>("dateRangeDialog");
        return picker && picker->property("opened").toBool();
    }));
    // Rejecting the picker must leave the week preset and its days as they were.
    QMetaObject::invokeMethod(picker, "reject");
    EXPECT_TRUE(test::waitUntil([&] {
        // The dialog is looked up on each poll because it may be gone once closed.
        QObject *open = view.find<QObject>("dateRangeDialog");
        return !open || !open->property("visible").toBool();
    }));
    EXPECT_EQ(report->preset(), 1);
    EXPECT_EQ(report->rangeStart(), start);
    EXPECT_EQ(report->rangeEnd(), end);
}

} // namespace
