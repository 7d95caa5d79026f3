#pragma once

#include "engines/template/card_style.h"

#include <QString>

#include <vector>

namespace tavix::templates {

// A ready-made design: one of the built-in templates with a colour scheme of its own. Choosing
// it sets the design's template and style and remembers the theme's id.
struct CardTheme {
    QString id;
    QString name;
    QString templateId;
    CardStyle style;

    // The eight themes in their fixed order.
    static const std::vector<CardTheme> &all();
    // The theme with that id, or none.
    static const CardTheme *byId(const QString &id);
};

} // namespace tavix::templates
