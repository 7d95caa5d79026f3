/*
 * Backs the studio's layout step: it words grid suggestions and ready grids for display, and
 * exposes the layout, page and print options held in the studio state. onState runs on each state
 * change once the state is ready. It recomputes the page geometry or keeps its error message,
 * rebuilds the suggestions only when the layout spec differs from the one they were built for, and
 * refreshes the cards of the page shown. Setters pass a transform to m_studio's updateLayout, and
 * page moves go through setPreviewPage, so each change comes back here through the next onState.
 */
#include "features/print_studio/layout_step_view.h"

#include "core/state/view_container.h"
#include "features/print_studio/widgets/card_live_preview.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::studio {

namespace layout_texts {

// Whole millimetres, rounded: 31.6 gives "32".
QString mm(double value) { return QString::number(value, 'f', 0); }

// Latin text kept in its own order inside an Arabic line.
QString ltr(const QString &text) { return QChar(0x2066) + text + QChar(0x2069); }

// Returns empty for a value outside the three named modes.
QString modeLabel(layout::SmartLayoutMode mode) {
    switch (mode) {
    case layout::SmartLayoutMode::maxDensity:
        return u"أقصى عدد"_s;
    case layout::SmartLayoutMode::standard:
        return u"قياسي"_s;
    case layout::SmartLayoutMode::large:
        return u"كبير"_s;
    }
    return {};
}

QString modeIcon(layout::SmartLayoutMode mode) {
    switch (mode) {
    case layout::SmartLayoutMode::maxDensity:
        return u"grid_on"_s;
    case layout::SmartLayoutMode::standard:
        return u"balance"_s;
    case layout::SmartLayoutMode::large:
        return u"open_in_full"_s;
    }
    return {};
}

QString suggestionLabel(const layout::LayoutSuggestion &s) {
    // For example, a 3 × 8 suggestion with 63.4 × 33.2 mm cards gives the mode label, then "3 × 8
    // = 24", then "(63 × 33 mm)". The size is wrapped by ltr so it keeps its order in the
    // right-to-left line.
    return modeLabel(s.mode) + u" — "_s + QString::number(s.columns) + u" × "_s + QString::number(s.rows) +
           u" = "_s + QString::number(s.columns * s.rows) + u" كارت/صفحة ("_s + ltr(mm(s.geometry.cardWidthMm()) +
           u" × "_s + mm(s.geometry.cardHeightMm()) + u" mm"_s) + u")"_s;
}

QString gridPill(const layout::PageGeometry &geometry) {
    const layout::PageLayoutSpec &l = geometry.layout();
    // Cards per page is columns × rows of the geometry's layout spec: 6 × 17 gives 102.
    return QString::number(l.columns * l.rows) + u" كارت في الصفحة • "_s + mm(geometry.cardWidthMm()) + u"×"_s +
           mm(geometry.cardHeightMm()) + u" مم"_s;
}

const std::vector<ReadyGrid> &readyGrids() {
    // Fixed presets ordered from densest to sparsest, 102 cards per page down to 12, built once on
    // first use.
    static const std::vector<ReadyGrid> grids{{6, 17}, {5, 14}, {4, 12}, {4, 10}, {3, 10}, {3, 8}, {2, 6}};
    return grids;
}

} // namespace layout_texts

LayoutStepView::LayoutStepView(QObject *parent)
    : StudioStateView(state::viewContainer(), parent) {
    // Works out the state at once, so a view created after the state is ready shows it without
    // waiting for a change; before that, onState returns early.
    onState();
}

LayoutStepView::LayoutStepView(state::ProviderContainer &container, QObject *parent)
    : StudioStateView(&container, parent) {
    onState();
}

void LayoutStepView::onState() {
    if (!ready()) {
        return;
    }
    const layout::PageLayoutSpec &spec = state().settings.layout;
    // Both are cleared first: a layout that now fits drops the old message, and one that no longer
    // fits drops the old geometry.
    m_geometry.reset();
    m_geometryError.clear();
    try {
        // When compute throws GridDoesNotFitException, its message becomes geometryError; gridPill
        // is then empty and tooSmall false.
        m_geometry = layout::PageGeometry::compute(spec);
    } catch (const layout::GridDoesNotFitException &e) {
        m_geometryError = e.message();
    }
    // Suggestions are worked out again only when the spec differs from the last one; the first
    // call always builds them.
    if (!m_hasSuggestions || !(m_suggestedFor == spec)) {
        m_hasSuggestions = true;
        m_suggestedFor = spec;
        QVariantList suggestions;
        for (const layout::LayoutSuggestion &s : layout::SmartLayout::suggest(spec)) {
            suggestions.append(
                QVariantMap{{u"label"_s, layout_texts::suggestionLabel(s)},
                            {u"icon"_s, layout_texts::modeIcon(s.mode)},
                            {u"columns"_s, s.columns},
                            {u"rows"_s, s.rows},
                            {u"selected"_s, s.columns == spec.columns && s.rows == spec.rows}});
        }
        // An equal list is not signalled, so the view keeps its existing chips.
        if (suggestions != m_suggestions) {
            m_suggestions = std::move(suggestions);
            Q_EMIT suggestionsChanged();
        }
    }
    updatePageCards();
}

