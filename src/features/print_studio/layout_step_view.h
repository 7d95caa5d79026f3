#pragma once

#include "engines/layout/page_geometry.h"
#include "engines/layout/smart_layout.h"
#include "features/print_studio/studio_state_view.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavix::studio {

// What the layout step says, worded: the grid's suggestion chips, the ready grids and the
// size of one card.
namespace layout_texts {
QString mm(double value);
QString suggestionLabel(const layout::LayoutSuggestion &suggestion);
QString modeIcon(layout::SmartLayoutMode mode);
// "102 كارت في الصفحة • 32×16 مم".
QString gridPill(const layout::PageGeometry &geometry);
struct ReadyGrid {
    int columns;
    int rows;
};
const std::vector<ReadyGrid> &readyGrids();
} // namespace layout_texts

// The layout step and the full-screen page preview: the grid of the design's layout, the
// suggestions for it, the page shown and its cards, and the advanced print options. Every grid
// control applies the grid with the spacing of its density, so it always fits the paper, also
// when the stored layout did not.
class LayoutStepView : public StudioStateView {
    Q_OBJECT
    QML_ELEMENT
    // Told only when worked out again: a new list would make the view build its chips anew.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(int rows READ rows NOTIFY changed)
    // The geometry's message when the layout does not fit its paper, else empty.
    Q_PROPERTY(QString geometryError READ geometryError NOTIFY changed)
    Q_PROPERTY(QString gridPill READ gridPill NOTIFY changed)
    Q_PROPERTY(QVariantList readyGrids READ readyGrids CONSTANT)
    Q_PROPERTY(bool tooSmall READ tooSmall NOTIFY changed)
    Q_PROPERTY(QString tooSmallText READ tooSmallText CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(QString pageGroupTitle READ pageGroupTitle NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(QString fullScreenTitle READ fullScreenTitle NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoOn READ canGoOn NOTIFY changed)
    Q_PROPERTY(QVariantList pageCards READ pageCards NOTIFY pageCardsChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(bool cropMarks READ cropMarks NOTIFY changed)
    Q_PROPERTY(bool showPageNumbers READ showPageNumbers NOTIFY changed)
    Q_PROPERTY(double safeArea READ safeArea NOTIFY changed)
public:
    explicit LayoutStepView(QObject *parent = nullptr);
    explicit LayoutStepView(state::ProviderContainer &container, QObject *parent = nullptr);

    QVariantList suggestions() const { return m_suggestions; }
    int columns() const { return ready() ? state().settings.layout.columns : 0; }
    int rows() const { return ready() ? state().settings.layout.rows : 0; }
    QString geometryError() const { return m_geometryError; }
    QString gridPill() const;
    static QVariantList readyGrids();
    bool tooSmall() const { return m_geometry && m_geometry->isTooSmall(); }
    static QString tooSmallText();
    int pageCount() const { return ready() ? state().pageCount() : 0; }
    // The controller's page, within the pages there are.
    int page() const;
    QString pageGroupTitle() const;
    QString pageText() const;
    QString fullScreenTitle() const;
    bool canGoBack() const { return page() > 0; }
    bool canGoOn() const { return page() < pageCount() - 1; }
    QVariantList pageCards() const { return m_pageCards; }
    QString pageTitle() const;
    bool cropMarks() const { return ready() && state().settings.layout.cropMarks; }
    bool showPageNumbers() const { return ready() && state().settings.layout.showPageNumbers; }
    double safeArea() const { return ready() ? state().settings.layout.safeAreaPt : 0; }

    Q_INVOKABLE void applyGrid(int columns, int rows);
    Q_INVOKABLE void setColumns(int columns) { applyGrid(columns, rows()); }
    Q_INVOKABLE void setRows(int rows) { applyGrid(columns(), rows); }
    Q_INVOKABLE void setCropMarks(bool on);
    Q_INVOKABLE void setShowPageNumbers(bool on);
    Q_INVOKABLE void setSafeArea(double pt);
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goOn();
    // "2.5 pt".
    Q_INVOKABLE QString safeAreaText(double pt) const;

Q_SIGNALS:
    void pageCardsChanged();
    void suggestionsChanged();

protected:
    void onState() override;

private:
    void updatePageCards();

    std::optional<layout::PageGeometry> m_geometry;
    QString m_geometryError;
    layout::PageLayoutSpec m_suggestedFor;
    bool m_hasSuggestions = false;
    QVariantList m_suggestions;
    // What the page's cards were made from: cards per page, page, batch or params.
    QString m_pageCardsKey;
    QVariantList m_pageCards;
};

} // namespace tavix::studio
