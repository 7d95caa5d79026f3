#pragma once

// The rules of the designs whose colours are their own (the page record's colours do not change them),
// in two groups: designs with a light card and designs with a dark or see-through card.

#include <QString>

namespace tavix::hotspot_page::styles {

// Empty for an id that the group does not hold.
QString lightCardDesignCss(const QString &id);
QString darkCardDesignCss(const QString &id);

} // namespace tavix::hotspot_page::styles
