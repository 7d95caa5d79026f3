/*
 * Describes a batch of cards as a paged PDF document. The spec holds the cards, the design
 * settings and a page geometry computed once from the layout. buildPage takes the cards that fall
 * on one page, draws each into its grid cell through the template chosen by id, and adds crop
 * marks and a footer when the layout asks for them. writeJob and writePartJob serialise the spec
 * to a stream, and registerCardSheetDocument installs the reader that rebuilds a spec under kKind,
 * so the written field order must match the order it reads.
 */
#include "engines/template/card_sheet_document.h"

#include "engines/template/card_render_context.h"
#include "engines/template/card_sheet_stream.h"
#include "engines/template/card_widgets.h"
#include "engines/template/templates/template_registry.h"

#include <QDataStream>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;
using tavix::pdf::BlockPtr;

namespace tavix::templates {

namespace {

// Two marks 5 pt long at every corner of every cell, continuing the cell's edges outwards from
// 1 pt off the corner; one path for the whole page.
BlockPtr cropMarks(const std::vector<layout::RectPt> &cells) {
    // The lambda captures its own copy of the cells vector.
    return pdf::canvas([cells](QPainter &painter, QSizeF) {
        QPainterPath path;
        for (const layout::RectPt &cell : cells) {
            for (const double x : {cell.x, cell.right()}) {
                // x == cell.x marks the left edge, so marks there run left, and marks on the right
                // edge run right.
                const double sx = x == cell.x ? -1 : 1;
                for (const double y : {cell.y, cell.bottom()}) {
                    const double sy = y == cell.y ? -1 : 1; // outwards, in page-top coordinates
                    path.moveTo(x + sx, y);
                    path.lineTo(x + 6 * sx, y);
                    path.moveTo(x, y + sy);
                    path.lineTo(x, y + 6 * sy);
                }
            }
        }
        // A single drawPath with a 0.3 pt grey pen and no fill strokes every mark at once.
        painter.setPen(QPen(QColor(97, 97, 97), 0.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    });
}

} // namespace

CardSheetSpec::CardSheetSpec(QString batchId, std::vector<CardValues> cards, QString title,
                             CardSheetSettings settings)
    : m_cards(std::move(cards))
    , m_settings(std::move(settings))
    , m_batchId(std::move(batchId))
    , m_title(std::move(title))
    , m_geometry(layout::PageGeometry::compute(m_settings.layout)) {}

int CardSheetSpec::pageCount() const { return m_settings.layout.pagesFor(qint64(m_cards.size())); }

QSizeF CardSheetSpec::pageFormat() const {
    return QSizeF(m_settings.layout.pageWidth(), m_settings.layout.pageHeight());
}

BlockPtr CardSheetSpec::buildPage(const pdf::PdfBuildContext &context, int pageIndex) const {
    const layout::PageLayoutSpec &l = m_settings.layout;
    // Example: with 10 cards per page and 23 cards, page 2 gets cards 20 to 22. A page past the
    // end gets first == end and no cards, but it still gets its crop marks and footer.
    const std::size_t per = std::size_t(l.cardsPerPage());
    const std::size_t first = std::min(per * std::size_t(pageIndex), m_cards.size());
    const std::size_t end = std::min(per * std::size_t(pageIndex + 1), m_cards.size());
    const CardTemplate &design = TemplateRegistry::byId(m_settings.templateId);

    std::vector<std::pair<QRectF, BlockPtr>> placed;
    for (std::size_t i = first; i < end; ++i) {
        // Cells are indexed from the page's first card, so cell k holds card first + k; the
        // geometry must therefore have at least cardsPerPage cells.
        const layout::RectPt &cell = m_geometry.cells()[i - first];
        const CardRenderContext card(m_cards[i], m_settings, m_settings.style, cell.width, cell.height, context,
                                     l.safeAreaPt);
        BlockPtr drawn = design.build(card);
        // The QR overlay is stacked on top of the template's drawing in the same cell.
        if (m_settings.qrCard) {
            drawn = pdf::stack({drawn, CardWidgets::qrOverlay(card)});
        }
        placed.emplace_back(QRectF(cell.x, cell.y, cell.width, cell.height), std::move(drawn));
    }
    const QRectF page(0, 0, l.pageWidth(), l.pageHeight());
    if (l.cropMarks) {
        // The crop-mark block spans the whole page and marks every cell, including empty cells on
        // a short last page.
        placed.emplace_back(page, cropMarks(m_geometry.cells()));
    }
    if (l.showPageNumbers) {
        const double m = l.effectiveMargin();
        const QColor grey(117, 117, 117);
        const QString start = m_batchId + u"  •  "_s + m_settings.networkName;
        const QString pageText = u"صفحة %1 من %2"_s.arg(pageIndex + 1).arg(pageCount());
        // spaceBetween pushes the batch line and the page count to opposite ends of the footer
        // row.
        BlockPtr footer = pdf::align(pdf::row({{pdf::text({{start, context.regularFont, 7, grey}})},
                                               {pdf::text({{pageText, context.regularFont, 7, grey}})}},
                                              pdf::MainAxis::spaceBetween),
                                     Qt::AlignVCenter);
        // The footer box is footerPt tall, sits just inside the bottom margin, and is shifted down
        // by 2 pt.
        placed.emplace_back(QRectF(m, l.pageHeight() - m - l.footerPt + 2, l.pageWidth() - 2 * m, l.footerPt),
                            std::move(footer));
    }
    return pdf::positioned(std::move(placed));
}

void CardSheetSpec::writeJob(QDataStream &out) const {
    // The count goes out as 32 bits, followed by each card; the reader in
    // registerCardSheetDocument expects exactly this order.
    out << m_batchId << m_title << m_settings << quint32(m_cards.size());
    for (const CardValues &card : m_cards) {
        out << card;
    }
}

// A worker of a shared render gets the cards of its own pages only; every other card goes as an
// empty record, so the count, the page numbers and the cards' places stay those of the whole
// batch while the worker holds an eighth of it (a 10,000-card batch is some 15 MiB of records).
void CardSheetSpec::writePartJob(QDataStream &out, int firstPage, int pageStep) const {
    out << m_batchId << m_title << m_settings << quint32(m_cards.size());
    // Clamped to at least 1, so the page division below can never divide by zero.
    const std::size_t per = std::size_t(std::max(1, m_settings.layout.cardsPerPage()));
    const CardValues none;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const int page = int(i / per);
        // The first page's cards go to every worker: each draws that page's text first.
        const bool mine = page == 0 || (page >= firstPage && (page - firstPage) % std::max(1, pageStep) == 0);
        out << (mine ? m_cards[i] : none);
    }
}

void registerCardSheetDocument() {
    pdf::registerDocumentKind(CardSheetSpec::kKind, [](QDataStream &in) {
        QString batchId, title;
        CardSheetSettings settings;
        quint32 count = 0;
        in >> batchId >> title >> settings >> count;
        std::vector<CardValues> cards;
        // The status check runs before each read, so the card from a failed read is still kept and
        // nothing after it is read; a truncated stream yields fewer cards than count.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            CardValues card;
            in >> card;
            cards.push_back(std::move(card));
        }
        return std::make_unique<CardSheetSpec>(std::move(batchId), std::move(cards), std::move(title),
                                               std::move(settings));
    });
}

} // namespace tavix::templates
