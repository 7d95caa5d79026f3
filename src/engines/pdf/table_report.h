#pragma once

#include "engines/pdf/pdf_document.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tavix::pdf {

// One table of a report: its section title, the column headers and the rows (texts in column
// order; the number of headers is the number of columns).
struct ReportTable {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
};

// A tabular report on A4 portrait pages: a title with an optional subtitle, summary figures two
// to a line, then the tables, each header row repeated on every page its table continues on, and
// a footer with a note and the page number. The pages are laid out once, when it is made.
class TableReportSpec final : public PdfDocumentSpec {
public:
    static inline const QString kKind = QStringLiteral("table_report");

    enum class BlockKind : qint32 { title, summary, section, header, row };
    // One horizontal slice of a page. `table` is the table's index, or for a summary block the
    // index of its first pair; `row` is the row's index, -1 for the row of an empty table.
    struct PageBlock {
        BlockKind kind = BlockKind::title;
        int table = 0;
        int row = 0;
        double height = 0;
    };

    static constexpr double kTitleHeight = 46;
    static constexpr double kSummaryHeight = 22;
    static constexpr double kSectionHeight = 30;
    static constexpr double kHeaderHeight = 22;
    static constexpr double kRowHeight = 18;
    static constexpr double kFooterHeight = 18;
    static constexpr double kMargin = 32;
    // A4 portrait, 210 × 297 mm.
    static constexpr double kPageWidth = 595.275590551181;
    static constexpr double kPageHeight = 841.8897637795275;
    static constexpr double kBodyHeight = kPageHeight - 2 * kMargin - kFooterHeight;

    TableReportSpec(QString footerNote, QString title, QString subtitle,
                    std::vector<std::pair<QString, QString>> summary, std::vector<ReportTable> tables);

    const std::vector<std::vector<PageBlock>> &pages() const { return m_pages; }

    QString kind() const override { return kKind; }
    QString title() const override { return m_title; }
    int pageCount() const override { return int(m_pages.size()); }
    QSizeF pageFormat() const override { return QSizeF(kPageWidth, kPageHeight); }
    QMarginsF pageMargin() const override { return QMarginsF(kMargin, kMargin, kMargin, kMargin); }
    BlockPtr buildPage(const PdfBuildContext &context, int pageIndex) const override;
    void writeJob(QDataStream &out) const override;

private:
    void paginate();
    BlockPtr buildBlock(const PdfBuildContext &context, const PageBlock &block) const;

    QString m_footerNote;
    QString m_title;
    QString m_subtitle;
    std::vector<std::pair<QString, QString>> m_summary;
    std::vector<ReportTable> m_tables;
    std::vector<std::vector<PageBlock>> m_pages;
};

// Makes table reports known to the PDF worker program.
void registerTableReportDocument();

} // namespace tavix::pdf
