#include "engines/template/templates/template_registry.h"

#include "engines/template/templates/classic_template.h"

#include <map>

namespace tavix::templates {

namespace {

struct Registry {
    std::vector<const CardTemplate *> ordered;
    std::map<QString, const CardTemplate *> byId;

    Registry() {
        static const ClassicTemplate classic;
        for (const CardTemplate *design : {static_cast<const CardTemplate *>(&classic)}) {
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
