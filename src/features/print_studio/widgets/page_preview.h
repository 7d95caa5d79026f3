#pragma once

#include "engines/layout/page_geometry.h"

#include <QLineF>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavix::print_studio {

// The crop marks of a page at `scale` pixels per point: at each corner of every cell a
// horizontal and a vertical tick from 1 to 6 points outside the cell.
QList<QLineF> cropMarkTicks(const layout::PageGeometry &geometry, double scale);

// The footer row of a page, in page pixels.
struct PageFooter {
    QString start;
    QString end;
    QRectF area;
    double fontSize = 0;
};
PageFooter pageFooter(const layout::PageLayoutSpec &layout, const QString &title, const QString &networkName,
                      int pageIndex, int pageCount, double scale);

// One page of the card sheet as the PDF lays it out: the cells of the page geometry scaled to
// the view's width, the card of each filled cell drawn at 2 pixels per point, the crop marks
// and the footer. A layout that does not fit its paper gives the geometry's message instead.
class PagePreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString settingsJson READ settingsJson WRITE setSettingsJson NOTIFY inputChanged)
    Q_PROPERTY(QVariantList cards READ cards WRITE setCards NOTIFY inputChanged)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY inputChanged)
    Q_PROPERTY(int pageCount READ pageCount WRITE setPageCount NOTIFY inputChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY inputChanged)

    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(qreal pageHeight READ pageHeight NOTIFY changed)
    Q_PROPERTY(qreal scale READ scale NOTIFY changed)
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    // The number of filled cells; a delegate per cell reads its own with cellAt, so that the
    // delegates stay when only the design changes.
    Q_PROPERTY(int cellCount READ cellCount NOTIFY cellCountChanged)
    Q_PROPERTY(bool cropMarks READ cropMarks NOTIFY changed)
    Q_PROPERTY(QVariant ticks READ ticks NOTIFY changed)
    Q_PROPERTY(bool showFooter READ showFooter NOTIFY changed)
    Q_PROPERTY(QVariantMap footer READ footer NOTIFY changed)

public:
    explicit PagePreviewModel(QObject *parent = nullptr);

    QString settingsJson() const { return m_settingsJson; }
    void setSettingsJson(const QString &json);
    QVariantList cards() const { return m_cards; }
    void setCards(const QVariantList &cards);
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    int pageCount() const { return m_pageCount; }
    void setPageCount(int count);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);

    QString error() const { return m_error; }
    qreal pageHeight() const { return m_pageHeight; }
    qreal scale() const { return m_scale; }
    QVariantList cells() const { return m_cells; }
    int cellCount() const { return int(m_cells.size()); }
    Q_INVOKABLE QVariantMap cellAt(int index) const { return m_cells.value(index).toMap(); }
    bool cropMarks() const { return m_geometry && m_geometry->layout().cropMarks; }
    QVariant ticks() const { return QVariant::fromValue(m_ticks); }
    bool showFooter() const { return m_geometry && m_geometry->layout().showPageNumbers; }
    QVariantMap footer() const { return m_footer; }

Q_SIGNALS:
    void inputChanged();
    // The outputs, told only when one of them changed (a design change that leaves the page's
    // geometry alone tells nothing).
    void changed();
    void cellCountChanged();

private:
    void rebuild();

    QString m_settingsJson;
    QString m_networkName;
    layout::PageLayoutSpec m_layout;
    QVariantList m_cards;
    int m_pageIndex = 0;
    int m_pageCount = 1;
    QString m_title;
    qreal m_pageWidth = 0;

    std::optional<layout::PageGeometry> m_geometry;
    QString m_error;
    qreal m_pageHeight = 0;
    qreal m_scale = 0;
    QVariantList m_cells;
    QList<QLineF> m_ticks;
    QVariantMap m_footer;
};

} // namespace tavix::print_studio
