#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <vector>

class QQuickView;

namespace tavix::gallery {

// One page of the gallery: its file name, the view it loads and the set-up it needs.
struct Page {
    QString name;
    QUrl url;
    QVariantMap properties;
    int height = 0;
    std::function<void(QQuickView &)> prepare;
};

std::vector<Page> pages();

} // namespace tavix::gallery
