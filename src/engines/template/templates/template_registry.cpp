#include "engines/template/templates/template_registry.h"

#include "engines/template/templates/basic_templates.h"
#include "engines/template/templates/classic_template.h"
#include "engines/template/templates/compact_templates.h"
#include "engines/template/templates/premium_templates.h"
#include "engines/template/templates/seasonal_templates.h"

#include <map>

namespace tavix::templates {

namespace {

struct Registry {
    std::vector<const CardTemplate *> ordered;
    std::map<QString, const CardTemplate *> byId;

    Registry() {
        static const ClassicTemplate classic;
        static const ModernTemplate modern;
        static const PremiumTemplate premium;
        static const MinimalTemplate minimal;
        static const DarkTemplate dark;
        static const CustomTemplate custom;
        static const TableTemplate table;
        static const BoxesTemplate boxes;
        static const BandTemplate band;
        static const CompactTemplate compact;
        static const InkSaverTemplate inkSaver;
        static const TicketTemplate ticket;
        static const CouponTemplate coupon;
        static const GradientRoyalTemplate royal;
        static const GradientSunsetTemplate sunset;
        static const GradientAquaTemplate aqua;
        static const CertificateTemplate certificate;
        static const RamadanTemplate ramadan;
        static const EidTemplate eid;
        static const FootballTemplate football;
        const std::initializer_list<const CardTemplate *> designs{
            &classic, &modern, &premium, &minimal, &dark,   &custom,      &table,   &boxes, &band, &compact,
            &inkSaver, &ticket, &coupon, &royal,  &sunset, &aqua, &certificate, &ramadan, &eid,   &football};
        for (const CardTemplate *design : designs) {
            ordered.push_back(design);
            byId.emplace(design->id(), design);
        }
    }
};

const Registry &registry() {
    static const Registry instance;
    return instance;
}

} // namespace

const CardTemplate &TemplateRegistry::byId(const QString &id) {
    const Registry &r = registry();
    const auto found = r.byId.find(id);
    return found != r.byId.end() ? *found->second : *r.byId.at(ClassicTemplate::kId);
}

const std::vector<const CardTemplate *> &TemplateRegistry::all() { return registry().ordered; }

std::vector<const CardTemplate *> TemplateRegistry::byFamily(CardTemplateFamily family) {
    std::vector<const CardTemplate *> designs;
    for (const CardTemplate *design : all()) {
        if (design->visual().family == family) {
            designs.push_back(design);
        }
    }
    return designs;
}

} // namespace tavix::templates
