#pragma once

#include "engines/template/templates/card_template.h"

namespace tavix::templates {

// The premium designs.

// A dark navy gradient with gold touches.
class PremiumTemplate final : public DescribedCardTemplate {
public:
    static constexpr Argb kGold = 0xFFD4AF37;
    static constexpr Argb kGradientEnd = 0xFF1A3A6B;

    PremiumTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

// Two nested outlines with a gold touch.
class CertificateTemplate final : public DescribedCardTemplate {
public:
    CertificateTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

// A background gradient with a motif under the text; the concrete designs give the colours, the
// motif and the size of the rule under the header.
class GradientCardTemplate : public DescribedCardTemplate {
public:
    CardTemplateVisual visual() const override { return m_visual; }
    CardStyle defaultStyle() const override { return m_style; }
    pdf::BlockPtr build(const CardRenderContext &context) const override;

protected:
    struct Look {
        double ruleHeight = 0.6;
        double ruleFraction = 0.5;
        double usernameScale = 1.35;
    };
    GradientCardTemplate(CardTemplateInfo info, CardTemplateVisual visual, CardStyle style, Look look);

private:
    CardTemplateVisual m_visual;
    CardStyle m_style;
    Look m_look;
};

class GradientRoyalTemplate final : public GradientCardTemplate {
public:
    GradientRoyalTemplate();
};

class GradientSunsetTemplate final : public GradientCardTemplate {
public:
    GradientSunsetTemplate();
};

class GradientAquaTemplate final : public GradientCardTemplate {
public:
    GradientAquaTemplate();
};

} // namespace tavix::templates
