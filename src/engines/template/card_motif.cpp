#include "engines/template/card_motif.h"

using namespace Qt::StringLiterals;

namespace tavix::templates {

QString cardMotifLabel(CardMotif motif) {
    switch (motif) {
    case CardMotif::none:
        return u"بلا زخرفة"_s;
    case CardMotif::ramadan:
        return u"هلال وفانوس"_s;
    case CardMotif::eid:
        return u"نجوم العيد"_s;
    case CardMotif::football:
        return u"كرة القدم"_s;
    case CardMotif::wave:
        return u"موجة"_s;
    case CardMotif::corner:
        return u"زاوية"_s;
    }
    return QString();
}

} // namespace tavix::templates
