#pragma once

#include "engines/template/templates/card_template.h"

#include <QString>

#include <vector>

namespace tavix::templates {

// The built-in card designs in their fixed order, found by id with "classic" as the fallback.
// Built on first use and kept for the life of the process (each process builds its own).
class TemplateRegistry {
public:
    // The design with that id; any other id, the empty one included, gives "classic".
    static const CardTemplate &byId(const QString &id);
    static const std::vector<const CardTemplate *> &all();
    static std::vector<const CardTemplate *> byFamily(CardTemplateFamily family);
};

} // namespace tavix::templates
