/*
 * Lays out a tabular report into pages once, when the spec is made, and draws each page on demand.
 * paginate() turns the title, summary pairs, headings, headers and rows into fixed-height
 * PageBlocks grouped by page, and buildPage() draws them through buildBlock() and adds the footer.
 * writeJob() and the reader in registerTableReportDocument() carry the same fields in the same
 * order, so the worker repeats the same pagination.
 */
#include "engines/pdf/table_report.h"

#include <QColor>
#include <QDataStream>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

namespace {

const QColor kOrange(230, 81, 0);
const QColor kHeaderFill(66, 66, 66);
const QColor kBody(33, 33, 33);
const QColor kSecondary(97, 97, 97);
const QColor kMuted(117, 117, 117);
const QColor kStripe(245, 245, 245);
const QColor kSummaryFill(255, 243, 224);

// 531.28 pt: the A4 width less a 32 pt margin on each side.
constexpr double kContentWidth = TableReportSpec::kPageWidth - 2 * TableReportSpec::kMargin;

// One line of text, shrunk (never enlarged) into its box and placed there by `alignment`.
BlockPtr line(const PdfBuildContext &context, const QString &value, bool bold, qreal sizePt, const QColor &color,
              Qt::Alignment alignment) {
    return align(fit(text({TextSpan{value, context.font(bold), sizePt, color}})), alignment);
}

BlockPtr tableRow(const PdfBuildContext &context, const QStringList &headers, const QStringList &texts, bool bold,
                  const QColor &color, double height, std::optional<QColor> fill) {
    std::vector<RowChild> cells;
    // There is one cell per header, so missing texts give empty cells and texts beyond the headers
    // are dropped. The first column is right-aligned and is passed 3 where the others are passed
    // 1.
    for (int column = 0; column < headers.size(); ++column) {
        const QString value = column < texts.size() ? texts.at(column) : QString();
        const Qt::Alignment alignment = column == 0 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter;
        cells.push_back({box(BoxStyle{.height = height, .padding = QMarginsF(2, 0, 2, 0)},
                             line(context, value, bold, 8.5, color, alignment)),
                         column == 0 ? 3 : 1, true});
    }
    return box(BoxStyle{.width = kContentWidth, .height = height, .padding = QMarginsF(4, 0, 4, 0), .fill = fill},
               row(std::move(cells)));
}

} // namespace

TableReportSpec::TableReportSpec(QString footerNote, QString title, QString subtitle,
                                 std::vector<std::pair<QString, QString>> summary, std::vector<ReportTable> tables)
    : m_footerNote(std::move(footerNote))
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_summary(std::move(summary))
    , m_tables(std::move(tables)) {
    paginate();
}

void TableReportSpec::paginate() {
    std::vector<PageBlock> current;
    double used = 0;
    const auto closePage = [&] {
        m_pages.push_back(std::move(current));
        current.clear();
        used = 0;
    };
    const auto push = [&](PageBlock block) {
        // A block that does not fit opens a new page unless the page is still empty, so a block
        // taller than the body gets a page of its own rather than an empty page before it.
        if (used + block.height > kBodyHeight && !current.empty()) {
            closePage();
        }
        used += block.height;
        current.push_back(block);
    };

    push({BlockKind::title, 0, 0, kTitleHeight});
    // There is one block per pair of summary figures, carrying the index of its first pair: 5
    // pairs give blocks for 0, 2 and 4.
    for (std::size_t i = 0; i < m_summary.size(); i += 2) {
        push({BlockKind::summary, int(i), 0, kSummaryHeight});
    }
    for (std::size_t t = 0; t < m_tables.size(); ++t) {
        const int table = int(t);
        // The heading, header and first row (30 + 22 + 18 = 70 pt) start a page together. With
        // more than 689.89 pt of the 759.89 pt body used, the table starts on the next page.
        if (used + kSectionHeight + kHeaderHeight + kRowHeight > kBodyHeight && !current.empty()) {
            closePage();
        }
        push({BlockKind::section, table, 0, kSectionHeight});
        push({BlockKind::header, table, 0, kHeaderHeight});
        // An empty table still gets one row, index -1, for the placeholder line.
        if (m_tables[t].rows.empty()) {
            push({BlockKind::row, table, -1, kRowHeight});
        }
        for (std::size_t r = 0; r < m_tables[t].rows.size(); ++r) {
            // On a continuation page the header comes again before the row. Such a page holds 40
            // rows, since 22 + 40 × 18 = 742 pt and one more row would pass 759.89 pt.
            if (used + kRowHeight > kBodyHeight && !current.empty()) {
                closePage();
                push({BlockKind::header, table, 0, kHeaderHeight});
            }
            push({BlockKind::row, table, int(r), kRowHeight});
        }
    }
    // The title is always pushed, so there is at least one page.
    if (!current.empty()) {
        closePage();
    }
}

