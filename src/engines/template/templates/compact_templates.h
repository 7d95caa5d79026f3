#pragma once

#include "engines/template/templates/card_template.h"

namespace tavix::templates {

// The compact designs: sparing with ink and space.

// Few elements and a big clear code.
class MinimalTemplate final : public DescribedCardTemplate {
public:
    MinimalTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

// A huge code and one line of details, for dense grids.
class CompactTemplate final : public DescribedCardTemplate {
public:
    CompactTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

// Black and white without backgrounds.
class InkSaverTemplate final : public DescribedCardTemplate {
public:
    InkSaverTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

// A coloured stub at the right with the serial number, for sorting and cutting.
class TicketTemplate final : public DescribedCardTemplate {
public:
    TicketTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
    static double stubWidth(double cardWidth);
};

// A dashed outline like a coupon to cut out.
class CouponTemplate final : public DescribedCardTemplate {
public:
    CouponTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

} // namespace tavix::templates
