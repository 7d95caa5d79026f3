#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <vector>

class QQuickItem;

namespace tavix::gallery {

// One page of the gallery: its file name, the view it loads, its height, what must be in place
// before it loads, what is done on it once it has loaded, and its width (0: the --size width).
struct Page {
    QString name;
    QUrl url;
    QVariantMap properties;
    int height = 0;
    std::function<void()> before;
    std::function<void(QQuickItem *root)> after = {};
    int width = 0;
};

std::vector<Page> pages();
// The start-up screens, the home shell with its banners and the app lock screens.
std::vector<Page> shellPages();
// Closes the database of the last of those pages.
void endShellScene();

} // namespace tavix::gallery