BlockPtr TableReportSpec::buildBlock(const PdfBuildContext &context, const PageBlock &block) const {
    switch (block.kind) {
    case BlockKind::title: {
        std::vector<BlockPtr> parts;
        parts.push_back(sized(kContentWidth, 20,
                              line(context, m_title, true, 16, kOrange, Qt::AlignRight | Qt::AlignVCenter)));
        // This is the space between the title line (and subtitle) and the 1.2 pt rule: 46 − 20 −
        // 1.2 = 24.8 pt, or 10.8 pt with a subtitle.
        double rest = block.height - 20 - 1.2;
        if (!m_subtitle.isEmpty()) {
            parts.push_back(sized(kContentWidth, 14,
                                  line(context, m_subtitle, false, 9.5, kSecondary, Qt::AlignRight | Qt::AlignVCenter)));
            rest -= 14;
        }
        parts.push_back(sized(kContentWidth, rest));
        parts.push_back(box(BoxStyle{.width = kContentWidth, .height = 1.2, .fill = kOrange}));
        return column(std::move(parts));
    }
    case BlockKind::summary: {
        const auto tile = [&](std::size_t index) -> BlockPtr {
            // The second tile of the last block is an empty spacer when the count of pairs is odd.
            if (index >= m_summary.size()) {
                return sized(std::nullopt, block.height);
            }
            const auto &[label, value] = m_summary[index];
            BlockPtr inside = row({
                {line(context, label, false, 9, kSecondary, Qt::AlignRight | Qt::AlignVCenter), 1, true},
                {sized(6, std::nullopt), 0, true},
                {fit(text({TextSpan{value, context.font(true), 10, kBody}})), 0, true},
            });
            BlockPtr filled = box(BoxStyle{.padding = QMarginsF(8, 0, 8, 0), .fill = kSummaryFill, .radius = 4},
                                  std::move(inside));
            return box(BoxStyle{.height = block.height, .padding = QMarginsF(3, 2, 3, 2)}, std::move(filled));
        };
        const std::size_t first = std::size_t(block.table);
        return sized(kContentWidth, block.height, row({{tile(first), 1, true}, {tile(first + 1), 1, true}}));
    }
    case BlockKind::section:
        // Bottom-aligned with 4 pt below, so the title sits just above its table's header.
        return box(BoxStyle{.width = kContentWidth, .height = block.height, .padding = QMarginsF(0, 0, 0, 4)},
                   line(context, m_tables[std::size_t(block.table)].title, true, 12, kOrange,
                        Qt::AlignRight | Qt::AlignBottom));
    case BlockKind::header: {
        const ReportTable &table = m_tables[std::size_t(block.table)];
        // The header texts serve as the cells, in white on the dark fill.
        return tableRow(context, table.headers, table.headers, true, Qt::white, block.height, kHeaderFill);
    }
    case BlockKind::row: {
        const ReportTable &table = m_tables[std::size_t(block.table)];
        if (block.row < 0) {
            return sized(kContentWidth, block.height,
                         line(context, u"لا مبيعات في هذه الفترة"_s, false, 9, kMuted, Qt::AlignCenter));
        }
        std::optional<QColor> fill;
        // Stripes follow the row's index in its table, so they continue across a page break and
        // restart with each table.
        if (block.row % 2 == 1) {
            fill = kStripe;
        }
        return tableRow(context, table.headers, table.rows[std::size_t(block.row)], false, kBody, block.height, fill);
    }
    }
    // Only reached for a kind outside the enum, and it keeps the block's height.
    return sized(kContentWidth, block.height);
}

BlockPtr TableReportSpec::buildPage(const PdfBuildContext &context, int pageIndex) const {
    std::vector<BlockPtr> parts;
    double used = 0;
    for (const PageBlock &block : m_pages.at(std::size_t(pageIndex))) {
        // Each block is boxed to the height paginate() counted, so the drawn page matches its
        // plan.
        parts.push_back(sized(kContentWidth, block.height, buildBlock(context, block)));
        used += block.height;
    }
    // Fills the rest of the body so the footer sits at the bottom. On a page with one oversized
    // block, nothing is added.
    parts.push_back(sized(kContentWidth, std::max(0.0, kBodyHeight - used)));
    const QString pageText = u"صفحة "_s + QString::number(pageIndex + 1) + u" من "_s + QString::number(pageCount());
    // The note and the page number with the page count share the footer line, stacked and aligned
    // to opposite sides.
    parts.push_back(sized(kContentWidth, kFooterHeight,
                          stack({line(context, m_footerNote, false, 7, kMuted, Qt::AlignRight | Qt::AlignVCenter),
                                 line(context, pageText, false, 7, kMuted, Qt::AlignLeft | Qt::AlignVCenter)})));
    return column(std::move(parts), ColumnOptions{.fillWidth = true});
}

void TableReportSpec::writeJob(QDataStream &out) const {
    // Counts are written as quint32 before each list, and the reader below expects exactly this
    // order.
    out << m_footerNote << m_title << m_subtitle << quint32(m_summary.size());
    for (const auto &[label, value] : m_summary) {
        out << label << value;
    }
    out << quint32(m_tables.size());
    for (const ReportTable &table : m_tables) {
        out << table.title << table.headers << quint32(table.rows.size());
        for (const QStringList &cells : table.rows) {
            out << cells;
        }
    }
}

void registerTableReportDocument() {
    registerDocumentKind(TableReportSpec::kKind, [](QDataStream &in) {
        QString footerNote, title, subtitle;
        quint32 count = 0;
        in >> footerNote >> title >> subtitle >> count;
        std::vector<std::pair<QString, QString>> summary;
        // Each loop also stops once the stream fails, so a truncated job does not keep reading to
        // a large count. What was read so far is still built.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QString label, value;
            in >> label >> value;
            summary.emplace_back(std::move(label), std::move(value));
        }
        in >> count;
        std::vector<ReportTable> tables;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            ReportTable table;
            quint32 rows = 0;
            in >> table.title >> table.headers >> rows;
            for (quint32 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
                QStringList cells;
                in >> cells;
                table.rows.push_back(std::move(cells));
            }
            tables.push_back(std::move(table));
        }
        return std::make_unique<TableReportSpec>(std::move(footerNote), std::move(title), std::move(subtitle),
                                                 std::move(summary), std::move(tables));
    });
}

} // namespace tavix::pdf
