#pragma once

#include "engines/pdf/page_blocks.h"
#include "engines/template/card_motif.h"
#include "engines/template/card_render_context.h"
#include "engines/template/card_style.h"

#include <QString>

#include <optional>
#include <utility>

namespace tavix::templates {

enum class CardTemplateFamily { basic, compact, premium, seasonal };
QString cardTemplateFamilyLabel(CardTemplateFamily family);

enum class CardBodyStyle { stacked, table, boxes };
enum class CardFrameStyle { normal, dashed, doubleLine };

// The traits of a design in a few flags and numbers: the studio draws its preview from them and
// groups designs by family. The PDF drawing is the design's build(); of the traits it reads
// only the gradient colour.
struct CardTemplateVisual {
    CardTemplateFamily family = CardTemplateFamily::basic;
    std::optional<Argb> gradientTo = std::nullopt;
    bool topBar = false;
    bool headerRule = false;
    std::optional<Argb> ruleColor = std::nullopt;
    bool ruleInSecondary = false;
    double headerScale = 1.05;
    bool bigUsername = true;
    double usernameScale = 1.25;
    bool usernameInTextColor = false;
    bool centerBody = false;
    CardMotif motif = CardMotif::none;
    bool ticketStub = false;
    CardBodyStyle body = CardBodyStyle::stacked;
    CardFrameStyle frame = CardFrameStyle::normal;
    bool sideBand = false;

    std::optional<Argb> resolvedGradientTo(Argb background, Argb defaultBackground) const;
};

// One built-in card design: a stable id that designs and batches store, its name and description
// for the studio, its traits and default style, and the drawing of one card.
class CardTemplate {
public:
    virtual ~CardTemplate() = default;
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    virtual QString description() const = 0;
    virtual CardTemplateVisual visual() const = 0;
    virtual CardStyle defaultStyle() const = 0;
    // The card, exactly the context's width and height.
    virtual pdf::BlockPtr build(const CardRenderContext &context) const = 0;
};

// The texts that name a design.
struct CardTemplateInfo {
    QString id;
    QString name;
    QString description;
};

// A design whose id, name and description are given when it is made.
class DescribedCardTemplate : public CardTemplate {
public:
    explicit DescribedCardTemplate(CardTemplateInfo info) : m_info(std::move(info)) {}
    QString id() const override { return m_info.id; }
    QString name() const override { return m_info.name; }
    QString description() const override { return m_info.description; }

private:
    CardTemplateInfo m_info;
};

// A default style: the common defaults (font scale 1, Cairo, full background opacity) with the
// design's colours and sizes.
inline CardStyle designStyle(const CardStyle::Changes &changes) { return CardStyle().copyWith(changes); }

} // namespace tavix::templates
