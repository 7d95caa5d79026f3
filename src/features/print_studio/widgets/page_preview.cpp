#include "features/print_studio/widgets/page_preview.h"

#include "features/print_studio/widgets/card_live_preview.h"

using namespace Qt::StringLiterals;

namespace tavix::print_studio {

QList<QLineF> cropMarkTicks(const layout::PageGeometry &geometry, double scale) {
    constexpr double near = 1;
    constexpr double far = 6;
    QList<QLineF> ticks;
    for (const layout::RectPt &cell : geometry.cells()) {
        for (const double y : {cell.y, cell.bottom()}) {
            for (const double x : {cell.x, cell.right()}) {
                const double sx = x == cell.x ? -1 : 1;
                const double sy = y == cell.y ? -1 : 1;
                ticks.append(QLineF((x + sx * near) * scale, y * scale, (x + sx * far) * scale, y * scale));
                ticks.append(QLineF(x * scale, (y + sy * near) * scale, x * scale, (y + sy * far) * scale));
            }
        }
    }
    return ticks;
}

PageFooter pageFooter(const layout::PageLayoutSpec &layout, const QString &title, const QString &networkName,
                      int pageIndex, int pageCount, double scale) {
    const double e = layout.effectiveMargin();
    const double top = layout.pageHeight() - e - layout.footerPt + 2;
    PageFooter footer;
    footer.start = title + u" • "_s + networkName;
    footer.end = u"صفحة "_s + QString::number(pageIndex + 1) + u" من "_s + QString::number(pageCount);
    footer.fontSize = 7 * 1.6 * scale;
    footer.area =
        QRectF(e * scale, top * scale, (layout.pageWidth() - 2 * e) * scale, layout.footerPt * scale);
    return footer;
}

PagePreviewModel::PagePreviewModel(QObject *parent)
    : QObject(parent) {
    rebuild();
}

void PagePreviewModel::setSettingsJson(const QString &json) {
    if (json == m_settingsJson) {
        return;
    }
    m_settingsJson = json;
    const templates::CardSheetSettings settings = readDesign(json);
    m_layout = settings.layout;
    m_networkName = settings.networkName;
    rebuild();
    Q_EMIT inputChanged();
}

void PagePreviewModel::setCards(const QVariantList &cards) {
    if (cards == m_cards) {
        return;
    }
    m_cards = cards;
    rebuild();
    Q_EMIT inputChanged();
}

void PagePreviewModel::setPageIndex(int index) {
    if (index != m_pageIndex) {
        m_pageIndex = index;
        rebuild();
        Q_EMIT inputChanged();
    }
}

void PagePreviewModel::setPageCount(int count) {
    if (count != m_pageCount) {
        m_pageCount = count;
        rebuild();
        Q_EMIT inputChanged();
    }
}

void PagePreviewModel::setTitle(const QString &title) {
    if (title != m_title) {
        m_title = title;
        rebuild();
        Q_EMIT inputChanged();
    }
}

void PagePreviewModel::setPageWidth(qreal width) {
    if (width != m_pageWidth) {
        m_pageWidth = width;
        rebuild();
        Q_EMIT inputChanged();
    }
}

void PagePreviewModel::rebuild() {
    const qsizetype cellsBefore = m_cells.size();
    const QVariantList outputsBefore{
        m_error,  m_pageHeight, m_scale,     m_cells, QVariant::fromValue(m_ticks),
        m_footer, cropMarks(),  showFooter()};
    m_cells.clear();
    m_ticks.clear();
    m_footer.clear();
    m_error.clear();
    m_geometry.reset();
    try {
        m_geometry = layout::PageGeometry::compute(m_layout);
    } catch (const layout::GridDoesNotFitException &e) {
        m_error = e.message();
    }
    const double pageW = m_layout.pageWidth();
    m_scale = pageW > 0 ? m_pageWidth / pageW : 0;
    m_pageHeight = m_layout.pageHeight() * m_scale;
    if (m_geometry) {
        const auto &cells = m_geometry->cells();
        const qsizetype filled = std::min<qsizetype>(m_cards.size(), qsizetype(cells.size()));
        for (qsizetype i = 0; i < filled; ++i) {
            const layout::RectPt &cell = cells[std::size_t(i)];
            m_cells.append(QVariantMap{{u"x"_s, cell.x * m_scale},
                                       {u"y"_s, cell.y * m_scale},
                                       {u"width"_s, cell.width * m_scale},
                                       {u"height"_s, cell.height * m_scale},
                                       {u"boxWidth"_s, 2 * cell.width},
                                       {u"boxHeight"_s, 2 * cell.height},
                                       {u"card"_s, m_cards[i]}});
        }
        if (m_layout.cropMarks) {
            m_ticks = cropMarkTicks(*m_geometry, m_scale);
        }
        const PageFooter f = pageFooter(m_layout, m_title, m_networkName, m_pageIndex, m_pageCount, m_scale);
        m_footer = {{u"start"_s, f.start},        {u"end"_s, f.end},
                    {u"x"_s, f.area.x()},         {u"y"_s, f.area.y()},
                    {u"width"_s, f.area.width()}, {u"fontSize"_s, f.fontSize}};
    }
    // Cells that go are removed before the others read their new values, cells that come are
    // made after.
    if (m_cells.size() < cellsBefore) {
        Q_EMIT cellCountChanged();
    }
    const QVariantList outputs{m_error,  m_pageHeight, m_scale,     m_cells, QVariant::fromValue(m_ticks),
                               m_footer, cropMarks(),  showFooter()};
    if (outputs != outputsBefore) {
        Q_EMIT changed();
    }
    if (m_cells.size() > cellsBefore) {
        Q_EMIT cellCountChanged();
    }
}

} // namespace tavix::print_studio
