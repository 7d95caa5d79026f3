#include "gallery_pages.h"

namespace tavix::gallery {

std::vector<Page> pages() {
    return {
        {QStringLiteral("ui-kit"), QUrl(QStringLiteral("qrc:/Tavix/Gallery/KitGallery.qml")), {}, 1900, {}},
    };
}

} // namespace tavix::gallery
