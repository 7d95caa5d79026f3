#pragma once

#include "engines/template/templates/card_template.h"

namespace tavix::templates {

// The classic design: a clear card in a grey frame, best for black and white printing. The
// network name heads the card and the user name prints as a labelled bold line.
class ClassicTemplate final : public CardTemplate {
public:
    static inline const QString kId = QStringLiteral("classic");

    QString id() const override { return kId; }
    QString name() const override;
    QString description() const override;
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override { return CardStyle(); }
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

} // namespace tavix::templates
