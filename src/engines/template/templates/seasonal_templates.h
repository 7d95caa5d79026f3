#pragma once

#include "engines/template/templates/premium_templates.h"

namespace tavix::templates {

// The designs for occasions: drawn as the gradient designs, with their own motif and a thinner,
// shorter rule under the header.
class SeasonalCardTemplate : public GradientCardTemplate {
protected:
    SeasonalCardTemplate(CardTemplateInfo info, Argb gradientTo, CardMotif motif, CardStyle style);
};

class RamadanTemplate final : public SeasonalCardTemplate {
public:
    RamadanTemplate();
};

class EidTemplate final : public SeasonalCardTemplate {
public:
    EidTemplate();
};

class FootballTemplate final : public SeasonalCardTemplate {
public:
    FootballTemplate();
};

} // namespace tavix::templates
