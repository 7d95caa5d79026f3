#pragma once

#include "engines/template/card_sheet_settings.h"

#include <QAbstractListModel>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace tavix::print_studio {

// A card on a carousel page: `height` high at the card's aspect, no wider than 340.
QSizeF carouselCardSize(double aspect, double height);

// The carousel's pages: every built-in design in registry order, each with the design it draws
// (the user's own for the selected design, the design's default style for the others).
class TemplateCarouselModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString settingsJson READ settingsJson WRITE setSettingsJson NOTIFY settingsChanged)
    Q_PROPERTY(qreal aspect READ aspect WRITE setAspect NOTIFY sizeChanged)
    Q_PROPERTY(qreal cardHeight READ cardHeight WRITE setCardHeight NOTIFY sizeChanged)
    Q_PROPERTY(qreal pageCardWidth READ pageCardWidth NOTIFY sizeChanged)
    Q_PROPERTY(qreal pageCardHeight READ pageCardHeight NOTIFY sizeChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight NOTIFY sizeChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY settingsChanged)
    Q_PROPERTY(bool showDots READ showDots CONSTANT)

public:
    enum Role {
        TemplateIdRole = Qt::UserRole + 1,
        NameRole,
        PageSettingsRole,
        SelectedRole,
        CornerRadiusRole
    };

    explicit TemplateCarouselModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString settingsJson() const { return m_settingsJson; }
    void setSettingsJson(const QString &json);
    qreal aspect() const { return m_aspect; }
    void setAspect(qreal aspect);
    qreal cardHeight() const { return m_height; }
    void setCardHeight(qreal height);
    qreal pageCardWidth() const { return carouselCardSize(m_aspect, m_height).width(); }
    qreal pageCardHeight() const { return carouselCardSize(m_aspect, m_height).height(); }
    qreal viewHeight() const { return m_height + 24; }
    int count() const { return rowCount(); }
    // The page of the design's template, -1 when it is not a built-in one.
    int selectedIndex() const;
    bool showDots() const { return count() <= 12; }

    // The page the carousel starts on: the selected one, else the first.
    Q_INVOKABLE int startIndex() const;
    Q_INVOKABLE QString templateIdAt(int index) const;
    // The name under the pages for a page index, clamped into the list.
    Q_INVOKABLE QString nameAt(int index) const;
    Q_INVOKABLE QString positionText(int index) const;

    // The design page `index` draws.
    templates::CardSheetSettings pageSettings(int index) const;

Q_SIGNALS:
    void settingsChanged();
    void sizeChanged();

private:
    QString m_settingsJson;
    templates::CardSheetSettings m_settings;
    // Each page's design as JSON text, worked out once per design.
    QStringList m_pageJson;
    qreal m_aspect = 1.7;
    qreal m_height = 150;
};

} // namespace tavix::print_studio
