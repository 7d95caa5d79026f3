/*
 * Covers TableReportSpec, which arranges a report's title, summary pairs and tables into pages of
 * blocks, and the rendering of such reports through PdfEngine with the shipped worker. The
 * pagination tests read pages() as block kinds and row indexes with the shape and rowsOn helpers.
 * The render tests produce a real PDF and search the text extracted from each page. The page
 * budget the comments work with is kBodyHeight.
 */
#include "engines/pdf/pdf_engine.h"
#include "engines/pdf/table_report.h"
#include "engines/support/engine_test_support.h"
#include "support/wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix;
using tavix::pdf::ReportTable;
using tavix::pdf::TableReportSpec;
using Kind = tavix::pdf::TableReportSpec::BlockKind;

namespace {

const QStringList kHeaders = {u"الكرت"_s, u"الباقة"_s, u"السعر"_s};

// Rows are named from card1, so cardN is row index N − 1.
ReportTable tableOf(int rows, const QString &title = u"المبيعات"_s) {
    ReportTable table{title, kHeaders, {}};
    for (int r = 0; r < rows; ++r) {
        table.rows.push_back({u"card%1"_s.arg(r + 1), u"1h"_s, u"500"_s});
    }
    return table;
}

std::vector<std::pair<QString, QString>> summaryOf(int pairs) {
    std::vector<std::pair<QString, QString>> summary;
    for (int i = 0; i < pairs; ++i) {
        summary.emplace_back(u"بند %1"_s.arg(i + 1), QString::number(i));
    }
    return summary;
}

// Fixed heading strings, the requested number of summary pairs, and the given tables.
TableReportSpec reportOf(int summaryPairs, std::vector<ReportTable> tables) {
    return TableReportSpec(u"تافكس"_s, u"تقرير المبيعات"_s, u"مارس"_s, summaryOf(summaryPairs), std::move(tables));
}

// The kinds of one page's blocks, in order, as letters: T title, S summary, C section, H header,
// R row, E the row of an empty table.
std::string shape(const std::vector<TableReportSpec::PageBlock> &page) {
    std::string out;
    for (const auto &block : page) {
        switch (block.kind) {
        case Kind::title: out += 'T'; break;
        case Kind::summary: out += 'S'; break;
        case Kind::section: out += 'C'; break;
        case Kind::header: out += 'H'; break;
        // A row block with a negative index is the single placeholder row of an empty table.
        case Kind::row: out += block.row < 0 ? 'E' : 'R'; break;
        }
    }
    return out;
}

int rowsOn(const std::vector<TableReportSpec::PageBlock> &page) {
    // Counts real rows only, leaving out the empty-table placeholder.
    return int(std::count_if(page.begin(), page.end(),
                             [](const auto &b) { return b.kind == Kind::row && b.row >= 0; }));
}

TEST(TableReportPagination, LaysOutBlocksPageByPage) {
    struct Case {
        const char *name;
        int summary;
        std::vector<int> tables;
        std::vector<std::string> pages;
    };
    const std::vector<Case> cases = {
        {"no summary, empty table", 0, {0}, {"TCHE"}},
        {"nine pairs make five lines", 9, {}, {"TSSSSS"}},
        // 98 + 33 × 18 = 692 pt used: less than 70 pt left, the second table starts a page.
        {"section moves on when it cannot fit", 0, {33, 1}, {"TCH" + std::string(33, 'R'), "CHR"}},
        // 98 + 32 × 18 = 674 pt: 85.9 pt left, the second table starts on the first page.
        {"section stays when it fits", 0, {32, 1}, {"TCH" + std::string(32, 'R') + "CHR"}},
    };
    for (const Case &c : cases) {
        std::vector<ReportTable> tables;
        for (int rows : c.tables) {
            tables.push_back(tableOf(rows));
        }
        const TableReportSpec spec = reportOf(c.summary, tables);
        std::vector<std::string> pages;
        for (const auto &page : spec.pages()) {
            pages.push_back(shape(page));
        }
        EXPECT_EQ(pages, c.pages) << c.name;
        EXPECT_EQ(spec.pageCount(), int(c.pages.size())) << c.name;
    }
    const TableReportSpec nine = reportOf(9, {});
    // The last summary line's table field is 8, the index of the ninth pair.
    EXPECT_EQ(nine.pages()[0].back().table, 8);
}

TEST(TableReportPagination, LongTableRepeatsItsHeaderAndKeepsRowIndexes) {
    const TableReportSpec spec = reportOf(0, {tableOf(200)});
    // Page one: title, section and header (98 pt), then 36 rows; then 40 rows under a header.
    const std::vector<int> rows = {36, 40, 40, 40, 40, 4};
    ASSERT_EQ(spec.pageCount(), int(rows.size()));
    int next = 0;
    for (int p = 0; p < spec.pageCount(); ++p) {
        const auto &page = spec.pages()[std::size_t(p)];
        EXPECT_EQ(rowsOn(page), rows[std::size_t(p)]) << p;
        // The header comes after the title and section on page one and first on every later page.
        EXPECT_EQ(page.at(p == 0 ? 2 : 0).kind, Kind::header) << p;
        for (const auto &block : page) {
            if (block.kind == Kind::row) {
                // Row indexes run on across pages from 0 to 199 without restarting.
                EXPECT_EQ(block.row, next++);
            }
        }
    }
    EXPECT_EQ(TableReportSpec::kBodyHeight, 759.8897637795275);
}

// The footer's "صفحة p من n", whose parts the text extraction may give in visual order.
bool pageNumbered(const QString &text, int page, int pages) {
    QString flat = text;
    // Removing all whitespace makes the match independent of how the extractor spaces the words
    // and digits.
    flat.remove(QRegularExpression(u"\\s+"_s));
    return flat.contains(u"صفحة%1من%2"_s.arg(page).arg(pages)) ||
           flat.contains(u"%1من%2صفحة"_s.arg(pages).arg(page));
}

class TableReportRender : public ::testing::Test {
protected:
    void SetUp() override { test::usePackagedDataDirectory(); }

