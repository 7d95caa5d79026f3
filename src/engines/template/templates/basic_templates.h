#pragma once

#include "engines/template/card_widgets.h"
#include "engines/template/templates/card_template.h"

namespace tavix::templates {

// The basic designs besides classic.

// A bar in the network's colour across the top carries the name; a big code in the middle.
class ModernTemplate final : public DescribedCardTemplate {
public:
    ModernTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
    // The bar's height: 1.8 × base, at least 7 and at most 0.26 × the card height (the upper
    // bound wins on cards too low for both).
    static double barHeight(double baseFont, double cardHeight);
};

// Full control of colours, frame, background and font; the big code in the text colour.
class CustomTemplate : public DescribedCardTemplate {
public:
    CustomTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override { return CardStyle(); }
    pdf::BlockPtr build(const CardRenderContext &context) const override;

protected:
    // `linesInTextColor`: the lines under the user name take the text colour explicitly.
    CustomTemplate(CardTemplateInfo info, bool linesInTextColor);

private:
    bool m_linesInTextColor;
};

// The custom drawing in a dark default style with light text.
class DarkTemplate final : public CustomTemplate {
public:
    DarkTemplate();
    CardStyle defaultStyle() const override;
};

// The rows as a table of labels and values.
class TableTemplate final : public DescribedCardTemplate {
public:
    TableTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

// The big code over coloured boxes of the other rows.
class BoxesTemplate final : public DescribedCardTemplate {
public:
    BoxesTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
};

// A coloured band at the right edge carries the network name, read from bottom to top.
class BandTemplate final : public DescribedCardTemplate {
public:
    BandTemplate();
    CardTemplateVisual visual() const override;
    CardStyle defaultStyle() const override;
    pdf::BlockPtr build(const CardRenderContext &context) const override;
    static double bandWidth(double cardWidth);
};

} // namespace tavix::templates