void LayoutStepView::updatePageCards() {
    // A negative cards-per-page count is held at 0, which gives an empty page.
    const int k = std::max(state().settings.layout.cardsPerPage(), 0);
    const int shown = page();
    // The key records what the cards depend on. With a result, that is the cards per page, the
    // batch id and the page shown. Without one, it is the cards per page and the whole params
    // JSON, so any parameter edit brings new preview cards.
    QString key = QString::number(k) + u'/';
    if (state().result) {
        key += u"batch:"_s + state().result->batch.id + u'/' + QString::number(shown);
    } else {
        key += u"params:"_s + state().params.toJson();
    }
    // An unchanged key skips both the rebuild and pageCardsChanged.
    if (key == m_pageCardsKey) {
        return;
    }
    m_pageCardsKey = key;
    QList<cards::HotspotCard> cards;
    if (state().result) {
        // Takes the slice for the page shown: page 2 with 24 per page takes cards 48 to 71. mid
        // stops at the end of the list, so the last page may be short.
        cards = state().result->cards.mid(qsizetype(k) * shown, k);
    } else {
        // Without a batch, sample cards are made from the current params.
        cards = m_studio->previewCards(k);
    }
    m_pageCards.clear();
    m_pageCards.reserve(cards.size());
    for (const cards::HotspotCard &card : cards) {
        m_pageCards.append(print_studio::CardPreviewModel::cardToMap(card));
    }
    Q_EMIT pageCardsChanged();
}

QString LayoutStepView::gridPill() const { return m_geometry ? layout_texts::gridPill(*m_geometry) : QString(); }

QVariantList LayoutStepView::readyGrids() {
    QVariantList out;
    for (const layout_texts::ReadyGrid &g : layout_texts::readyGrids()) {
        out.append(QVariantMap{{u"label"_s, QString::number(g.columns) + u"×"_s + QString::number(g.rows) + u" = "_s +
                                                QString::number(g.columns * g.rows)},
                               {u"columns"_s, g.columns},
                               {u"rows"_s, g.rows}});
    }
    return out;
}

QString LayoutStepView::tooSmallText() { return u"الكارت أصغر من الحد المقروء (26×12 مم) — قلّل الصفوف/الأعمدة"_s; }

int LayoutStepView::page() const {
    // Held to 0..pageCount−1; with no pages the upper bound is 0, so page is 0.
    return ready() ? std::clamp(state().previewPage, 0, std::max(pageCount() - 1, 0)) : 0;
}

QString LayoutStepView::pageGroupTitle() const { return u"معاينة الصفحة ("_s + QString::number(pageCount()) + u" صفحة)"_s; }

QString LayoutStepView::pageText() const {
    return QString::number(page() + 1) + u" / "_s + QString::number(pageCount());
}

QString LayoutStepView::fullScreenTitle() const {
    // The total is shown as at least 1, so an empty state reads page 1 of 1.
    return u"معاينة الصفحة "_s + QString::number(page() + 1) + u" من "_s + QString::number(std::max(pageCount(), 1));
}

QString LayoutStepView::pageTitle() const {
    return ready() && state().result ? state().result->batch.id : u"B—"_s;
}

void LayoutStepView::applyGrid(int columns, int rows) {
    if (!ready()) {
        return;
    }
    // Out-of-range requests are held to 1..kMaxColumns and 1..kMaxRows before the grid is applied.
    const int c = std::clamp(columns, 1, layout::SmartLayout::kMaxColumns);
    const int r = std::clamp(rows, 1, layout::SmartLayout::kMaxRows);
    m_studio->updateLayout([c, r](layout::PageLayoutSpec l) { return l.withGrid(c, r); });
}

void LayoutStepView::setCropMarks(bool on) {
    // Writes only when the value differs from the current layout, so repeating the same value
    // makes no layout change.
    if (ready() && on != cropMarks()) {
        m_studio->updateLayout([on](layout::PageLayoutSpec l) { return l.copyWith({.cropMarks = on}); });
    }
}

void LayoutStepView::setShowPageNumbers(bool on) {
    if (ready() && on != showPageNumbers()) {
        m_studio->updateLayout([on](layout::PageLayoutSpec l) { return l.copyWith({.showPageNumbers = on}); });
    }
}

void LayoutStepView::setSafeArea(double pt) {
    if (ready() && pt != safeArea()) {
        m_studio->updateLayout([pt](layout::PageLayoutSpec l) { return l.copyWith({.safeAreaPt = pt}); });
    }
}

void LayoutStepView::goBack() {
    if (ready()) {
        // The target may fall outside the pages; setPreviewPage holds it to the pages there are.
        m_studio->setPreviewPage(page() - 1);
    }
}

void LayoutStepView::goOn() {
    if (ready()) {
        m_studio->setPreviewPage(page() + 1);
    }
}

QString LayoutStepView::safeAreaText(double pt) const { return QString::number(pt, 'f', 1) + u" pt"_s; }

} // namespace tavix::studio