    QByteArray render(std::shared_ptr<TableReportSpec> spec) {
        // Uses the default engine, and therefore the shipped worker, with a 120 s limit.
        return test::waitFor(pdf::PdfEngine().render(spec, test::packagedAssets()), std::chrono::seconds(120));
    }
};

TEST_F(TableReportRender, TwoHundredRowsOnSixA4PagesWithTheHeaderOnEach) {
    auto spec = std::make_shared<TableReportSpec>(reportOf(0, {tableOf(200)}));
    const test::PdfFile file(render(spec));
    const QString info = file.info();
    EXPECT_TRUE(info.contains(u"Pages:           6"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Page size:       595.276 x 841.89 pts (A4)"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"تقرير المبيعات"_s)) << info.toStdString();
    const QString first = file.text(1);
    EXPECT_TRUE(first.contains(u"تقرير المبيعات"_s)) << first.toStdString();
    // card36 ends page one and card37 opens page two, matching the 36 rows counted by the
    // pagination test.
    EXPECT_TRUE(first.contains(u"card36"_s));
    EXPECT_FALSE(first.contains(u"card37"_s));
    // Each later page repeats a column header and carries the footer with its page number and the
    // report's first heading string.
    for (int page = 2; page <= 6; ++page) {
        const QString text = file.text(page);
        EXPECT_TRUE(text.contains(u"الباقة"_s)) << page << text.toStdString();
        EXPECT_TRUE(pageNumbered(text, page, 6)) << page << text.toStdString();
        EXPECT_TRUE(text.contains(u"تافكس"_s)) << page;
    }
    EXPECT_TRUE(file.text(6).contains(u"card200"_s));
}

TEST_F(TableReportRender, EmptyTableShowsNoSalesAndShortOrLongRowsKeepTheColumns) {
    // Six headers, with one four-cell row and one eight-cell row.
    ReportTable uneven{u"أعمدة"_s, {u"a1"_s, u"a2"_s, u"a3"_s, u"a4"_s, u"a5"_s, u"a6"_s}, {}};
    uneven.rows.push_back({u"x1"_s, u"x2"_s, u"x3"_s, u"x4"_s});
    uneven.rows.push_back({u"y1"_s, u"y2"_s, u"y3"_s, u"y4"_s, u"y5"_s, u"y6"_s, u"y7"_s, u"y8"_s});
    auto spec = std::make_shared<TableReportSpec>(reportOf(3, {tableOf(0, u"فارغ"_s), uneven}));
    const test::PdfFile file(render(spec));
    const QString text = file.text(1);
    EXPECT_TRUE(text.contains(u"لا مبيعات في هذه الفترة"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"y6"_s));
    // The eight-cell row shows only as many cells as there are headers: y6 appears and y7 does
    // not.
    EXPECT_FALSE(text.contains(u"y7"_s));
    EXPECT_TRUE(text.contains(u"بند 3"_s));
    EXPECT_TRUE(pageNumbered(text, 1, 1)) << text.toStdString();
}

} // namespace
