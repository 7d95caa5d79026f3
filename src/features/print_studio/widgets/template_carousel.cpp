#include "features/print_studio/widgets/template_carousel.h"

#include "engines/template/templates/template_registry.h"
#include "features/print_studio/widgets/card_live_preview.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace tavix::print_studio {

using templates::TemplateRegistry;

QSizeF carouselCardSize(double aspect, double height) {
    const double a = (std::isfinite(aspect) && aspect > 0) ? aspect : 1;
    double h = height;
    double w = h * a;
    if (w > 340) {
        w = 340;
        h = 340 / a;
    }
    return {w, h};
}

TemplateCarouselModel::TemplateCarouselModel(QObject *parent)
    : QAbstractListModel(parent) {
    for (int i = 0; i < rowCount(); ++i) {
        m_pageJson.append(pageSettings(i).toJsonString());
    }
}

int TemplateCarouselModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(TemplateRegistry::all().size());
}

templates::CardSheetSettings TemplateCarouselModel::pageSettings(int index) const {
    const templates::CardTemplate &design = *TemplateRegistry::all().at(std::size_t(index));
    if (design.id() == m_settings.templateId) {
        return m_settings;
    }
    return m_settings.copyWith({.templateId = design.id(), .style = design.defaultStyle()});
}

QVariant TemplateCarouselModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const templates::CardTemplate &design = *TemplateRegistry::all().at(std::size_t(index.row()));
    switch (role) {
    case TemplateIdRole:
        return design.id();
    case NameRole:
        return design.name();
    case PageSettingsRole:
        return m_pageJson.value(index.row());
    case SelectedRole:
        return design.id() == m_settings.templateId;
    case CornerRadiusRole:
        return pageSettings(index.row()).style.cornerRadius + 2;
    default:
        return {};
    }
}

QHash<int, QByteArray> TemplateCarouselModel::roleNames() const {
    return {{TemplateIdRole, "templateId"},
            {NameRole, "name"},
            {PageSettingsRole, "pageSettings"},
            {SelectedRole, "selected"},
            {CornerRadiusRole, "cornerRadius"}};
}

void TemplateCarouselModel::setSettingsJson(const QString &json) {
    if (json == m_settingsJson) {
        return;
    }
    m_settingsJson = json;
    m_settings = readDesign(json);
    // Only the pages whose own design changed are told, so the others' cards stay as they are.
    QStringList pages;
    for (int i = 0; i < rowCount(); ++i) {
        pages.append(pageSettings(i).toJsonString());
    }
    const QStringList before = std::exchange(m_pageJson, pages);
    for (int i = 0; i < rowCount(); ++i) {
        if (i >= before.size() || before[i] != m_pageJson[i]) {
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
    Q_EMIT settingsChanged();
}

void TemplateCarouselModel::setAspect(qreal aspect) {
    if (aspect != m_aspect) {
        m_aspect = aspect;
        Q_EMIT sizeChanged();
    }
}

void TemplateCarouselModel::setCardHeight(qreal height) {
    if (height != m_height) {
        m_height = height;
        Q_EMIT sizeChanged();
    }
}

int TemplateCarouselModel::selectedIndex() const {
    const auto &all = TemplateRegistry::all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->id() == m_settings.templateId) {
            return int(i);
        }
    }
    return -1;
}

int TemplateCarouselModel::startIndex() const {
    return std::max(0, selectedIndex());
}

QString TemplateCarouselModel::templateIdAt(int index) const {
    return (index >= 0 && index < rowCount()) ? TemplateRegistry::all().at(std::size_t(index))->id()
                                              : QString();
}

QString TemplateCarouselModel::nameAt(int index) const {
    if (rowCount() == 0) {
        return QString();
    }
    return TemplateRegistry::all().at(std::size_t(std::clamp(index, 0, rowCount() - 1)))->name();
}

QString TemplateCarouselModel::positionText(int index) const {
    return QString::number(index + 1) + u'/' + QString::number(rowCount());
}

} // namespace tavix::print_studio
