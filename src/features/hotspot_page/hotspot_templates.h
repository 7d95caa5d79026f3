#pragma once

// Public face: the hotspot page editor lists the built-in designs from this catalogue.

#include <QList>
#include <QString>

namespace tavix::hotspot_page {

// One built-in design of the login pages.
struct HotspotTemplateInfo {
    QString id;
    QString name;        // Arabic
    QString description; // Arabic, one line
};

// The 46 designs in the order the editor offers them.
const QList<HotspotTemplateInfo> &hotspotTemplates();
bool isCatalogueDesign(const QString &id);
// The designs with the name banner, the contact icons and the extra rules: every design of the
// catalogue but the plain "modern", "classic" and "dark". An unknown id is drawn as "modern".
bool isStyledDesign(const QString &id);

} // namespace tavix::hotspot_page
